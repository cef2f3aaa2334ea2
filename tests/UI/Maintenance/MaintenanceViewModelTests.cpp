/*
 * Drives MaintenanceViewModel without a screen, against real files in temporary folders and fake
 * osascript and launchctl tools. Task tests start a run, look at the state before the event loop
 * turns, then wait for the outcome. Removal tests load a listing first, pass one of its records to
 * remove, and check the file, the Trash, the recorded launchctl calls and the new listing. Results
 * reach the model through the main thread's event loop, so the tests either spin that loop while
 * waiting or hold it back on purpose to fix an order of events.
 */
#include "UI/Maintenance/MaintenanceViewModel.h"

#include "fixtures/PlistFixtures.h"
#include "MaintenanceFixture.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::test;
using namespace std::chrono_literals;
using TaskState = MaintenanceViewModel::TaskState;

namespace {

// Spins the event loop while it waits. Blocking on the future instead would hold up the very
// thread on which the listing's result is delivered. Returns false when the time runs out.
bool finishes(const QFuture<void>& future, int milliseconds = 30000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, milliseconds);
}

// Keeps the order of the listing, so comparisons with an expected list check the sorting as well.
QStringList labelsOf(const QList<LaunchAgent>& agents)
{
    QStringList labels;
    for (const LaunchAgent& agent : agents)
        labels.append(agent.label);
    return labels;
}

// An empty result means the task has no entry, as before its first run, which is different from
// Running, Done or Failed.
std::optional<TaskState> stateOf(const MaintenanceViewModel& model, MaintenanceTask task)
{
    const auto it = model.taskStates().find(task);
    return it == model.taskStates().end() ? std::nullopt : std::optional<TaskState>(*it);
}

class MaintenanceViewModelTest : public MaintenanceFixture {
protected:
    std::unique_ptr<MaintenanceViewModel> makeModel(std::chrono::milliseconds launchctlLimit = 30s) const
    {
        return makeViewModel(launchctlLimit);
    }

    QString userAgent(const QString& fileName, const QString& label) const
    {
        return addAgent(m_userFolder, fileName, label);
    }

    // The record the current listing holds for `label`.
    static LaunchAgent listed(const MaintenanceViewModel& model, const QString& label)
    {
        for (const LaunchAgent& agent : model.agents())
            if (agent.label == label)
                return agent;
        // ADD_FAILURE marks the test as failed but does not stop it, and a value still has to be
        // returned, so the caller goes on with a blank record.
        ADD_FAILURE() << "not listed: " << label.toStdString();
        return LaunchAgent({}, {}, {}, LaunchAgent::Domain::user);
    }
};

} // namespace

// Construction alone starts no listing; agents arrive after a call to loadAgents.
TEST_F(MaintenanceViewModelTest, StartsWithNoTaskStatusAndNoAgents)
{
    const auto model = makeModel();
    EXPECT_TRUE(model->taskStates().isEmpty());
    EXPECT_TRUE(model->agents().isEmpty());
}

// The exit code decides the outcome, not the error text: a warning with code 0 ends in Done, while
// code 1 ends in Failed with the error text stripped of outer white space, so "  User canceled.\n"
// becomes "User canceled.". A silent failure gives Failed with an empty message.
TEST_F(MaintenanceViewModelTest, ARunIsRunningBeforeItReturnsThenEndsInItsOutcome)
{
    const struct {
        const char* name;
        FakeAnswer answer;
        bool runnerMissing;
        TaskState outcome;
    } cases[] = {
        {"success", {{}, "ignored warning\n", 0}, false, MaintenanceViewModel::Done{}},
        {"the command's error text",
         {{}, "  User canceled.\n", 1},
         false,
         MaintenanceViewModel::Failed{"User canceled."}},
        {"an empty error text is kept", {{}, {}, 1}, false, MaintenanceViewModel::Failed{QString()}},
        {"the script runner cannot start", {}, true, MaintenanceViewModel::Failed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the tool under the same name a new answer for this case; m_runner goes on naming
        // it.
        m_tools.addTool(QStringLiteral("osascript"), c.answer);
        const QString runner = c.runnerMissing ? m_tools.toolPath(QStringLiteral("missing")) : m_runner;
        MaintenanceViewModel model(runner, m_launchctl, LaunchAgentsScanner(m_systemAgents, m_systemDaemons));
        std::optional<TaskState> announced;
        QObject::connect(&model, &MaintenanceViewModel::taskStatesChanged, &model,
                         [&] { announced = stateOf(model, MaintenanceTask::flushDNS); });

        model.run(MaintenanceTask::flushDNS);
        // No event has been processed since run was called, so a set value proves that the signal
        // was emitted inside run itself.
        EXPECT_EQ(announced, TaskState(MaintenanceViewModel::Running{}));
        EXPECT_EQ(stateOf(model, MaintenanceTask::flushDNS), TaskState(MaintenanceViewModel::Running{}));
        EXPECT_EQ(model.taskStates().size(), 1);

        // Waits on what the signal handler saw, so an outcome that was stored but not announced
        // would time out here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return announced != TaskState(MaintenanceViewModel::Running{}); }));
        TaskState expected = c.outcome;
        if (c.runnerMissing) {
            // The platform's own text for the failed start, whatever it says.
            const auto* failed = std::get_if<MaintenanceViewModel::Failed>(&*announced);
            ASSERT_NE(failed, nullptr);
            EXPECT_FALSE(failed->message.isEmpty());
            // The exact wording belongs to the platform, so the announced state becomes the
            // expected one. What is left to check is that the stored state agrees with it.
            expected = *announced;
        }
        EXPECT_EQ(stateOf(model, MaintenanceTask::flushDNS), expected);
    }
}

// Two runs overlap and end in the opposite order to their start, which shows that an outcome is
// filed under its own task and leaves the other's entry alone.
TEST_F(MaintenanceViewModelTest, TasksInFlightTogetherEndEachOnItsOwn)
{
    // freeRAM's run waits for a go-ahead file; reindexSpotlight fails at once.
    const QString go = m_tools.stateFolder(QStringLiteral("osascript")) + QStringLiteral("/go");
    // An argument containing purge enters the waiting branch and exits with 0; anything else drops
    // to the last line and fails with "index busy".
    m_tools.addScript(
        QStringLiteral("osascript"),
        "case \"$2\" in *purge*) while [ ! -e \"$state/go\" ]; do sleep 0.02; done; exit 0;; esac\n"
        "echo 'index busy' >&2; exit 1");
    const auto model = makeModel();
    model->run(MaintenanceTask::freeRAM);
    model->run(MaintenanceTask::reindexSpotlight);
    EXPECT_EQ(stateOf(*model, MaintenanceTask::freeRAM), TaskState(MaintenanceViewModel::Running{}));
    EXPECT_EQ(stateOf(*model, MaintenanceTask::reindexSpotlight), TaskState(MaintenanceViewModel::Running{}));

    const TaskState failed = MaintenanceViewModel::Failed{"index busy"};
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stateOf(*model, MaintenanceTask::reindexSpotlight) == failed; }));
    // The failure has come in, yet freeRAM is still held by its script. flushDNS was not started
    // and must have no entry at all.
    EXPECT_EQ(stateOf(*model, MaintenanceTask::freeRAM), TaskState(MaintenanceViewModel::Running{}));
    EXPECT_FALSE(stateOf(*model, MaintenanceTask::flushDNS));

    writeBytes(go, "");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return stateOf(*model, MaintenanceTask::freeRAM) == TaskState(MaintenanceViewModel::Done{});
    }));
    // The later success must not disturb the failure already on record.
    EXPECT_EQ(stateOf(*model, MaintenanceTask::reindexSpotlight), failed);
}

TEST_F(MaintenanceViewModelTest, ATaskRunAgainGoesBackToRunningThenToItsNewOutcome)
{
    const auto model = makeModel();
    model->run(MaintenanceTask::freeRAM);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return stateOf(*model, MaintenanceTask::freeRAM) == TaskState(MaintenanceViewModel::Done{});
    }));

    // The model keeps the path it was built with, so changing the answer behind that path is
    // enough to make its second run fail.
    m_tools.addTool(QStringLiteral("osascript"), {{}, "second time\n", 1});
    model->run(MaintenanceTask::freeRAM);
    // The earlier Done has to give way at once, before the event loop turns, or a stale result
    // would show during the new run.
    EXPECT_EQ(stateOf(*model, MaintenanceTask::freeRAM), TaskState(MaintenanceViewModel::Running{}));
    const TaskState failed = MaintenanceViewModel::Failed{"second time"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(*model, MaintenanceTask::freeRAM) == failed; }));
}

// The file for beta is written first and lies in another folder, so the order alpha, beta shows
// one sort by label across the domains. The single signal shows that the folders are published
// together rather than one by one.
TEST_F(MaintenanceViewModelTest, LoadingPublishesTheWholeListing)
{
    userAgent(QStringLiteral("b.plist"), QStringLiteral("beta"));
    addAgent(m_systemDaemons, QStringLiteral("a.plist"), QStringLiteral("alpha"));
    const auto model = makeModel();
    QSignalSpy changed(model.get(), &MaintenanceViewModel::agentsChanged);
    ASSERT_TRUE(finishes(model->loadAgents()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(labelsOf(model->agents()), QStringList({"alpha", "beta"}));
}

// The refusal happens inside remove: the future it returns is already finished, and neither
// launchctl nor a new listing is started.
TEST_F(MaintenanceViewModelTest, ASystemAgentOrDaemonIsNeverRemoved)
{
    addAgent(m_systemAgents, QStringLiteral("sa.plist"), QStringLiteral("sa"));
    addAgent(m_systemDaemons, QStringLiteral("sd.plist"), QStringLiteral("sd"));
    const auto model = makeModel();
    ASSERT_TRUE(finishes(model->loadAgents()));
    // A copy of the listing, so the loop and the last comparison do not depend on what the model
    // holds later.
    const QList<LaunchAgent> before = model->agents();
    QSignalSpy changed(model.get(), &MaintenanceViewModel::agentsChanged);
    for (const LaunchAgent& agent : before) {
        SCOPED_TRACE(agent.label.toStdString());
        EXPECT_TRUE(model->remove(agent).isFinished()) << "returns at once";
        EXPECT_TRUE(QFile::exists(agent.url));
    }
    // Gives work that was wrongly started the time to run and deliver its result. Without this the
    // two zero counts below could pass simply because they were read too early.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(launchctlRuns(), 0);
    EXPECT_EQ(changed.count(), 0) << "no listing either";
    EXPECT_EQ(model->agents(), before);
}

// Whatever launchctl does (unloads, finds the agent not loaded, cannot start), the file goes to the Trash
// and the listing comes back without it.
TEST_F(MaintenanceViewModelTest, RemovingAUserAgentUnloadsItMovesItsFileToTheTrashAndListsAgain)
{
    const struct {
        const char* name;
        FakeAnswer answer;
        bool launchctlMissing;
    } cases[] = {
        {"unloaded", {}, false},
        {"not loaded", {{}, "Boot-out failed: 3: No such process\n", 1}, false},
        {"launchctl cannot start", {}, true},
    };
    // Spaces and both kinds of quotes show that the path reaches launchctl as one untouched
    // argument, with no shell splitting it.
    const QString fileName = QStringLiteral("my \"quoted\" agent's file.plist");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = userAgent(fileName, QStringLiteral("target"));
        userAgent(QStringLiteral("keep.plist"), QStringLiteral("keep"));
        m_tools.addTool(QStringLiteral("launchctl"), c.answer);
        // The checks below compare with this count, so calls recorded for earlier cases do not
        // matter.
        const int runsBefore = launchctlRuns();
        MaintenanceViewModel model(
            m_runner, c.launchctlMissing ? m_tools.toolPath(QStringLiteral("missing")) : m_launchctl,
            LaunchAgentsScanner(m_systemAgents, m_systemDaemons));
        ASSERT_TRUE(finishes(model.loadAgents()));

        ASSERT_TRUE(finishes(model.remove(listed(model, QStringLiteral("target")))));
        EXPECT_FALSE(FileSystem::exists(file, FileSystem::Links::DoNotFollow));
        EXPECT_EQ(labelsOf(model.agents()), QStringList({"keep"}));
        if (c.launchctlMissing) {
            // A tool that cannot start records no call. The file and listing checks above have
            // already shown that the removal went through regardless.
            EXPECT_EQ(launchctlRuns(), runsBefore);
            continue;
        }
        const auto calls = m_tools.invocations(QStringLiteral("launchctl"));
        ASSERT_EQ(calls.size(), runsBefore + 1);
        // The target is the login session of the current user: with user id 501 it reads gui/501.
        // The path of the property list follows, so launchctl finds the service through the file,
        // which therefore has to be unloaded before it is moved.
        EXPECT_EQ(calls.last().arguments,
                  QStringList({"bootout", QStringLiteral("gui/%1").arg(::getuid()), file}));
    }
    EXPECT_TRUE(inTrash(fileName));
}

// The link is what lies in the user folder, so the link is what gets moved. Following it would
// take a file from a folder that the removal has no business in.
TEST_F(MaintenanceViewModelTest, ALinkInTheFolderGoesToTheTrashAndItsTargetStays)
{
    const QString target = makeScratchDir(QStringLiteral("elsewhere")) + QStringLiteral("/real.plist");
    addAgent(QFileInfo(target).path(), QStringLiteral("real.plist"), QStringLiteral("linked"));
    const QString link = m_userFolder + QStringLiteral("/linked.plist");
    ASSERT_TRUE(QFile::link(target, link));
    const auto model = makeModel();
    ASSERT_TRUE(finishes(model->loadAgents()));

    ASSERT_TRUE(finishes(model->remove(listed(*model, QStringLiteral("linked")))));
    EXPECT_EQ(launchctlRuns(), 1);
    EXPECT_TRUE(inTrash(QStringLiteral("linked.plist")));
    // inTrash also accepts an ordinary file, so this check rules out that the target's contents
    // were copied or moved in place of the link.
    EXPECT_TRUE(FileSystem::isSymbolicLink(Paths::trashFolder() + QStringLiteral("/files/linked.plist")));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(model->agents().isEmpty());
}

// The record is stale by the time it is used: its file was deleted after the listing. The removal
// then skips launchctl but still lists again, so that the dead row disappears.
TEST_F(MaintenanceViewModelTest, AFileGoneBeforeTheRemovalIsOnlyListedAgain)
{
    const QString file = userAgent(QStringLiteral("gone.plist"), QStringLiteral("gone"));
    const auto model = makeModel();
    ASSERT_TRUE(finishes(model->loadAgents()));
    const LaunchAgent agent = listed(*model, QStringLiteral("gone"));
    ASSERT_TRUE(QFile::remove(file));

    ASSERT_TRUE(finishes(model->remove(agent)));
    EXPECT_TRUE(model->agents().isEmpty());
    EXPECT_EQ(launchctlRuns(), 0);
}

// A record marked as a user agent is not enough. Its path must name an entry directly in the user
// folder, and that entry must be a file or a link, not a folder or a pipe. Refused records leave
// the disk, launchctl and the listing as they were.
TEST_F(MaintenanceViewModelTest, OnlyAUserAgentsOwnFileIsRemoved)
{
    const QString outside = makeScratchDir(QStringLiteral("outside")) + QStringLiteral("/victim.plist");
    addAgent(QFileInfo(outside).path(), QStringLiteral("victim.plist"), QStringLiteral("victim"));
    const QString nested = m_userFolder + QStringLiteral("/sub/nested.plist");
    addAgent(QFileInfo(nested).path(), QStringLiteral("nested.plist"), QStringLiteral("nested"));
    // As text this path starts with the user folder, but it resolves to Library/escape.plist, one
    // level up. Comparing path prefixes alone would let it through.
    const QString escaping = m_userFolder + QStringLiteral("/../escape.plist");
    addAgent(QFileInfo(escaping).path(), QStringLiteral("escape.plist"), QStringLiteral("escape"));
    const QString folder = makeDir(QStringLiteral("Library/LaunchAgents/folder.plist"));
    writeBytes(folder + QStringLiteral("/inside"), "x");
    const QString fifo = m_userFolder + QStringLiteral("/pipe.plist");
    // Opening a pipe for reading blocks until a writer turns up, and there is none here, so the
    // listing has to get past it without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const auto model = makeModel();
    ASSERT_TRUE(finishes(model->loadAgents()));
    const QList<LaunchAgent> before = model->agents();
    // Neither entry holds a readable label, so the names without .plist stand in. The nested and
    // the escaping file do not appear, as the scan stays in the folder itself.
    ASSERT_EQ(labelsOf(before), QStringList({"folder", "pipe"})) << "the listing keeps both";

    const LaunchAgent::Domain user = LaunchAgent::Domain::user;
    // The first three are built by hand because the listing does not hold them; the last two are
    // genuine listed records.
    const LaunchAgent records[] = {
        LaunchAgent(outside, QStringLiteral("victim"), std::nullopt, user),
        LaunchAgent(nested, QStringLiteral("nested"), std::nullopt, user),
        LaunchAgent(escaping, QStringLiteral("escape"), std::nullopt, user),
        listed(*model, QStringLiteral("folder")),
        listed(*model, QStringLiteral("pipe")),
    };
    for (const LaunchAgent& agent : records) {
        SCOPED_TRACE(agent.url.toStdString());
        // A future that is finished at once shows that the refusal comes before any background
        // work.
        EXPECT_TRUE(model->remove(agent).isFinished());
        EXPECT_TRUE(FileSystem::exists(agent.url, FileSystem::Links::DoNotFollow));
    }
    // Lets anything started by mistake finish before the counts and the listing are compared.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(launchctlRuns(), 0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/inside")));
    EXPECT_EQ(model->agents(), before);
}

TEST_F(MaintenanceViewModelTest, AnUnloadPastItsTimeLimitIsKilledAndTheFileStillGoes)
{
    // The last number is the tool's delay in milliseconds: it would take 60 seconds, against a
    // limit of 300 ms for this model.
    m_tools.addTool(QStringLiteral("launchctl"), {{}, {}, 0, 60000});
    const QString file = userAgent(QStringLiteral("hang.plist"), QStringLiteral("hang"));
    const auto model = makeModel(300ms);
    ASSERT_TRUE(finishes(model->loadAgents()));

    // Waits at most 20 seconds, well below the tool's 60, so passing here proves that the removal
    // did not sit out the whole call.
    ASSERT_TRUE(finishes(model->remove(listed(*model, QStringLiteral("hang"))), 20000));
    EXPECT_EQ(launchctlRuns(), 1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(inTrash(QStringLiteral("hang.plist")));
    EXPECT_TRUE(model->agents().isEmpty());
}

// Sets up two overlapping listings with different contents. The older result must be dropped, or
// it would bring back the row of a file that is already gone.
TEST_F(MaintenanceViewModelTest, AListingThatReturnsAfterALaterOneStartedIsDropped)
{
    const QString file = userAgent(QStringLiteral("removed.plist"), QStringLiteral("removed"));
    userAgent(QStringLiteral("kept.plist"), QStringLiteral("kept"));
    const auto model = makeModel();
    QList<QStringList> published;
    QObject::connect(model.get(), &MaintenanceViewModel::agentsChanged, model.get(),
                     [&] { published.append(labelsOf(model->agents())); });

    // The first listing has read both files; its result waits in the event queue.
    const QFuture<void> stale = model->loadAgents();
    // Waits for the worker without turning the event loop. The first listing has then finished
    // reading, but its result has not been delivered when the second one starts.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(QFile::remove(file));
    const QFuture<void> fresh = model->loadAgents();

    // A dropped listing still finishes its future, so a caller waiting on it is not left hanging.
    ASSERT_TRUE(finishes(stale));
    ASSERT_TRUE(finishes(fresh));
    // One signal with one label. Had the stale result been published as well, there would be an
    // entry with both kept and removed.
    EXPECT_EQ(published, QList<QStringList>({{"kept"}}));
    EXPECT_EQ(labelsOf(model->agents()), QStringList({"kept"}));
}

TEST_F(MaintenanceViewModelTest, ARemovalGoesOnWhenItsViewModelIsDiscarded)
{
    // A delay of 200 ms keeps launchctl busy long enough for the model to be destroyed in the
    // middle of the removal.
    m_tools.addTool(QStringLiteral("launchctl"), {{}, {}, 0, 200});
    const QString file = userAgent(QStringLiteral("late.plist"), QStringLiteral("late"));
    auto model = makeModel();
    ASSERT_TRUE(finishes(model->loadAgents()));
    const QFuture<void> removal = model->remove(listed(*model, QStringLiteral("late")));
    // From here on the removal has no model to report to. It must not touch the model, yet it has
    // to move the file and finish the future held by the test.
    model.reset();
    ASSERT_TRUE(finishes(removal));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(inTrash(QStringLiteral("late.plist")));
}
