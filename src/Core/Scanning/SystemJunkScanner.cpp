/*
 * Walks a fixed table of locations and turns each into findings, either one for the whole folder
 * or one for each child. `scan` takes a single snapshot of the running applications, and a local
 * `Scan` object gathers items and a byte total while it reports progress. Each table row also
 * names the rule that decides whether its findings start out selected. The gathered items are
 * sorted and handed over once the last location is done.
 */
#include "Core/Scanning/SystemJunkScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/RunningApplications.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kelvora {
namespace {

const QString kDeveloperEnvironment = QStringLiteral("com.apple.dt.Xcode");

// How a location's children get their initial selection. `CacheRule` decides by the child's name
// against the running applications, and `UnlessDeveloperEnvironment` gives one answer for all
// children of the location.
enum class Preselection { CacheRule, Always, UnlessDeveloperEnvironment, Never };

struct Location {
    QString url;
    QString category;
    // True lists each direct child as its own finding; false measures the location as one finding.
    // `preselection` is consulted only when this is true, since a whole location is added
    // unselected.
    bool expandChildren;
    Preselection preselection;
};

QList<Location> locations()
{
    const QString library = Paths::library();
    QList<Location> table{
        {library + QStringLiteral("/Caches"), QStringLiteral("User Caches"), true, Preselection::CacheRule},
        {library + QStringLiteral("/Logs"), QStringLiteral("Log Files"), true, Preselection::Always},
        {library + QStringLiteral("/Developer/Xcode/DerivedData"), QStringLiteral("Xcode Junk"), true,
         Preselection::UnlessDeveloperEnvironment},
        {library + QStringLiteral("/Developer/CoreSimulator/Caches"), QStringLiteral("Xcode Junk"), false,
         Preselection::Never},
    };
    // Linux's shared /tmp is nobody's own temporary folder: then there is no such location.
    if (const auto temporary = Paths::temporaryFolder())
        table.append({*temporary, QStringLiteral("Temporary Files"), false, Preselection::Never});
    table.append({Paths::trashFolder(), QStringLiteral("Trash"), false, Preselection::Never});
    return table;
}

// Length in user-perceived characters, so that an accented or composed name counts as it reads.
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each call returns the end of one character, and -1 once
    // there are no more. An empty text therefore counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The state of one scan: findings so far and their byte total. It keeps references to the progress
// callback and the running set, so both must outlive it.
class Scan {
public:
    Scan(const ProgressCallback& progress, const QSet<QString>& running)
        : m_progress(progress), m_running(running),
          m_developerEnvironmentRunning(running.contains(kDeveloperEnvironment))
    {
    }

    void measureWhole(const Location& location)
    {
        // Reported before measuring, which can take long, so the path on show is the one being
        // worked on. The second report below carries the new totals.
        report(location.url);
        const qint64 size = FileSizeCalculator::totalSize(location.url);
        if (size < 1)
            return;
        add(ScanItem(location.url, std::nullopt, location.category, size, false));
        report(location.url);
    }

    void measureChildren(const Location& location, const std::stop_token& stop)
    {
        // A folder that cannot be listed is treated as empty, so the scan goes on with the next
        // location.
        const QStringList children = FileSystem::listDirectory(location.url, true).value_or(QStringList());
        for (const QString& child : children) {
            throwIfCancelled(stop);
            report(child);
            const qint64 size = FileSizeCalculator::totalSize(child);
            // Children that measure 0, such as empty folders, links or unreadable ones, give no
            // finding.
            if (size < 1)
                continue;
            add(ScanItem(child, std::nullopt, location.category, size, preselect(location, child)));
            report(child);
        }
    }

    QList<ScanItem> takeSorted()
    {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const ScanItem& a, const ScanItem& b) { return a.sizeInBytes > b.sizeInBytes; });
        // Moves the list out, so this must be the last call on the object.
        return std::move(m_items);
    }

private:
    bool preselect(const Location& location, const QString& child) const
    {
        switch (location.preselection) {
        case Preselection::CacheRule:
            return SystemJunkScanner::mayPreselectCache(child.section(QLatin1Char('/'), -1), m_running);
        case Preselection::UnlessDeveloperEnvironment:
            return !m_developerEnvironmentRunning;
        case Preselection::Always:
            return true;
        case Preselection::Never:
            return false;
        }
        return false;
    }

    void add(ScanItem item)
    {
        // Kept in step with `m_items`, because `report` sends the item count and this total
        // together.
        m_bytes += item.sizeInBytes;
        m_items.append(std::move(item));
    }

    void report(const QString& path) const
    {
        if (m_progress)
            m_progress(ScanProgress{path, m_items.size(), m_bytes});
    }

    const ProgressCallback& m_progress;
    const QSet<QString>& m_running;
    const bool m_developerEnvironmentRunning;
    QList<ScanItem> m_items;
    qint64 m_bytes = 0;
};

} // namespace

SystemJunkScanner::SystemJunkScanner() : SystemJunkScanner(RunningApplications::bundleIdentifiers) {}

SystemJunkScanner::SystemJunkScanner(RunningIdentifiers runningIdentifiers)
    : m_runningIdentifiers(std::move(runningIdentifiers))
{
}

bool SystemJunkScanner::mayPreselectCache(const QString& name, const QSet<QString>& runningIdentifiers)
{
    const QString lowerName = name.toLower();
    if (lowerName.startsWith(QLatin1String("com.apple.")))
        return false;
    // Names under four characters turn up inside unrelated identifiers by chance, so they are held
    // back only by an exact match, which is why equality is tested before this flag.
    const bool shortName = characterCount(lowerName) < 4;
    for (const QString& identifier : runningIdentifiers) {
        // An application without an identifier is not among the running ones; an empty text would be
        // contained in every name.
        if (identifier.isEmpty())
            continue;
        const QString lowerIdentifier = identifier.toLower();
        if (lowerIdentifier == lowerName)
            return false;
        if (shortName)
            continue;
        // Checked both ways: with "com.example.app" running, the folders "com.example.app.helper"
        // and "example" are both left unselected.
        if (lowerIdentifier.contains(lowerName) || lowerName.contains(lowerIdentifier))
            return false;
    }
    return true;
}

QList<ScanItem> SystemJunkScanner::scan(const ProgressCallback& progress, std::stop_token stop) const
{
    // Must stay alive as long as `scan` below, which refers to it. One snapshot also means that
    // all children are judged against the same set of applications.
    const QSet<QString> running = m_runningIdentifiers ? m_runningIdentifiers() : QSet<QString>();
    Scan scan(progress, running);
    for (const Location& location : locations()) {
        throwIfCancelled(stop);
        if (!FileSystem::exists(location.url))
            continue;
        if (location.expandChildren)
            scan.measureChildren(location, stop);
        else
            scan.measureWhole(location);
    }
    return scan.takeSorted();
}

} // namespace kelvora
