/*
 * Lists the device backups in the user's backup folder, one for each sub-folder, and returns them
 * biggest first. For each folder it reports progress, reads descriptive fields from `Info.plist`
 * where they have the expected type, and then measures the whole tree with `FileSizeCalculator`.
 * The metadata is optional: a folder counts as a backup even if nothing can be read from it.
 */
#include "Core/iOS/IOSBackupScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

namespace kelvora {

IOSBackup::IOSBackup(QString backupUrl, QString backupDeviceName, std::optional<QString> backupProductVersion,
                     std::optional<QDateTime> backupDate, qint64 backupSize)
    : id(QUuid::createUuid()), url(std::move(backupUrl)), deviceName(std::move(backupDeviceName)),
      productVersion(std::move(backupProductVersion)), lastBackupDate(std::move(backupDate)),
      sizeInBytes(backupSize)
{
}

QString IOSBackupScanner::backupRoot() const
{
    return Paths::home() + QStringLiteral("/Library/Application Support/MobileSync/Backup");
}

QList<IOSBackup> IOSBackupScanner::scan(const ProgressCallback& progress) const
{
    const std::optional<QStringList> entries = FileSystem::listDirectory(backupRoot(), /*skipHidden=*/true);
    // A backup folder that cannot be listed gives an empty result, and progress is never called.
    if (!entries)
        return {};

    QList<IOSBackup> backups;
    ScanProgress report;
    for (const QString& folder : *entries) {
        // Stray files are passed over; a link to a folder counts as a folder here.
        if (!FileSystem::isDirectory(folder, FileSystem::Links::Follow))
            continue;
        report.currentPath = folder;
        // Sent before the folder is measured, so the totals cover only the backups listed before
        // it.
        if (progress)
            progress(report);

        QString deviceName = QFileInfo(folder).fileName();
        std::optional<QString> productVersion;
        std::optional<QDateTime> lastBackupDate;
        // A missing, malformed or oddly shaped Info.plist leaves the defaults; the backup is listed anyway.
        if (const auto info = PropertyList::readFile(folder + QStringLiteral("/Info.plist"));
            info && info->typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = info->toMap();
            const QVariant name = map.value(QStringLiteral("Device Name"));
            // Each value is taken only if it has the exact type: a version stored as a number is
            // not turned into text but leaves `productVersion` empty.
            if (name.typeId() == QMetaType::QString)
                deviceName = name.toString();
            const QVariant version = map.value(QStringLiteral("Product Version"));
            if (version.typeId() == QMetaType::QString)
                productVersion = version.toString();
            const QVariant date = map.value(QStringLiteral("Last Backup Date"));
            if (date.typeId() == QMetaType::QDateTime)
                lastBackupDate = date.toDateTime();
        }

        const qint64 size = FileSizeCalculator::totalSize(folder);
        backups.append(IOSBackup(folder, deviceName, productVersion, lastBackupDate, size));
        report.itemsFound += 1;
        report.bytesFound += size;
    }

    // Stable, so backups of equal size stay in listing order.
    std::stable_sort(backups.begin(), backups.end(),
                     [](const IOSBackup& a, const IOSBackup& b) { return a.sizeInBytes > b.sizeInBytes; });
    return backups;
}

} // namespace kelvora
