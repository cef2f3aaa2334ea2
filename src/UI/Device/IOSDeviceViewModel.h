#pragma once

// The state behind the device screen: the last device detection, the device backups on this Mac, and the
// move of a backup to the Trash. GUI thread only; no widget in sight, so it can be driven without a screen.
//
// Every change is announced by its ...Changed signal after the value is set. The operations return at
// once with a future that finishes on the GUI thread once their outcome is stored. A discarded view model
// receives nothing: its detection or scan runs on to its end and the outcome is dropped.

#include "Core/iOS/IOSBackupScanner.h"
#include "Core/iOS/IOSDeviceManager.h"
#include "Core/iOS/IOSTools.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace kelvora {

class IOSDeviceViewModel final : public QObject {
    Q_OBJECT

public:
    explicit IOSDeviceViewModel(QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                                QObject* parent = nullptr);

    // The outcome of the last finished detection; empty until the first one ends. A running detection
    // leaves it as it is.
    const std::optional<IOSDeviceManager::DetectionResult>& deviceResult() const { return m_deviceResult; }
    bool detecting() const { return m_detecting; }
    // The last finished backup scan, largest first; kept while a new scan runs.
    const QList<IOSBackup>& backups() const { return m_backups; }
    bool scanningBackups() const { return m_scanningBackups; }

    // The first detected device, if the last detection found any.
    std::optional<IOSDevice> firstDevice() const;

    // The detection and the backup scan side by side; finishes when both have.
    QFuture<void> load();
    // One detection. While one runs, a second is not started: the running one's future is returned.
    QFuture<void> refreshDevices();
    // One backup scan. The newest scan wins: an earlier one that ends later stores nothing.
    QFuture<void> scanBackups();
    // Moves the backup's folder to the Trash, then scans again whatever happened. Only a folder directly
    // inside the backup root is ever moved.
    QFuture<void> deleteBackup(const IOSBackup& backup);

Q_SIGNALS:
    void deviceResultChanged();
    void detectingChanged();
    void backupsChanged();
    void scanningBackupsChanged();

private:
    void setDetecting(bool detecting);
    void setScanningBackups(bool scanning);

    QStringList m_toolDirectories;
    std::optional<IOSDeviceManager::DetectionResult> m_deviceResult;
    bool m_detecting = false;
    QList<IOSBackup> m_backups;
    bool m_scanningBackups = false;
    QFuture<void> m_detection;
    // Identity of the newest backup scan.
    quint64 m_backupGeneration = 0;
};

} // namespace kelvora
