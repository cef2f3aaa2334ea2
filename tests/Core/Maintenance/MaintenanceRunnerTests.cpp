/*
 * Runs maintenance tasks through fake script runners and checks the arguments they receive, the
 * result of the future and the use of threads. The path of the runner is passed to
 * MaintenanceRunner::run(), so no real system command is started. await() turns the returned
 * future into an Outcome, which the tests compare with the exit status and standard error that the
 * fake was told to produce. The last test covers the text form of the tasks.
 */
#include "Core/Maintenance/MaintenanceRunner.h"

#include "fixtures/FakeTools.h"

#include <QException>
#include <QFile>
#include <QFuture>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <sys/stat.h>

namespace kelvora {
namespace {

using test::FakeAnswer;
using test::FakeTools;

// How a run ended, as a caller of the future sees it.
struct Outcome {
    // Stays false when the future throws. After await() returns, exactly one of the three fields
    // is set.
    bool succeeded = false;
    std::optional<QString> runError;   // RunError's description
    std::optional<QString> startError; // ProcessStartError's description
};

Outcome await(QFuture<void> future)
{
    // Events are processed during the wait, so a run that reports its end through this thread's
    // event loop can finish. The limit is 60000 milliseconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 60000));
    Outcome outcome;
    try {
        // Rethrows the exception stored in the future, if there is one. An exception of a type not
        // caught below leaves this function and fails the test.
        future.waitForFinished();
        outcome.succeeded = true;
    } catch (const MaintenanceRunner::RunError& error) {
        outcome.runError = error.description();
    } catch (const ProcessStartError& error) {
        outcome.startError = error.description();
    }
    return outcome;
}

TEST(MaintenanceRunnerTest, HandsTheScriptRunnerExactlyTwoArguments)
{
    const struct {
        MaintenanceTask task;
        QString script;
    } cases[] = {
        {MaintenanceTask::freeRAM, R"(do shell script "/usr/sbin/purge" with administrator privileges)"},
        {MaintenanceTask::flushDNS,
         R"(do shell script "/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder" with administrator privileges)"},
        {MaintenanceTask::reindexSpotlight,
         R"(do shell script "/usr/bin/mdutil -E /" with administrator privileges)"},
    };
    FakeTools tools;
    const QString runner = tools.addTool("osascript");
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.task).toStdString());
        EXPECT_TRUE(await(MaintenanceRunner::run(c.task, runner)).succeeded);
        // The same fake serves the whole loop and its calls add up, so the current one is the
        // last.
        const auto calls = tools.invocations("osascript");
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.last().arguments, QStringList({"-e", c.script}));
    }
}

TEST(MaintenanceRunnerTest, MapsExitStatusAndStandardErrorToTheOutcome)
{
    // The runner has to read standard error while the process is still writing. If it waited for
    // the exit first, the process would block on the full pipe and neither side would go on.
    const QByteArray longMessage = QByteArray(1 << 20, 'x'); // far more than a pipe holds
    // Failure text is decoded as UTF-8 and trimmed at both ends. The é literals are split after
    // "\xa9" because the following "c" is a hex digit and would be taken into the escape.
    const struct {
        const char* name;
        // The second value is what goes to standard error and the third is the exit status. Bytes
        // that are not valid UTF-8, or that stop inside a character as "\xe2\x82" does, replace
        // the whole message with "Unknown error"; an empty message stays empty.
        FakeAnswer answer;
        std::optional<QString> failure; // none: success
    } cases[] = {
        {"success ignores standard error", {{}, "warning: ignored\n", 0}, std::nullopt},
        {"message is trimmed", {{}, "  \t message one \n\n", 1}, QString("message one")},
        {"nothing on standard error", {{}, {}, 1}, QString()},
        {"invalid UTF-8", {{}, "bad \xff\xfe bytes\n", 1}, QString("Unknown error")},
        {"truncated UTF-8", {{}, "cut \xe2\x82", 1}, QString("Unknown error")},
        {"non-ASCII UTF-8",
         {{},
          "\xc3\xa9"
          "chec\n",
          2},
         QString::fromUtf8("\xc3\xa9"
                           "chec")},
        {"huge message", {{}, longMessage + "\n", 1}, QString::fromLatin1(longMessage)},
        {"declined approval",
         {{}, "0:1: execution error: User canceled. (-128)\n", 1},
         QString("0:1: execution error: User canceled. (-128)")},
        {"ends later", {{}, "late\n", 5, 300}, QString("late")},
    };
    FakeTools tools;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is set up again under the same name for each row, so that it gives this row's
        // answer.
        const QString runner = tools.addTool("osascript", c.answer);
        const Outcome outcome = await(MaintenanceRunner::run(MaintenanceTask::freeRAM, runner));
        EXPECT_FALSE(outcome.startError);
        EXPECT_EQ(outcome.succeeded, !c.failure);
        EXPECT_EQ(outcome.runError, c.failure);
    }
}

TEST(MaintenanceRunnerTest, RunnerKilledBySignalIsAFailureWithItsMessage)
{
    FakeTools tools;
    // The shell kills itself, so there is no ordinary exit status to judge by. The run must still
    // fail, with the text written before the signal and without its newline.
    const QString runner = tools.addScript("osascript", "echo 'dying' >&2; kill -KILL $$");
    const Outcome outcome = await(MaintenanceRunner::run(MaintenanceTask::flushDNS, runner));
    EXPECT_EQ(outcome.runError, QString("dying"));
}

TEST(MaintenanceRunnerTest, MissingScriptRunnerFailsWithTheStartError)
{
    FakeTools tools;
    // No tool was added to this folder, so the path names nothing and the process cannot start.
    const Outcome outcome =
        await(MaintenanceRunner::run(MaintenanceTask::freeRAM, tools.folder() + "/osascript"));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.runError) << "the start error is not wrapped";
    ASSERT_TRUE(outcome.startError);
    EXPECT_FALSE(outcome.startError->isEmpty());
}

TEST(MaintenanceRunnerTest, RunsConcurrentlyWithoutHoldingAPoolThread)
{
    // The slow command waits on a FIFO until the test opens it, so no timing decides the order.
    FakeTools tools;
    // The message is written before the wait, and opening the FIFO for reading blocks the script
    // until a writer comes. The run is thus known to be unfinished until the test opens the gate.
    const QString slowRunner =
        tools.addScript("slow", "echo 'slow failure' >&2\nread -r line < \"$state/gate\"\nexit 1");
    const QByteArray gate = QFile::encodeName(tools.stateFolder("slow") + "/gate");
    // Must exist before the slow run starts; without it the redirection would fail and the script
    // would end without waiting.
    ASSERT_EQ(::mkfifo(gate.constData(), 0600), 0);
    const QString quickRunner = tools.addTool("quick");

    QFuture<void> first = MaintenanceRunner::run(MaintenanceTask::reindexSpotlight, slowRunner);
    QFuture<void> second = MaintenanceRunner::run(MaintenanceTask::freeRAM, quickRunner);
    EXPECT_FALSE(first.isFinished());
    // A run in progress must not occupy a thread of the global pool, where a blocked thread would
    // hold up other work.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    EXPECT_TRUE(await(second).succeeded);
    EXPECT_FALSE(first.isFinished()) << "the quick run does not wait for the slow one";
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    {
        // Opening for writing waits until the script has opened its end, so it does not matter how
        // far the script has come. Leaving the block closes the file, which flushes the line that
        // read is waiting for.
        QFile open(QFile::decodeName(gate));
        ASSERT_TRUE(open.open(QIODevice::WriteOnly));
        open.write("go\n");
    }
    EXPECT_EQ(await(first).runError, QString("slow failure"));
}

TEST(MaintenanceTaskTest, RawValuesRoundTripAndNothingElseParses)
{
    for (MaintenanceTask task : allMaintenanceTasks)
        EXPECT_EQ(maintenanceTaskFromRawValue(rawValue(task)), task);
    EXPECT_EQ(rawValue(allMaintenanceTasks.front()), "freeRAM");
    // Parsing neither trims nor ignores case: the trailing blank in "freeRAM " is enough to refuse
    // it.
    for (const char* other : {"", "freeram", "FreeRAM", "freeRAM ", "purge"})
        EXPECT_EQ(maintenanceTaskFromRawValue(other), std::nullopt) << other;
    EXPECT_EQ(maintenanceTaskFromRawValue("flushDNS"), MaintenanceTask::flushDNS);
    EXPECT_EQ(maintenanceTaskFromRawValue(u"reindexSpotlight"), MaintenanceTask::reindexSpotlight);
}

} // namespace
} // namespace kelvora
