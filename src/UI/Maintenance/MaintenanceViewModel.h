#pragma once

// The state behind the maintenance screen: the status of every task started here, and the launch agents
// and daemons of the latest listing. It runs a task through the maintenance runner, lists the agents off
// the GUI thread and removes a user agent (unload with launchctl, move its file to the Trash, list again).
// GUI thread only; no widget in sight, so it can be driven without a screen.
//
// Every change is announced by its ...Changed signal after the value is set. Nothing is ever cancelled: a
// run or a removal goes on to its end when the view model is discarded, and its outcome is then dropped
// (a removal's file still goes to the Trash).

#include "Core/Maintenance/LaunchAgent.h"
#include "Core/Maintenance/LaunchAgentsScanner.h"
#include "Core/Maintenance/MaintenanceRunner.h"
#include "Core/Maintenance/MaintenanceTask.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <variant>

namespace kelvora {

class MaintenanceViewModel final : public QObject {
    Q_OBJECT

public:
    struct Running {
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Done {
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using TaskState = std::variant<Running, Done, Failed>;
    using TaskStates = QMap<MaintenanceTask, TaskState>;

    // The tools and the system folders are fixed in the application; tests point them at fakes. A launchctl
    // run still going after `launchctlTimeLimit` is killed.
    explicit MaintenanceViewModel(QString scriptRunner = QStringLiteral("/usr/bin/osascript"),
                                  QString launchctl = QStringLiteral("/bin/launchctl"),
                                  LaunchAgentsScanner scanner = {},
                                  std::chrono::milliseconds launchctlTimeLimit = std::chrono::seconds(30),
                                  QObject* parent = nullptr);

    // Every task started through this view model; a task without an entry was never started.
    const TaskStates& taskStates() const { return m_taskStates; }
    // The latest listing, whole and in the scanner's order.
    const QList<LaunchAgent>& agents() const { return m_agents; }

    // Marks the task Running (announced before this returns), then runs it in the background; it ends Done
    // or Failed with the error's text. A task already running is not refused.
    void run(MaintenanceTask task);

    // Lists the agents off the GUI thread. The future finishes on the GUI thread once the listing has been
    // published, or dropped because a later listing was started meanwhile: the newest listing wins.
    QFuture<void> loadAgents();

    // Removes a user agent whose file (or link) lies directly in the user's LaunchAgents folder: unloads it
    // with launchctl (whose failure is ignored), moves the file to the Trash (a failure is ignored) and
    // lists the agents again; the future finishes on the GUI thread after that listing. Any other agent is
    // left alone and the future is finished at once. A file already gone is only listed again.
    QFuture<void> remove(const LaunchAgent& agent);

Q_SIGNALS:
    void taskStatesChanged();
    void agentsChanged();

private:
    void setTaskState(MaintenanceTask task, TaskState state);
    void setAgents(QList<LaunchAgent> agents);

    QString m_scriptRunner;
    QString m_launchctl;
    LaunchAgentsScanner m_scanner;
    std::chrono::milliseconds m_launchctlTimeLimit;
    TaskStates m_taskStates;
    QList<LaunchAgent> m_agents;
    // Bumped by every listing started; a listing that returns under an older number is dropped, so a
    // removed agent never comes back from a listing that began before its removal.
    quint64 m_listingGeneration = 0;
};

} // namespace kelvora
