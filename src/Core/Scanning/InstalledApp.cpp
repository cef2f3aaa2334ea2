/*
 * Builds the value that describes one installed application, adds up its size with its leftovers,
 * and hashes the same six fields that equality compares.
 */
#include "Core/Scanning/InstalledApp.h"

#include <QHashFunctions>

namespace kelvora {

InstalledApp::InstalledApp(QString appUrl, QString appName, std::optional<QString> appBundleID,
                           qint64 appSize, QList<ScanItem> appLeftovers)
    : id(QUuid::createUuid()), url(std::move(appUrl)), name(std::move(appName)),
      bundleID(std::move(appBundleID)), sizeInBytes(appSize), leftovers(std::move(appLeftovers))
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
    // `has_value()` is mixed in beside the text, so a missing bundle ID and a present but empty
    // one feed the hash differently.
    return qHashMulti(seed, app.id, app.url, app.name, app.bundleID.has_value(),
                      app.bundleID.value_or(QString()), app.sizeInBytes,
                      qHashRange(app.leftovers.cbegin(), app.leftovers.cend()));
}

} // namespace kelvora
