#pragma once

// Lists the iPhone and iPad backups kept in the user's Library, largest first.

#include "Core/Scanning/ScanModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kelvora {

// One backup folder. Identified by `id`, made fresh for every record, so two scans never give equal
// identities; it has no equality of its own.
struct IOSBackup {
    QUuid id;
    QString url;
    QString deviceName;
    std::optional<QString> productVersion;
    std::optional<QDateTime> lastBackupDate;
    qint64 sizeInBytes = 0;

    IOSBackup(QString backupUrl, QString backupDeviceName, std::optional<QString> backupProductVersion,
              std::optional<QDateTime> backupDate, qint64 backupSize);
};

// A stateless scanner made for one scan. `scan` blocks for the whole measurement (backups can be tens of
// gigabytes), so callers run it off the GUI thread. It never fails and is not cancellable.
class IOSBackupScanner {
public:
    // Paths::home() + "/Library/Application Support/MobileSync/Backup"; each backup is a direct subfolder.
    QString backupRoot() const;

    // Reports progress on the calling thread before each folder is read. The result is sorted by size,
    // largest first; backups of equal size keep the listing order.
    QList<IOSBackup> scan(const ProgressCallback& progress) const;
};

} // namespace kelvora
