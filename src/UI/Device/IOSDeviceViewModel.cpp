#include "UI/Device/IOSDeviceViewModel.h"

#include "Platform/Tasks.h"
#include "Platform/Trash.h"

#include <QDir>
#include <QPointer>

namespace kelvora {
namespace {

// Whether `path` names a folder directly inside `root`: a backup record from anywhere else (or a path that
// climbs out with "..") must never send another folder to the Trash.
bool isDirectChild(const QString& path, const QString& root)
{
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    const QStringView name = QStringView(cleaned).sliced(slash + 1);
    return !name.isEmpty() && name != u"." && name != u".." &&
           QStringView(cleaned).first(slash) == QDir::cleanPath(root);
}

} // namespace

IOSDeviceViewModel::IOSDeviceViewModel(QStringList toolDirectories, QObject* parent)
    : QObject(parent), m_toolDirectories(std::move(toolDirectories))
{
}

std::optional<IOSDevice> IOSDeviceViewModel::firstDevice() const
{
    if (!m_deviceResult)
        return std::nullopt;
    const auto* found = std::get_if<IOSDeviceManager::Devices>(&*m_deviceResult);
    if (!found || found->devices.isEmpty())
        return std::nullopt;
    return found->devices.first();
}

QFuture<void> IOSDeviceViewModel::load()
{
    const QFuture<void> detection = refreshDevices();
    const QFuture<void> backups = scanBackups();
    // Both run already; the result waits for the detection, then for the scan.
    return QFuture<void>(detection).then([backups] { return backups; }).unwrap();
}

QFuture<void> IOSDeviceViewModel::refreshDevices()
{
    // Detections do not pile up behind a repeated "Refresh": each can take several tool runs.
    if (m_detecting)
        return m_detection;
    setDetecting(true);
    const QPointer<IOSDeviceViewModel> self(this);
    m_detection = Tasks::detached([tools = m_toolDirectories] { return IOSDeviceManager(tools).detect(); },
                                  [self](IOSDeviceManager::DetectionResult result) {
                                      if (!self)
                                          return;
                                      self->m_deviceResult = std::move(result);
                                      Q_EMIT self->deviceResultChanged();
                                      self->setDetecting(false);
                                  });
    return m_detection;
}

QFuture<void> IOSDeviceViewModel::scanBackups()
{
    const quint64 generation = ++m_backupGeneration;
    setScanningBackups(true);
    const QPointer<IOSDeviceViewModel> self(this);
    return Tasks::detached([] { return IOSBackupScanner().scan([](const ScanProgress&) {}); },
                           [self, generation](QList<IOSBackup> found) {
                               if (!self || self->m_backupGeneration != generation)
                                   return;
                               self->m_backups = std::move(found);
                               Q_EMIT self->backupsChanged();
                               self->setScanningBackups(false);
                           });
}

QFuture<void> IOSDeviceViewModel::deleteBackup(const IOSBackup& backup)
{
    // A failure is dropped: the rescan shows the backup still there.
    if (isDirectChild(backup.url, IOSBackupScanner().backupRoot()))
        (void)Trash::moveToTrash(QDir::cleanPath(backup.url));
    return scanBackups();
}

void IOSDeviceViewModel::setDetecting(bool detecting)
{
    if (detecting == m_detecting)
        return;
    m_detecting = detecting;
    Q_EMIT detectingChanged();
}

void IOSDeviceViewModel::setScanningBackups(bool scanning)
{
    if (scanning == m_scanningBackups)
        return;
    m_scanningBackups = scanning;
    Q_EMIT scanningBackupsChanged();
}

} // namespace kelvora
