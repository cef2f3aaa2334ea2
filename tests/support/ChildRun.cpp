/*
 * Starts the test executable again, filtered to the current test, and turns the way the process
 * ended into a ChildOutcome. The inherited root makes the child's main reuse the parent's folders
 * and leave their removal to the parent.
 */
#include "support/ChildRun.h"

#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace kelvora::test {

ChildOutcome runCurrentTestInChild(const QString& marker)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(marker, QStringLiteral("1"));
    env.insert(QStringLiteral("KELVORA_TEST_ROOT_INHERITED"), testRoot());
    child.setProcessEnvironment(env);
    child.start(testExecutable(), {QStringLiteral("--gtest_filter=") + currentTestName()});
    ChildOutcome outcome;
    if (!child.waitForStarted()) {
        ADD_FAILURE() << "the child did not start";
        return outcome;
    }
    outcome.finished = child.waitForFinished(60'000);
    if (!outcome.finished) {
        child.kill();
        // kill() only sends the signal; this second wait collects the ended process before the
        // QProcess is destroyed.
        child.waitForFinished();
        return outcome;
    }
    outcome.normalExit = child.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = child.exitCode();
    return outcome;
}

bool isChildRun(const QString& marker)
{
    return qEnvironmentVariableIsSet(marker.toUtf8().constData());
}

} // namespace kelvora::test
