#pragma once

// The device screen's section of device backups on this Mac: measuring, no backups, or one row per backup
// with its size and a trash button that asks before the backup's folder goes to the Trash. GUI thread only.

#include "Core/iOS/IOSBackupScanner.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kelvora {

class IOSDeviceViewModel;

class IOSBackupsList final : public QWidget {
    Q_OBJECT

public:
    enum class View { Measuring, Empty, List };

    explicit IOSBackupsList(IOSDeviceViewModel& viewModel, QWidget* parent = nullptr);

    View shownView() const;
    // One row per backup in list order, and each row's trash button.
    const QList<QWidget*>& rows() const { return m_rows; }
    const QList<QPushButton*>& trashButtons() const { return m_trashButtons; }

    // The backup whose removal awaits confirmation; the dialog is open while it is set.
    const std::optional<IOSBackup>& backupToDelete() const { return m_backupToDelete; }
    void requestDelete(const IOSBackup& backup);
    QMessageBox* confirmationDialog() const { return m_dialog; }

private:
    void showBackups();
    QWidget* makeRow(const IOSBackup& backup);

    IOSDeviceViewModel& m_viewModel;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_measuring = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listCard = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QWidget*> m_rows;
    QList<QPushButton*> m_trashButtons;
    std::optional<IOSBackup> m_backupToDelete;
    QPointer<QMessageBox> m_dialog;
};

} // namespace kelvora
