#pragma once

// The camera-roll section of the device screen for one device: the loading row, the failure, the empty
// text, or the media browser (folders collapsed at first, files ticked to export them to Downloads or,
// after a confirmation, delete them from the device). It owns its IOSMediaViewModel and lists the camera
// roll when it comes into view and whenever it is handed another device. GUI thread only.

#include "Core/iOS/IOSDevice.h"
#include "Core/iOS/IOSTools.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace kelvora {

class IOSMediaTreeModel;
class IOSMediaViewModel;

class IOSMediaSection final : public QWidget {
    Q_OBJECT

public:
    enum class View { Loading, Failed, Empty, Browser };

    explicit IOSMediaSection(IOSDevice device,
                             QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                             QWidget* parent = nullptr);
    ~IOSMediaSection() override;

    const IOSDevice& device() const { return m_device; }
    // The same device (by udid) keeps the section's state; another one closes the delete dialog and starts
    // over with its camera roll.
    void setDevice(const IOSDevice& device);

    IOSMediaViewModel& viewModel() const { return *m_viewModel; }
    View shownView() const;

    // Opens the delete confirmation; true while it is shown.
    void requestDelete();
    bool confirmDelete() const { return m_dialog; }
    QMessageBox* confirmationDialog() const { return m_dialog; }

    QLabel* titleLabel() const { return m_title; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QLabel* failureLabel() const { return m_failureText; }
    QTreeView* browser() const { return m_tree; }
    IOSMediaTreeModel* browserModel() const { return m_model; }
    QLabel* selectedLabel() const { return m_selectedLabel; }
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QLabel* statusLabel() const { return m_statusLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeFailureView();
    QWidget* makeBrowser();
    void showPhase();
    void showSelection();
    void showStatus();
    void fitBrowserHeight();

    IOSDevice m_device;
    std::unique_ptr<IOSMediaViewModel> m_viewModel;
    QLabel* m_title = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_pages[4] = {};
    QLabel* m_failureText = nullptr;
    QTreeView* m_tree = nullptr;
    IOSMediaTreeModel* m_model = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPointer<QMessageBox> m_dialog;
    QStringList m_openFolders; // device paths, kept across a new listing
};

} // namespace kelvora
