#pragma once

// The settings window's General tab: the two switches that decide how the scan screen cleans, written to and
// following the stored settings (so an open window and the scan screen always agree), and the Permissions
// row, which shows whether Full Disk Access is granted. The row probes when the tab is made and each time it
// is shown again; "Grant…" opens the system settings and does not probe. GUI thread only.

#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace kelvora {

class SymbolLabel;

class GeneralSettingsView final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralSettingsView(QWidget* parent = nullptr);

    // "Move files to Trash instead of deleting".
    QAbstractButton* moveToTrashToggle() const { return m_moveToTrash; }
    // "Ask for confirmation before cleaning".
    QAbstractButton* confirmBeforeCleaningToggle() const { return m_confirmBeforeCleaning; }

    // The last probe's result, as the Permissions row shows it.
    bool fullDiskAccess() const { return m_fullDiskAccess; }
    SymbolLabel* permissionSymbol() const { return m_permissionSymbol; }
    QLabel* permissionTitle() const { return m_permissionTitle; }
    QPushButton* grantButton() const { return m_grant; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readSettings();
    void setFullDiskAccess(bool granted);

    QAbstractButton* m_moveToTrash = nullptr;
    QAbstractButton* m_confirmBeforeCleaning = nullptr;
    bool m_fullDiskAccess = false;
    SymbolLabel* m_permissionSymbol = nullptr;
    QLabel* m_permissionTitle = nullptr;
    QPushButton* m_grant = nullptr;
};

} // namespace kelvora
