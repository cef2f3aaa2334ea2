#pragma once

// The detail pane of the uninstaller: with no application, the "Select an application" placeholder; with
// one, its header (icon, name, identifier or path, running warning, total size), the list of its bundle and
// leftovers with their paths and sizes, and the footer with the Uninstall button, which is disabled while
// the application runs. It shows what it is given and decides nothing. GUI thread only.

#include "Core/Scanning/InstalledApp.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kelvora {

class AppIcons;
class ElidedLabel;
class LeftoverRow;
class SizeLabel;

class UninstallerDetail final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 380;

    // `icons` must outlive the pane.
    explicit UninstallerDetail(AppIcons& icons, QWidget* parent = nullptr);

    // `leftoversShared`: another copy of the application is installed, so its leftovers stay.
    void present(const std::optional<InstalledApp>& app, bool running, bool leftoversShared);

    const std::optional<InstalledApp>& shownApp() const { return m_app; }
    bool showsPlaceholder() const { return !m_app; }
    QWidget* placeholder() const { return m_placeholder; }
    QWidget* header() const { return m_header; }
    ElidedLabel* nameLabel() const { return m_name; }
    ElidedLabel* identifierLabel() const { return m_identifier; }
    QWidget* runningLabel() const { return m_running; }
    SizeLabel* sizeLabel() const { return m_size; }
    // The section headers ("Application", then "Leftovers (N)" when there are leftovers), in order.
    QList<QLabel*> sectionHeaders() const;
    // The bundle's row, then one per leftover.
    QList<LeftoverRow*> rows() const;
    // "Leftovers are kept: …", shown under the leftovers while another copy keeps them.
    QLabel* sharedNote() const { return m_sharedNote; }
    QPushButton* uninstallButton() const { return m_uninstall; }

Q_SIGNALS:
    void uninstallRequested();

private:
    QWidget* makePlaceholder();
    QWidget* makeContent();
    void fillList(const InstalledApp& app, bool leftoversShared);
    QLabel* addSectionHeader(const QString& text);

    AppIcons& m_icons;
    std::optional<InstalledApp> m_app;
    bool m_leftoversShared = false;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_icon = nullptr;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_identifier = nullptr;
    QWidget* m_running = nullptr;
    SizeLabel* m_size = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_sharedNote = nullptr;
    QPushButton* m_uninstall = nullptr;
};

} // namespace kelvora
