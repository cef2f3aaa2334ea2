/*
 * Checks which app bundle a running program belongs to, in two ways. One test starts real
 * processes from executables laid out under the temporary home and looks at the set of identifiers
 * reported while they live and after some are stopped. The other gives bare paths to the
 * single-path lookup and compares what the bundles' Info.plist files yield.
 */
#include "Platform/RunningApplications.h"

#include "fixtures/PlistFixtures.h"
#include "support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::PlistFormat;

class RunningApplicationsTest : public kelvora::test::TempHome {
protected:
    // Copies a long-running system program into the bundle's Contents/MacOS and starts it from there.
    void startFrom(QProcess& process, const QString& executable)
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(sleep.isEmpty());
        // makeDir takes a path relative to the home, so the file name is dropped and the home with
        // its slash cut off: with home /h, /h/bin/loose becomes /h/bin and then bin. The folder
        // must exist before the copy, since QFile::copy creates none.
        makeDir(executable.section(QLatin1Char('/'), 0, -2).mid(home().size() + 1));
        ASSERT_TRUE(QFile::copy(sleep, executable));
        // The process ends by itself after 60 seconds, so the listing has to happen within that
        // time.
        process.start(executable, {QStringLiteral("60")});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    }

    static void stop(QProcess& process)
    {
        process.kill();
        // kill() only sends the signal; waiting until the process is gone keeps a later listing
        // from still finding it.
        process.waitForFinished();
    }
};

TEST_F(RunningApplicationsTest, ListsRunningProcessesInsideAppBundles)
{
    test::makeAppBundle(path("Apps/Fake.app"), QStringLiteral("org.example.Fake"), PlistFormat::Binary);
    test::makeAppBundle(path("Apps/Outer.app"), QStringLiteral("org.example.Outer"));
    test::makeAppBundle(path("Apps/Outer.app/Contents/Frameworks/Inner.app"),
                        QStringLiteral("org.example.Inner"));
    test::makeAppBundle(path("Apps/Nameless.app"), std::nullopt);

    QProcess fake, secondFake, inner, nameless, loose;
    startFrom(fake, path("Apps/Fake.app/Contents/MacOS/Fake"));
    // A second process of the same bundle: both must be stopped before the identifier may leave
    // the set.
    startFrom(secondFake, path("Apps/Fake.app/Contents/MacOS/Helper"));
    startFrom(inner, path("Apps/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/Inner"));
    startFrom(nameless, path("Apps/Nameless.app/Contents/MacOS/Nameless"));
    startFrom(loose, path("bin/loose"));

    const QSet<QString> running = RunningApplications::bundleIdentifiers();
    EXPECT_TRUE(running.contains(QStringLiteral("org.example.Fake")));
    // A helper belongs to the innermost bundle that holds it.
    EXPECT_TRUE(running.contains(QStringLiteral("org.example.Inner")));
    EXPECT_FALSE(running.contains(QStringLiteral("org.example.Outer")));
    // The nameless bundle and the loose program have no identifier, and must not show up as an
    // empty one.
    EXPECT_FALSE(running.contains(QString()));

    stop(fake);
    stop(secondFake);
    // The other three processes still run here, so this also shows that each call looks afresh
    // instead of repeating the first result.
    EXPECT_FALSE(RunningApplications::bundleIdentifiers().contains(QStringLiteral("org.example.Fake")));
    for (QProcess* process : {&inner, &nameless, &loose})
        stop(*process);
}

TEST_F(RunningApplicationsTest, IdentifierOfAnExecutable)
{
    test::makeAppBundle(path("Good.app"), QStringLiteral("org.example.Good"));
    test::makeAppBundle(path("Nameless.app"), std::nullopt);
    // A readable list whose identifier is the number 7 must give no identifier, not the text "7".
    test::writeBytes(path("Number.app/Contents/Info.plist"),
                     test::xmlPlist("<dict><key>CFBundleIdentifier</key><integer>7</integer></dict>"));
    test::writeBytes(path("Garbage.app/Contents/Info.plist"), "not a property list");
    makeDir("Bare.app/Contents/MacOS");

    const std::pair<QString, std::optional<QString>> cases[] = {
        {path("Good.app/Contents/MacOS/Good"), QStringLiteral("org.example.Good")},
        {path("Good.app/Contents/Resources/bin/tool"), QStringLiteral("org.example.Good")},
        {path("Nameless.app/Contents/MacOS/x"), std::nullopt},
        {path("Number.app/Contents/MacOS/x"), std::nullopt},
        {path("Garbage.app/Contents/MacOS/x"), std::nullopt},
        {path("Bare.app/Contents/MacOS/x"), std::nullopt},
        {path("bin/tool"), std::nullopt},
        {QString(), std::nullopt},
    };
    // The comparison is between optionals, so an empty string in place of nullopt would fail too.
    for (const auto& [executable, identifier] : cases)
        EXPECT_EQ(RunningApplications::bundleIdentifierOfExecutable(executable), identifier)
            << executable.toStdString();
}
