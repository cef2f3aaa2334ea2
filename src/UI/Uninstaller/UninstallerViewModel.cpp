/*
 * Holds the uninstaller's state on the GUI thread and sends the slow work, scanning and moving to
 * the Trash, to the global thread pool. Workers receive copies and report back through calls
 * queued on the application object, which check that the view model still exists. A scan runs from
 * scan() to finishScan(), with a generation number to drop the reports of a superseded one. An
 * uninstall runs from uninstall() through finishUninstall() into a new scan, and m_uninstalling
 * stays set until that scan's result is taken over.
 */
#include "UI/Uninstaller/UninstallerViewModel.h"

#include "Core/Scanning/AppInventoryScanner.h"
#include "Platform/RunningApplications.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <utility>

namespace kelvora {
namespace {

// Keeps a scan that reports very often from flooding the GUI thread's event queue.
constexpr double progressIntervalSeconds = 0.1;

// The bundle counts as gone only when the cleaner says it moved it.
bool bundleWasMoved(const Cleaner::Result& result)
{
    // One item was handed over, so success is a count of exactly 1 with no failure. Otherwise the
    // leftovers stay, as the application they belong to may still be there.
    return result.cleanedCount == 1 && result.failures.isEmpty();
}

} // namespace

UninstallerViewModel::UninstallerViewModel(QObject* parent)
    : UninstallerViewModel(AppInventoryScanner::defaultRoots(), &RunningApplications::bundleIdentifiers,
                           &Cleaner::clean, ClockFactory(), parent)
{
}

// The running-applications reader and the clean function are also called on a pool thread by
// uninstall(), so both must work away from the GUI thread. An empty clock factory makes scan() use
// the steady clock.
UninstallerViewModel::UninstallerViewModel(QStringList inventoryRoots,
                                           RunningApplicationsReader runningApplications, CleanFunction clean,
                                           ClockFactory clockFactory, QObject* parent)
    : QObject(parent), m_inventoryRoots(std::move(inventoryRoots)),
      m_runningApplications(std::move(runningApplications)), m_clean(std::move(clean)),
      m_clockFactory(std::move(clockFactory))
{
}

void UninstallerViewModel::setSearchText(QString text)
{
    // Besides saving work, this ends the loop between the search field and the view model.
    if (text == m_searchText)
        return;
    m_searchText = std::move(text);
    Q_EMIT searchTextChanged();
}

void UninstallerViewModel::setSelectedAppID(std::optional<QUuid> id)
{
    if (id == m_selectedAppID)
        return;
    m_selectedAppID = id;
    Q_EMIT selectedAppIDChanged();
}

QList<InstalledApp> UninstallerViewModel::filteredApps() const
{
    if (m_searchText.isEmpty())
        return m_apps;
    // The locale's own lower case, not Qt's locale-blind folding: Turkish pairs I with ı and İ with i.
    const QLocale locale;
    // Both sides are lowered with the same locale: "NOTE" becomes "note" and is found in "Notes".
    const QString needle = locale.toLower(m_searchText);
    QList<InstalledApp> shown;
    for (const InstalledApp& app : m_apps) {
        if (locale.toLower(app.name).contains(needle))
            shown.append(app);
    }
    return shown;
}

std::optional<InstalledApp> UninstallerViewModel::selectedApp() const
{
    if (!m_selectedAppID)
        return std::nullopt;
    // Searches the full list, not the filtered one, so a selected application hidden by the search
    // is still found. An id that is no longer in the list gives nothing.
    for (const InstalledApp& app : m_apps) {
        if (app.id == *m_selectedAppID)
            return app;
    }
    return std::nullopt;
}

bool UninstallerViewModel::isRunning(const InstalledApp& app) const
{
    return app.bundleID && m_runningApplications().contains(*app.bundleID);
}

bool UninstallerViewModel::sharesLeftovers(const InstalledApp& app) const
{
    // Needed because two missing identifiers compare equal: without it, two unrelated applications
    // lacking one would count as copies of each other.
    if (!app.bundleID)
        return false;
    for (const InstalledApp& other : m_apps) {
        if (other.id != app.id && other.bundleID == app.bundleID)
            return true;
    }
    return false;
}

QList<ScanItem> UninstallerViewModel::leftoversToRemove(const InstalledApp& app) const
{
    return sharesLeftovers(app) ? QList<ScanItem>() : app.leftovers;
}

void UninstallerViewModel::scan()
{
    // Makes a scan still under way out of date. It runs on, but if it was number 1 and this is
    // number 2, its reports and its result are ignored.
    const quint64 generation = ++m_generation;
    setPhase(Phase::scanning);
    setProgress(ScanProgress{});

    ProgressThrottle throttle(progressIntervalSeconds,
                              m_clockFactory ? m_clockFactory()
                                             : ProgressThrottle::Clock(std::chrono::steady_clock::now));
    const QPointer<UninstallerViewModel> self(this);
    // The application object is the context, never the view model: the worker must not touch a pointer to
    // an object that may be gone. The weak pointer is only read back on the GUI thread.
    QObject* const context = QCoreApplication::instance();
    m_backgroundTask = QtConcurrent::run(
        QThreadPool::globalInstance(),
        [roots = m_inventoryRoots, throttle = std::move(throttle), self, context, generation]() mutable {
            // Captures by reference, which is fine as it is used only while scanApps() runs. The
            // inner call runs later on the GUI thread and so takes copies.
            const ProgressCallback report = [&](const ScanProgress& progress) {
                if (!throttle.shouldEmit())
                    return;
                QMetaObject::invokeMethod(
                    context,
                    [self, generation, progress] {
                        if (self && self->m_generation == generation)
                            self->setProgress(progress);
                    },
                    Qt::QueuedConnection);
            };
            QList<InstalledApp> found;
            try {
                found = AppInventoryScanner(roots).scanApps(report);
            } catch (...) {
                // A failed scan shows an empty list; the failure carries no message.
                found.clear();
            }
            // Queued from the same thread to the same object as the progress reports, so it is
            // handled after them and no late report can follow the result.
            QMetaObject::invokeMethod(
                context,
                [self, generation, found = std::move(found)]() mutable {
                    if (self)
                        self->finishScan(generation, std::move(found));
                },
                Qt::QueuedConnection);
        });
}

void UninstallerViewModel::finishScan(quint64 generation, QList<InstalledApp> found)
{
    if (generation != m_generation)
        return;
    // Set only once the bundle has been dealt with, so an older scan ending during the move does
    // not release m_uninstalling too early.
    if (m_uninstallRescanning) {
        m_uninstalling = false;
        m_uninstallRescanning = false;
    }
    m_apps = std::move(found);
    // Sent before the phase changes, so the list is filled by the time its page appears.
    Q_EMIT appsChanged();
    setPhase(Phase::loaded);
}

void UninstallerViewModel::uninstall(const InstalledApp& app)
{
    if (m_uninstalling)
        return;
    m_uninstalling = true;
    const ScanItem bundle(app.url, app.name, QStringLiteral("Applications"), app.sizeInBytes, true);
    // Worked out here because it reads m_apps, which belongs to the GUI thread; the worker gets
    // the finished list.
    const QList<ScanItem> leftovers = leftoversToRemove(app);
    // Progress keeps the last scan's report until the rescan starts.
    setPhase(Phase::scanning);

    const QPointer<UninstallerViewModel> self(this);
    m_backgroundTask =
        QtConcurrent::run(QThreadPool::globalInstance(), [bundle, leftovers, bundleID = app.bundleID,
                                                          running = m_runningApplications, clean = m_clean] {
            // Asked again here, as late as possible: the screen's answer may be stale.
            if (bundleID && running().contains(*bundleID))
                return;
            // The bundle goes first, and the leftovers follow only if it was moved, so a failed
            // attempt does not strip an installed application of its data.
            if (bundleWasMoved(clean({bundle}, /*moveToTrash=*/true)) && !leftovers.isEmpty())
                clean(leftovers, /*moveToTrash=*/true);
        }).then(QCoreApplication::instance(), [self] {
            if (self)
                self->finishUninstall();
        });
}

// Reached whether the bundle was moved, failed to move or was found running; the new scan then
// shows what is really on the disk.
void UninstallerViewModel::finishUninstall()
{
    setSelectedAppID(std::nullopt);
    m_uninstallRescanning = true;
    scan();
}

// Signals even when the phase stays the same, as when the rescan follows an uninstall, so
// receivers must cope with repeats.
void UninstallerViewModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void UninstallerViewModel::setProgress(const ScanProgress& progress)
{
    m_progress = progress;
    Q_EMIT progressChanged();
}

} // namespace kelvora
