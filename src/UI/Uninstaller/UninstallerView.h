#pragma once

// The uninstaller's screen. It owns its UninstallerViewModel and shows one page by phase: idle (the
// module's symbol and "Scan Applications"), scanning (spinner and the path being measured; also while an
// uninstall and its rescan run), and loaded: the searchable application list beside the detail pane of the
// selected application. Uninstall always asks first, in a window-modal dialog whose one action moves the
// application to the Trash. Built anew whenever the module is selected, so it always starts idle. GUI
// thread only.

#include "Core/Scanning/InstalledApp.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace kelvora {

class AppIcons;
class ElidedLabel;
class LeftoverRow;
class UninstallerAppListModel;
class UninstallerDetail;
class UninstallerViewModel;

class UninstallerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int listMinimumWidth = 280;
    static constexpr int listIdealWidth = 320;

    // With the view model of the real inventory, running applications and cleaner.
    explicit UninstallerView(QWidget* parent = nullptr);
    explicit UninstallerView(std::unique_ptr<UninstallerViewModel> viewModel, QWidget* parent = nullptr);
    ~UninstallerView() override;

    UninstallerViewModel& viewModel() const { return *m_viewModel; }

    // The three pages and the loaded page's two panes.
    QWidget* idleView() const { return m_idleView; }
    QWidget* scanningView() const { return m_scanningView; }
    QSplitter* loadedView() const { return m_loadedView; }
    QWidget* appList() const { return m_appList; }
    UninstallerDetail* detail() const { return m_detail; }
    QWidget* shownPage() const;

    // A row of the detail list: a name, its path below it shortened in the middle, and a size.
    static LeftoverRow* leftoverRow(const QString& name, const QString& path, qint64 size);

    QPushButton* scanButton() const { return m_scanButton; }
    ElidedLabel* currentPathLabel() const { return m_pathLabel; }
    QLineEdit* searchField() const { return m_searchField; }
    QListView* list() const { return m_list; }
    UninstallerAppListModel* listModel() const { return m_listModel; }

    // Opens the confirmation dialog for the application shown in the detail pane.
    void requestUninstall();
    // True while the uninstall confirmation dialog is open.
    bool confirmUninstall() const;
    QMessageBox* confirmationDialog() const { return m_dialog; }
    QPushButton* moveToTrashButton() const { return m_moveToTrash; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeIdleView();
    QWidget* makeScanningView();
    QSplitter* makeLoadedView();
    void showPhase();
    void refillList();
    void selectListRow();
    void takeListSelection();
    void showDetail();

    std::unique_ptr<UninstallerViewModel> m_viewModel;
    std::unique_ptr<AppIcons> m_icons;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_idleView = nullptr;
    QWidget* m_scanningView = nullptr;
    QSplitter* m_loadedView = nullptr;
    QWidget* m_appList = nullptr;
    UninstallerDetail* m_detail = nullptr;
    QPushButton* m_scanButton = nullptr;
    ElidedLabel* m_pathLabel = nullptr;
    QLineEdit* m_searchField = nullptr;
    QListView* m_list = nullptr;
    UninstallerAppListModel* m_listModel = nullptr;
    QPointer<QMessageBox> m_dialog;
    QPushButton* m_moveToTrash = nullptr;
    // Set while the list is refilled or reselected from the view model, so that its own selection
    // changes are not written back.
    bool m_syncing = false;
};

} // namespace kelvora
