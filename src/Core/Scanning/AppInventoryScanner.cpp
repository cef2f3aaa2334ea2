/*
 * Builds the application list one root at a time: entries are filtered to bundles, measured partly
 * on pool threads, and collected in listing order by the scanning thread. Measuring a bundle also
 * reads its identifier, which is the key for finding leftovers under the home Library folder. The
 * scanning thread and the helpers share a claim flag and a result slot per bundle, behind one
 * mutex. Only the scanning thread reports progress, so callbacks come one after another. Sorting
 * happens once, after the last root.
 */
#include "Core/Scanning/AppInventoryScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "Platform/BackgroundPool.h"
#include "Platform/Bundle.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvora {
namespace {

const QLatin1String kAppExtension(".app");

// Every candidate must lie directly inside its Library folder, whatever the bundle declares.
bool isPlainName(const QString& identifier)
{
    // The identifier comes from the bundle and is appended to folder paths. An empty one or "."
    // would make the whole Caches folder a leftover, ".." would name Library itself, and one with
    // a slash, such as "../../Documents", could reach elsewhere in the home folder.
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
    // The first fragment found in the path wins. Saved Application State, HTTPStorages and WebKit
    // have no rule, so they fall through to "Other Leftovers".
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
        // A leftover that measures zero bytes is not listed, as removing it would free nothing.
        if (size >= 1)
            leftovers.append(ScanItem(candidate, std::nullopt, leftoverCategory(candidate), size, true));
    }
    return leftovers;
}

// Two spellings of one folder (a trailing "/", "..", a linked parent) still name the same bundle.
bool sameLocation(const QString& a, const QString& b)
{
    // An empty path matches nothing, not even another empty one, so an empty own bundle excludes
    // no application.
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    // Links are resolved only when the cleaned texts differ. canonicalFilePath() is empty for a
    // path that does not exist, and without the check for that, two missing paths would count as
    // the same place.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

InstalledApp measure(const QString& bundle)
{
    // "/Applications/Foo.app" gives "Foo.app", and chopping four characters leaves "Foo". The path
    // must end in the extension, which scanApps() ensures by its filter.
    const QString fileName = bundle.section(QLatin1Char('/'), -1);
    const qint64 size = FileSizeCalculator::totalSize(bundle);
    std::optional<QString> identifier = Bundle::identifierOfBundle(bundle);
    // Must come before the identifier is moved into the result below. A bundle without an
    // identifier gets no leftovers.
    QList<ScanItem> leftovers = identifier ? leftoversOf(*identifier) : QList<ScanItem>();
    return InstalledApp(bundle, fileName.chopped(kAppExtension.size()), std::move(identifier), size,
                        std::move(leftovers));
}

// The bundles of one root, measured a few at a time: most are small, so one after another the scan would
// wait on the disk once per bundle. Helpers on the walks' pool take the next unclaimed bundle until none is
// left or the scan is abandoned. The scanning thread takes the results in listing order and measures
// itself any bundle nobody has claimed yet, so it only ever waits for a measurement already running.
class ParallelMeasurements final : public std::enable_shared_from_this<ParallelMeasurements> {
public:
    explicit ParallelMeasurements(QStringList bundles)
        : m_bundles(std::move(bundles)), m_claimed(size_t(m_bundles.size()), false),
          m_results(size_t(m_bundles.size()))
    {
    }

    void startHelpers()
    {
        // One fewer than the bundles, because the scanning thread measures too. A single bundle
        // starts no helper, and an empty list gives -1, so the loop does not run.
        const qsizetype helpers =
            std::min<qsizetype>(FileSystem::backgroundThreadCount(), m_bundles.size() - 1);
        for (qsizetype i = 0; i < helpers; ++i)
            FileSystem::runInBackground([self = shared_from_this()] { self->help(); });
    }

    // Call at most once per index, since the result is moved out, and never for a skipped one: its
    // slot may stay empty and the wait would not end.
    InstalledApp take(qsizetype index)
    {
        const size_t slot = size_t(index);
        std::unique_lock lock(m_mutex);
        while (!m_results[slot]) {
            if (!m_claimed[slot]) {
                m_claimed[slot] = true;
                // Measured without the lock so that helpers can go on claiming and storing. Nobody
                // is notified afterwards, as the scanning thread is the only one that waits.
                lock.unlock();
                InstalledApp app = measure(m_bundles[index]);
                lock.lock();
                m_results[slot] = std::move(app);
                break;
            }
            m_done.wait(lock);
        }
        return std::move(*m_results[slot]);
    }

    // Not wanted (the program's own bundle): nobody starts measuring it from now on.
    void skip(qsizetype index)
    {
        std::lock_guard lock(m_mutex);
        m_claimed[size_t(index)] = true;
    }

    // The scan ends: helpers finish the bundle they hold and take no other.
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }

private:
    void help()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Passes over bundles claimed by take() or skip(). If the scanning thread has claimed
            // bundle 0, the first helper moves on to bundle 1.
            while (m_next < m_bundles.size() && m_claimed[size_t(m_next)])
                ++m_next;
            if (m_abandoned || m_next >= m_bundles.size())
                return;
            const qsizetype index = m_next++;
            m_claimed[size_t(index)] = true;
            lock.unlock();
            InstalledApp app = measure(m_bundles[index]);
            lock.lock();
            m_results[size_t(index)] = std::move(app);
            m_done.notify_all();
        }
    }

    // Never changed after construction, so it is read without the lock.
    const QStringList m_bundles;
    std::mutex m_mutex;
    std::condition_variable m_done;
    // Guarded by m_mutex even for different bundles, because vector<bool> packs neighbouring flags
    // into shared storage.
    std::vector<bool> m_claimed;
    std::vector<std::optional<InstalledApp>> m_results;
    qsizetype m_next = 0; // every bundle before it is claimed
    bool m_abandoned = false;
};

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
    // Captures by reference, so each call reports the count and the sum as they stand at that
    // moment.
    const auto report = [&](const QString& path) {
        if (progress)
            progress(ScanProgress{path, apps.size(), bytes});
    };
    for (const QString& root : m_roots) {
        // A root that cannot be listed is passed over, and the scan goes on with the next.
        const auto entries = FileSystem::listDirectory(root, true);
        if (!entries)
            continue;
        QStringList bundles;
        for (const QString& entry : *entries) {
            const QString fileName = entry.section(QLatin1Char('/'), -1);
            // The match is case-sensitive, and an entry named just ".app" is refused because its
            // name would be empty.
            if (fileName.endsWith(kAppExtension) && fileName.size() > kAppExtension.size())
                bundles.append(entry);
        }
        const auto measurements = std::make_shared<ParallelMeasurements>(bundles);
        measurements->startHelpers();
        for (qsizetype i = 0; i < bundles.size(); ++i) {
            if (stop.stop_requested()) {
                // Cancelling does not wait for the helpers: they may still be finishing a bundle
                // after the exception has left this function. Without a stop no such call is
                // needed, as every bundle is claimed by the end of the loop.
                measurements->abandon();
                throw Cancelled{};
            }
            const QString& entry = bundles[i];
            if (sameLocation(entry, m_ownBundle)) {
                measurements->skip(i);
                continue;
            }
            report(entry);
            InstalledApp app = measurements->take(i);
            bytes += app.sizeInBytes;
            apps.append(std::move(app));
            report(entry);
        }
    }
    // Ordered by totalSize(), whereas the progress sum adds up sizeInBytes. The sort must be
    // stable to keep equal totals in the order they were found.
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return a.totalSize() > b.totalSize();
    });
    return apps;
}

} // namespace kelvora
