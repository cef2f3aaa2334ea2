#include "UI/Maintenance/MaintenanceViewModel.h"

#include "Platform/ChildProcess.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/Tasks.h"
#include "Platform/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/qtconcurrenttask.h>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <optional>
#include <utility>

namespace kelvora {
namespace {

// Below the default, as the platform's utility priority is below user-initiated work.
constexpr int unloadPriority = -1;

QString userAgentsFolder()
{
    return Paths::home() + QStringLiteral("/Library/LaunchAgents");
}

enum class AgentFile { Ours, Gone, NotOurs };

// Only the user's own file may go: a record that claims the user domain but names a path elsewhere, or a
// folder or special file that a listing keeps, is never acted on. A link is ours (the link goes, never
// its target).
AgentFile classify(const LaunchAgent& agent, const QString& path)
{
    if (!agent.removable() || QFileInfo(path).path() != userAgentsFolder() ||
        QFileInfo(path).fileName().isEmpty())
        return AgentFile::NotOurs;
    const auto status = FileSystem::statusAt(AT_FDCWD, QFile::encodeName(path).constData());
    if (!status)
        return AgentFile::Gone;
    using Type = FileSystem::FileStatus::Type;
    return status->type == Type::Regular || status->type == Type::SymbolicLink ? AgentFile::Ours
                                                                               : AgentFile::NotOurs;
}

// Its messages and status say nothing the removal uses: an agent that was not loaded is removed all the same.
void unload(const ChildProcess::Options& options)
{
    try {
        ChildProcess::run(options);
    } catch (const ProcessStartError&) {
    }
}

QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MaintenanceRunner::RunError& error) {
        return error.description();
    } catch (const ProcessStartError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

MaintenanceViewModel::MaintenanceViewModel(QString scriptRunner, QString launchctl,
                                           LaunchAgentsScanner scanner,
                                           std::chrono::milliseconds launchctlTimeLimit, QObject* parent)
    : QObject(parent), m_scriptRunner(std::move(scriptRunner)), m_launchctl(std::move(launchctl)),
      m_scanner(std::move(scanner)), m_launchctlTimeLimit(launchctlTimeLimit)
{
}

void MaintenanceViewModel::run(MaintenanceTask task)
{
    setTaskState(task, Running{});
    // The application is the context: the outcome of a run that outlives the view model is dropped.
    const QPointer<MaintenanceViewModel> self(this);
    MaintenanceRunner::run(task, m_scriptRunner)
        .then(QCoreApplication::instance(), [self, task](QFuture<void> finished) {
            TaskState outcome = Done{};
            try {
                finished.waitForFinished();
            } catch (...) {
                outcome = Failed{failureText(std::current_exception())};
            }
            if (self)
                self->setTaskState(task, std::move(outcome));
        });
}

QFuture<void> MaintenanceViewModel::loadAgents()
{
    const quint64 generation = ++m_listingGeneration;
    const QPointer<MaintenanceViewModel> self(this);
    // Always taken up from the event loop: a listing done before a continuation was attached would be
    // handed over at once, inside this call.
    return Tasks::detached([scanner = m_scanner] { return scanner.scan(); },
                           [self, generation](QList<LaunchAgent> agents) {
                               if (self && self->m_listingGeneration == generation)
                                   self->setAgents(std::move(agents));
                           });
}

QFuture<void> MaintenanceViewModel::remove(const LaunchAgent& agent)
{
    const QString path = QDir::cleanPath(agent.url);
    switch (classify(agent, path)) {
    case AgentFile::NotOurs:
        return QtFuture::makeReadyFuture();
    case AgentFile::Gone:
        // Nothing left to unload or move; the listing shows that it is gone.
        return loadAgents();
    case AgentFile::Ours:
        break;
    }

    ChildProcess::Options options;
    options.program = m_launchctl;
    options.arguments = {QStringLiteral("bootout"), QStringLiteral("gui/%1").arg(::getuid()), path};
    options.input = ChildProcess::Input::Inherit;
    options.standardOutput = ChildProcess::Output::Inherit;
    options.standardError = ChildProcess::Output::Discard;
    // An unload that hangs must not hold the removal: the file goes to the Trash as after any failed unload.
    options.timeLimit = m_launchctlTimeLimit;

    const QPointer<MaintenanceViewModel> self(this);
    return QtConcurrent::task([options] { unload(options); })
        .onThreadPool(*QThreadPool::globalInstance())
        .withPriority(unloadPriority)
        .spawn()
        .then(QCoreApplication::instance(),
              [self, path] {
                  // The file goes even when the screen has been closed meanwhile; only the listing is
                  // dropped.
                  (void)Trash::moveToTrash(path);
                  return self ? self->loadAgents() : QtFuture::makeReadyFuture();
              })
        .unwrap();
}

void MaintenanceViewModel::setTaskState(MaintenanceTask task, TaskState state)
{
    m_taskStates.insert(task, std::move(state));
    Q_EMIT taskStatesChanged();
}

void MaintenanceViewModel::setAgents(QList<LaunchAgent> agents)
{
    m_agents = std::move(agents);
    Q_EMIT agentsChanged();
}

} // namespace kelvora
