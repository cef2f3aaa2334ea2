#include "Core/Scanning/AppInventoryScanner.h"

#include "Platform/Bundle.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kelvora {
namespace {

const QLatin1String kAppExtension(".app");

// Every candidate must lie directly inside its Library folder, whatever the bundle declares.
bool isPlainName(const QString& identifier)
{
    return !identifier.isEmpty() && identifier != QLatin1String(".") && identifier != QLatin1String("..") &&
           !identifier.contains(QLatin1Char('/'));
}

QStringList leftoverCandidates(const QString& identifier)
{
    if (!isPlainName(identifier))
        return {};
    const QString library = Paths::home() + QStringLiteral("/Library/");
    const QString candidates[] = {
        library + QStringLiteral("Application Support/") + identifier,
        library + QStringLiteral("Caches/") + identifier,
        library + QStringLiteral("Preferences/") + identifier + QStringLiteral(".plist"),
        library + QStringLiteral("Saved Application State/") + identifier + QStringLiteral(".savedState"),
        library + QStringLiteral("HTTPStorages/") + identifier,
        library + QStringLiteral("WebKit/") + identifier,
        library + QStringLiteral("Containers/") + identifier,
    };
    QStringList existing;
    for (const QString& candidate : candidates)
        if (FileSystem::exists(candidate))
            existing.append(candidate);
    return existing;
}

QString leftoverCategory(const QString& url)
{
    const std::pair<QLatin1String, QLatin1String> rules[] = {
        {QLatin1String("/Caches/"), QLatin1String("Caches")},
        {QLatin1String("/Preferences/"), QLatin1String("Preferences")},
        {QLatin1String("/Application Support/"), QLatin1String("Application Support")},
        {QLatin1String("/Containers/"), QLatin1String("Containers")},
    };
    for (const auto& [fragment, category] : rules)
        if (url.contains(fragment))
            return category;
    return QStringLiteral("Other Leftovers");
}

QList<ScanItem> leftoversOf(const QString& identifier)
{
    QList<ScanItem> leftovers;
    for (const QString& candidate : leftoverCandidates(identifier)) {
        const qint64 size = FileSizeCalculator::totalSize(candidate);
        if (size >= 1)
            leftovers.append(ScanItem(candidate, std::nullopt, leftoverCategory(candidate), size, true));
    }
    return leftovers;
}

// Two spellings of one folder (a trailing "/", "..", a linked parent) still name the same bundle.
bool sameLocation(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

QStringList AppInventoryScanner::defaultRoots()
{
    return {QStringLiteral("/Applications"), Paths::home() + QStringLiteral("/Applications")};
}

QString AppInventoryScanner::defaultOwnBundle()
{
    return Bundle::location();
}

AppInventoryScanner::AppInventoryScanner(QStringList roots, QString ownBundle)
    : m_roots(std::move(roots)), m_ownBundle(std::move(ownBundle))
{
}

QList<InstalledApp> AppInventoryScanner::scanApps(const ProgressCallback& progress,
                                                  std::stop_token stop) const
{
    QList<InstalledApp> apps;
    qint64 bytes = 0;
    const auto report = [&](const QString& path) {
        if (progress)
            progress(ScanProgress{path, apps.size(), bytes});
    };
    for (const QString& root : m_roots) {
        const auto entries = FileSystem::listDirectory(root, true);
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            const QString fileName = entry.section(QLatin1Char('/'), -1);
            if (!fileName.endsWith(kAppExtension) || fileName.size() == kAppExtension.size())
                continue;
            throwIfCancelled(stop);
            if (sameLocation(entry, m_ownBundle))
                continue;
            report(entry);
            const qint64 size = FileSizeCalculator::totalSize(entry);
            std::optional<QString> identifier = Bundle::identifierOfBundle(entry);
            QList<ScanItem> leftovers = identifier ? leftoversOf(*identifier) : QList<ScanItem>();
            apps.append(InstalledApp(entry, fileName.chopped(kAppExtension.size()), std::move(identifier),
                                     size, std::move(leftovers)));
            bytes += size;
            report(entry);
        }
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return a.totalSize() > b.totalSize();
    });
    return apps;
}

} // namespace kelvora
