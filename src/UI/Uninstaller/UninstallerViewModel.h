#pragma once

// The state behind the uninstaller screen: the installed applications found by the inventory, the search
// text and selection the screen writes, and the uninstall of one application. GUI thread only; no widget
// in sight, so it can be driven without a screen.
//
// Every change is announced by its ...Changed signal after the value is set. Work runs on the global pool
// and comes back by queued call: the newest scan wins (a scan overtaken by a later one changes nothing),
// and a discarded view model receives nothing, while an uninstall already begun runs to its end.
//
// An uninstall always moves to the Trash, never deletes, whatever the settings say. It moves the bundle
// first and the leftovers only once the bundle has gone, so an application that stays installed keeps
// its data; it removes nothing of an application that is running at that moment; and it keeps the
// leftovers while another listed copy of the application shares them. Then it scans again.

#include "Core/Cleaning/Cleaner.h"
#include "Core/Scanning/InstalledApp.h"
#include "Core/Scanning/ScanModel.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace kelvora {

class UninstallerViewModel final : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, scanning, loaded };

    // The bundle identifiers of the running applications. Called on the GUI thread and, just before an
    // uninstall's cleaner runs, on a worker thread: it must be thread-safe.
    using RunningApplicationsReader = std::function<QSet<QString>()>;
    // The cleaner: blocking, called on a worker thread.
    using CleanFunction = std::function<Cleaner::Result(const QList<ScanItem>& items, bool moveToTrash)>;
    // Makes the clock of each scan's progress throttle; called on the GUI thread when a scan starts, the
    // clock it returns is then called on the scan's thread only.
    using ClockFactory = std::function<ProgressThrottle::Clock()>;

    // The inventory's own application folders, the system's running applications and the real cleaner.
    explicit UninstallerViewModel(QObject* parent = nullptr);
    UninstallerViewModel(QStringList inventoryRoots, RunningApplicationsReader runningApplications,
                         CleanFunction clean, ClockFactory clockFactory = {}, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    const ScanProgress& progress() const { return m_progress; }
    // The last finished scan's result, largest total first.
    const QList<InstalledApp>& apps() const { return m_apps; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(QString text);
    std::optional<QUuid> selectedAppID() const { return m_selectedAppID; }
    void setSelectedAppID(std::optional<QUuid> id);

    // `apps` when the search text is empty; else, in `apps` order, those whose name contains the text as
    // typed, letter case ignored under the current locale, accents significant.
    QList<InstalledApp> filteredApps() const;
    // The application of `apps` (not only the shown ones) with the selected id.
    std::optional<InstalledApp> selectedApp() const;
    // Asks the system afresh: an application with the identifier of a running one, letter for letter.
    bool isRunning(const InstalledApp& app) const;
    // Another application of `apps` has the same bundle identifier: the leftovers belong to it too.
    bool sharesLeftovers(const InstalledApp& app) const;
    // The leftovers an uninstall of `app` would move: none while they are shared.
    QList<ScanItem> leftoversToRemove(const InstalledApp& app) const;
    // From uninstall() until its rescan has finished; another uninstall meanwhile is ignored.
    bool isUninstalling() const { return m_uninstalling; }

    // Scans the installed applications afresh; `apps` stays as it is until the result arrives.
    void scan();
    // Moves the application and its leftovers to the Trash, clears the selection and scans again.
    void uninstall(const InstalledApp& app);

    // The background work started last (a scan or an uninstall's cleaning). For callers that must wait
    // for it, such as tests; the view model itself never waits.
    QFuture<void> backgroundTask() const { return m_backgroundTask; }

Q_SIGNALS:
    void phaseChanged();
    void progressChanged();
    void appsChanged();
    void searchTextChanged();
    void selectedAppIDChanged();

private:
    void finishScan(quint64 generation, QList<InstalledApp> found);
    void finishUninstall();
    void setPhase(Phase phase);
    void setProgress(const ScanProgress& progress);

    QStringList m_inventoryRoots;
    RunningApplicationsReader m_runningApplications;
    CleanFunction m_clean;
    ClockFactory m_clockFactory;

    Phase m_phase = Phase::idle;
    ScanProgress m_progress;
    QList<InstalledApp> m_apps;
    QString m_searchText;
    std::optional<QUuid> m_selectedAppID;

    QFuture<void> m_backgroundTask;
    // Identity of the newest scan; results and progress of any other are dropped.
    quint64 m_generation = 0;
    bool m_uninstalling = false;
    // The uninstall's cleaning is over and its rescan has started.
    bool m_uninstallRescanning = false;
};

} // namespace kelvora
