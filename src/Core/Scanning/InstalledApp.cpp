#include "Core/Scanning/InstalledApp.h"

#include <QHashFunctions>

namespace kelvora {

InstalledApp::InstalledApp(QString url, QString name, std::optional<QString> bundleID, qint64 sizeInBytes,
                           QList<ScanItem> leftovers)
    : id(QUuid::createUuid()), url(std::move(url)), name(std::move(name)), bundleID(std::move(bundleID)),
      sizeInBytes(sizeInBytes), leftovers(std::move(leftovers))
{
}

qint64 InstalledApp::totalSize() const
{
    qint64 total = sizeInBytes;
    for (const ScanItem& leftover : leftovers)
        total += leftover.sizeInBytes;
    return total;
}

size_t qHash(const InstalledApp& app, size_t seed) noexcept
{
    return qHashMulti(seed, app.id, app.url, app.name, app.bundleID.has_value(),
                      app.bundleID.value_or(QString()), app.sizeInBytes,
                      qHashRange(app.leftovers.cbegin(), app.leftovers.cend()));
}

} // namespace kelvora
