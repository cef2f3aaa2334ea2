/*
 * Lets a test that root would pass too easily run again as an ordinary user. The parent hands over
 * the test root, starts one filtered child through setpriv, prints its merged output and checks
 * how it ended. In the child the effective user is no longer root, so rerunUnprivileged returns
 * false there: the body runs and no further child is started.
 */
#include "support/Unprivileged.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::test {
namespace {

constexpr uid_t kNobody = 65534;

void chownTree(const std::string& root)
{
    std::error_code ec;
    ::lchown(root.c_str(), kNobody, kNobody);
    // lchown changes a symbolic link itself, so a fixture link pointing outside the root does not
    // pass the new owner on to its target.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), kNobody, kNobody);
}

} // namespace

bool isUnprivileged() { return ::geteuid() != 0; }

bool rerunUnprivileged()
{
    if (isUnprivileged())
        return false;

    const std::string root = testRoot().toStdString();
    // Must come before the start: the child reuses these folders and has to be able to write to
    // them.
    chownTree(root);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_TEST_ROOT_INHERITED"), testRoot());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(testRoot());
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                 QStringLiteral("--clear-groups"), testExecutable(),
                 QStringLiteral("--gtest_filter=") + currentTestName()});
    const bool started = child.waitForStarted(10000);
    child.waitForFinished(110000);
    const QByteArray output = child.readAll();
    std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);

    EXPECT_TRUE(started) << "setpriv could not be started";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the unprivileged run of this test failed (see its output above); "
                                      "the test executable must be executable by uid 65534";
    // A filter that matches no test also exits with 0, so the exit code alone would not prove that
    // the body ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the unprivileged run did not run this test";
    return true;
}

} // namespace kelvora::test
