#pragma once

// The menu of the menu-bar extra: the last cleanup (its size, and how long ago) when one freed anything,
// then "Open Kelvora", "Scan System Junk", "Free Up RAM" and "Quit Kelvora". The entries are rebuilt each
// time the menu is about to show, so they always read the stored last cleanup at that moment. It never
// writes a setting. GUI thread only.

#include "Core/Maintenance/MaintenanceRunner.h"

#include <QDateTime>
#include <QFuture>
#include <QMenu>

#include <functional>

namespace kelvora {

class AppState;

class MenuBarView final : public QMenu {
    Q_OBJECT

public:
    // Brings up a window of the scene "main" and the application to the front.
    using OpenMainWindow = std::function<void()>;
    // Ends the application.
    using Quit = std::function<void()>;
    // Runs a maintenance task; the menu drops whatever the future ends with.
    using TaskRunner = std::function<QFuture<void>(MaintenanceTask)>;
    using Clock = std::function<QDateTime()>;

    MenuBarView(
        AppState& appState, OpenMainWindow openMainWindow, Quit quit,
        TaskRunner runTask = [](MaintenanceTask task) { return MaintenanceRunner::run(task); },
        Clock now = [] { return QDateTime::currentDateTime(); }, QWidget* parent = nullptr);

    // Reads the stored last cleanup and lays the entries out again, dated against `now`.
    void rebuild();

private:
    void scanSystemJunk();
    void freeUpRam();

    AppState& m_appState;
    OpenMainWindow m_openMainWindow;
    Quit m_quit;
    TaskRunner m_runTask;
    Clock m_now;
};

} // namespace kelvora
