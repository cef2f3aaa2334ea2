/*
 * Runs real child processes, made by FakeTools, and checks what ChildProcess reports about their
 * output, exit, time limit and failure to start. Most tests take a Form and go through runIn,
 * which gives the blocking call and the callback call one shape: a returned Result or a thrown
 * ProcessStartError. What the child itself received is read back afterwards through
 * FakeTools::invocations. Two tests stand apart from the forms: the output limit is tried with the
 * blocking call, and the destroyed context with the callback call, the one that takes a context.
 */
#include "Platform/ChildProcess.h"

#include "fixtures/FakeTools.h"
#include "support/TempHome.h"

#include <QException>
#include <QObject>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace kelvora {
namespace {

using test::FakeAnswer;
using test::FakeTools;

// The parameter of the TEST_P tests: their bodies run once for each value, so an expectation there
// has to hold for both ways of running a child.
enum class Form { BlockingOnPoolThread, Async };

// GoogleTest appends this text to the test name, so the names must differ from one another and
// hold nothing but letters, digits and underscores.
std::string formName(const ::testing::TestParamInfo<Form>& info)
{
    return info.param == Form::Async ? "Async" : "BlockingOnPoolThread";
}

// Runs the child in the chosen form and hands back what it gave; a start failure is rethrown here.
ChildProcess::Result runIn(Form form, const ChildProcess::Options& options)
{
    if (form == Form::BlockingOnPoolThread) {
        // A private pool thread: no event loop of its own runs there.
        QThreadPool pool;
        // The lambda takes its own copy of the options, so the pool thread does not read through
        // the caller's reference.
        QFuture<ChildProcess::Result> future =
            QtConcurrent::run(&pool, [options] { return ChildProcess::run(options); });
        // result() blocks until the task is done and rethrows here what the task threw on the pool
        // thread.
        try {
            return future.result();
        } catch (const QUnhandledException& wrapped) {
            // QtConcurrent wraps exceptions of other types; hand back the original.
            std::rethrow_exception(wrapped.exception());
        }
    }
    // The success callback fills the first of these and the failure callback the second, so both
    // being empty means that nothing has been reported yet.
    std::optional<ChildProcess::Result> result;
    std::optional<ProcessStartError> startError;
    bool calledOnThisThread = false;
    QThread* const self = QThread::currentThread();
    ChildProcess::start(
        options, nullptr,
        [&](ChildProcess::Result r) {
            calledOnThisThread = QThread::currentThread() == self;
            result = std::move(r);
        },
        [&](ProcessStartError e) {
            calledOnThisThread = QThread::currentThread() == self;
            startError = std::move(e);
        });
    EXPECT_FALSE(result || startError) << "callbacks come later, from the event loop";
    // qWaitFor processes this thread's events while it polls, which is what lets the callbacks
    // arrive. It returns as soon as one of them has run, and gives up after 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result || startError; }, 60000));
    EXPECT_TRUE(calledOnThisThread);
    // Thrown from here, a start failure looks the same as in the blocking form, so a test needs
    // one catch clause for both.
    if (startError)
        throw *startError;
    // The expectations above record a failure but do not leave the function, so an empty result
    // has to be stopped before it is dereferenced.
    if (!result)
        throw std::runtime_error("the child never reported back");
    return *result;
}

ChildProcess::Options optionsFor(const QString& program, QStringList arguments = {})
{
    ChildProcess::Options options;
    options.program = program;
    options.arguments = std::move(arguments);
    return options;
}

class ChildProcessTest : public ::testing::TestWithParam<Form> {};

TEST_P(ChildProcessTest, LargeInputAndBothOutputsAtOnceDoNotDeadlock)
{
    // Each stream is far beyond what a pipe holds. The tool prints all of standard output, then all of
    // standard error, and only then reads its input: any order of reading or writing other than "all at
    // once" stalls one side.
    FakeTools tools;
    FakeAnswer answer;
    // 3 << 20 is 3,145,728 bytes. Different letters on the two streams make a mix-up visible in
    // the comparison.
    answer.standardOutput = QByteArray(3 << 20, 'o');
    answer.standardError = QByteArray(3 << 20, 'e');
    const QString tool = tools.addTool("talker", answer, FakeTools::StandardInput::RecordAfterOutput);

    ChildProcess::Options options = optionsFor(tool);
    options.input = ChildProcess::Input::Bytes;
    // Counting up gives input whose content changes along the way, so a lost, repeated or swapped
    // chunk shows, which a run of one letter would hide. The loop stops at the first number that
    // brings the size to 3 MiB or more.
    for (int i = 0; options.standardInput.size() < (3 << 20); ++i)
        options.standardInput += QByteArray::number(i) + '\n';

    const ChildProcess::Result result = runIn(GetParam(), options);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, answer.standardOutput);
    EXPECT_EQ(result.standardError, answer.standardError);
    const auto calls = tools.invocations("talker");
    // An assertion, not an expectation, because calls[0] below needs an element to be there.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].standardInput, options.standardInput);
}

TEST_P(ChildProcessTest, ChildThatExitsWithoutReadingItsInputStillReportsItsExit)
{
    // The input pipe breaks under the writer; that must neither kill this program nor hide the exit.
    FakeTools tools;
    ChildProcess::Options options = optionsFor(tools.addScript("quitter", "echo 'bye' >&2; exit 4"));
    options.input = ChildProcess::Input::Bytes;
    // 4 MiB is more than a pipe takes in at once, so bytes are still waiting to be written when
    // the script exits.
    options.standardInput = QByteArray(4 << 20, 'i');

    const ChildProcess::Result result = runIn(GetParam(), options);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.standardError, "bye\n");
}

TEST_P(ChildProcessTest, ArgumentsReachTheProgramVerbatimWithoutAShell)
{
    FakeTools tools;
    const QString tool = tools.addTool("echoer", {}, FakeTools::StandardInput::Record);
    // A shell given these unquoted would split "two words", drop the empty string, expand $HOME
    // and the star, and take the semicolon and the bar as operators. Passed directly, the list
    // comes back equal, item by item.
    const QStringList arguments{"two words", "", "$HOME", "a;b|c", "'\"\\", "*", "line\nbreak", "-e"};
    ChildProcess::Options options = optionsFor(tool, arguments);
    options.workingDirectory = test::makeScratchDir("work dir");

    const ChildProcess::Result result = runIn(GetParam(), options);
    EXPECT_TRUE(result.succeeded());
    const auto calls = tools.invocations("echoer");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments, arguments);
    EXPECT_EQ(calls[0].workingDirectory, options.workingDirectory);
    EXPECT_EQ(calls[0].environment.value("HOME"), qEnvironmentVariable("HOME")) << "the environment is kept";
    EXPECT_TRUE(calls[0].standardInput.isEmpty()) << "closed input reads as end of file";
}

TEST_P(ChildProcessTest, ReportsExitStatusAndDeathBySignal)
{
    struct Case {
        const char* script;
        int exitCode;
        bool crashed;
    };
    // In the last row the shell sends SIGKILL to itself; that signal cannot be caught or ignored,
    // so the script cannot turn it into an ordinary exit.
    const Case cases[] = {
        {"exit 0", 0, false},
        {"exit 3", 3, false},
        {"exit 255", 255, false},
        {"kill -KILL $$", 0, true},
    };
    FakeTools tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const QString tool = tools.addScript("ender", c.script);
        const ChildProcess::Result result = runIn(GetParam(), optionsFor(tool));
        EXPECT_EQ(result.crashed, c.crashed);
        // The exit code is compared for ordinary exits alone; the 0 in the killed script's row
        // just fills the field.
        if (!c.crashed) {
            EXPECT_EQ(result.exitCode, c.exitCode);
        }
        EXPECT_FALSE(result.timedOut);
        // Both conditions count: the killed script has 0 in its row as well, yet it must not pass
        // as a success.
        EXPECT_EQ(result.succeeded(), c.exitCode == 0 && !c.crashed);
    }
}

TEST_P(ChildProcessTest, ProgramThatCannotStartIsAStartErrorWithThePlatformsText)
{
    FakeTools tools;
    // Holds a script's first line but is created without an execute bit, so the system refuses to
    // run it. The inner block closes the file before it is tried.
    const QString notExecutable = tools.folder() + "/plain";
    {
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    struct Case {
        QString program;
        QString workingDirectory;
    };
    // In the last row the program is fine and its working folder is missing; the error still has
    // to name the program.
    const Case cases[] = {
        {tools.folder() + "/missing", {}},
        {notExecutable, {}},
        {tools.folder(), {}}, // a folder
        {tools.addTool("fine"), tools.folder() + "/no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString() + " in " + c.workingDirectory.toStdString());
        ChildProcess::Options options = optionsFor(c.program);
        options.workingDirectory = c.workingDirectory;
        try {
            runIn(GetParam(), options);
            // Reached when runIn returns instead of throwing, which means that the child was
            // started after all.
            ADD_FAILURE() << "started";
        } catch (const ProcessStartError& error) {
            EXPECT_EQ(error.program(), c.program);
            EXPECT_FALSE(error.description().isEmpty());
        }
    }
    // Had the start fallen back to another folder when the requested one was missing, the tool
    // would have left a call here.
    EXPECT_TRUE(tools.invocations("fine").isEmpty());
}

TEST_P(ChildProcessTest, ChildPastItsTimeLimitIsKilledAndReportedAsTimedOut)
{
    struct Case {
        int delayMilliseconds;
        std::chrono::milliseconds limit;
        bool timedOut;
    };
    // The margins are wide so that a slow machine does not change the outcome: a two-minute delay
    // against a limit of 200 ms, then no delay against 60 seconds.
    const Case cases[] = {{120000, 200ms, true}, {0, 60s, false}};
    FakeTools tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delayMilliseconds);
        FakeAnswer answer;
        answer.delayMilliseconds = c.delayMilliseconds;
        answer.standardOutput = "answer";
        ChildProcess::Options options = optionsFor(tools.addTool("tool", answer));
        options.timeLimit = c.limit;

        const ChildProcess::Result result = runIn(GetParam(), options);
        EXPECT_EQ(result.timedOut, c.timedOut);
        EXPECT_EQ(result.succeeded(), !c.timedOut);
        EXPECT_EQ(result.standardOutput, c.timedOut ? QByteArray() : QByteArray("answer"));
    }
}

TEST_P(ChildProcessTest, DiscardedOutputIsDrainedButNotKept)
{
    FakeTools tools;
    FakeAnswer answer;
    // 1 MiB on each stream is beyond a pipe's usual capacity. If the discarded stream were left
    // unread, the child would block while writing and could not end with success.
    answer.standardOutput = QByteArray(1 << 20, 'o');
    answer.standardError = QByteArray(1 << 20, 'e');
    ChildProcess::Options options = optionsFor(tools.addTool("noisy", answer));
    options.standardError = ChildProcess::Output::Discard;

    const ChildProcess::Result result = runIn(GetParam(), options);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, answer.standardOutput);
    EXPECT_TRUE(result.standardError.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ChildProcessTest, ::testing::Values(Form::BlockingOnPoolThread, Form::Async),
                         formName);

// A tool that never stops printing is killed once it passes the limit, on either stream, and only the
// limit is kept; one that prints just the limit is left alone.
TEST(ChildProcessOutputLimit, AFloodingChildIsStoppedAtTheLimit)
{
    FakeTools tools;
    // With exec, yes takes the place of the shell, so the process that gets killed is the one
    // printing. The last row prints 65536 bytes, equal to the limit set below: reaching the limit
    // is allowed, passing it is not.
    const struct {
        const char* name;
        QByteArray script;
        bool exceeded;
    } cases[] = {
        {"output floods", "exec yes flood", true},
        {"errors flood", "exec yes flood >&2", true},
        {"exactly the limit", "head -c 65536 /dev/zero", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Options options = optionsFor(tools.addScript("printer", c.script));
        options.outputLimit = 65536;
        options.timeLimit = std::chrono::seconds(60);
        const ChildProcess::Result result = ChildProcess::run(options);
        EXPECT_EQ(result.outputLimitExceeded, c.exceeded);
        EXPECT_EQ(result.succeeded(), !c.exceeded);
        EXPECT_FALSE(result.timedOut);
        // The two sizes are added, so the limit is checked for both streams together.
        EXPECT_LE(result.standardOutput.size() + result.standardError.size(), options.outputLimit);
    }
}

TEST(ChildProcessAsyncTest, DestroyedContextKillsTheChildWithoutCallingBack)
{
    FakeTools tools;
    FakeAnswer slow;
    slow.delayMilliseconds = 120000;
    const QString hung = tools.addTool("hung", slow);
    const QString quick = tools.addTool("quick");

    // Set by either callback, so a late result and a late start error would both be noticed.
    bool called = false;
    auto context = std::make_unique<QObject>();
    ChildProcess::start(
        optionsFor(hung), context.get(), [&](ChildProcess::Result) { called = true; },
        [&](ProcessStartError) { called = true; });
    // Wait until the hung tool is really running, then drop its context.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.invocations("hung").isEmpty(); }, 60000));
    context.reset();

    // A later child that completes proves the event loop ran past anything the first could have queued.
    bool quickDone = false;
    // Both callbacks end the wait, because what matters here is that the event loop has delivered
    // something later than the kill.
    ChildProcess::start(
        optionsFor(quick), nullptr, [&](ChildProcess::Result) { quickDone = true; },
        [&](ProcessStartError) { quickDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return quickDone; }, 60000));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace kelvora
