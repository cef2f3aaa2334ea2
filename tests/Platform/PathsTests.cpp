/*
 * Points HOME, TMPDIR and XDG_DATA_HOME at folders made for the test and checks which folders
 * Paths derives from them. Within one test the variables change several times between calls, so
 * Paths has to follow the current environment and cannot keep its first answer. The temporary and
 * trash folders have separate expectations for macOS and for other platforms.
 */
#include "Platform/Paths.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;

namespace {

// Each test runs in a process of its own, so changing the environment here reaches no other test.
class PathsTest : public test::TempHome {};

TEST_F(PathsTest, HomeAndLibraryAreCleaned)
{
    const QString home = makeDir("someone");
    for (const QString& value : {home, home + "/", home + "//", home + "/./"}) {
        qputenv("HOME", QFile::encodeName(value));
        EXPECT_EQ(Paths::home(), home) << value.toStdString();
        EXPECT_EQ(Paths::library(), home + "/Library");
    }
}

TEST_F(PathsTest, TemporaryFolderIsOnlyAPrivateTmpdir)
{
    const QString own = makeDir("own-tmp");
    ::chmod(QFile::encodeName(own).constData(), 0700);
    // Mode 01777 lets every user create entries, as in /tmp, so this folder exists and is writable
    // and must still be refused.
    const QString shared = makeDir("shared-tmp");
    ::chmod(QFile::encodeName(shared).constData(), 01777);

    qputenv("TMPDIR", QFile::encodeName(own + "/"));
    EXPECT_EQ(Paths::temporaryFolder(), std::optional<QString>(own));
    qputenv("TMPDIR", QFile::encodeName(path("missing-tmp")));
#ifndef Q_OS_MACOS
    // Without a private TMPDIR, Linux has only the shared /tmp, which is nobody's own.
    EXPECT_EQ(Paths::temporaryFolder(), std::nullopt);
    qputenv("TMPDIR", QFile::encodeName(shared));
    EXPECT_EQ(Paths::temporaryFolder(), std::nullopt);
    qunsetenv("TMPDIR");
    EXPECT_EQ(Paths::temporaryFolder(), std::nullopt);
#else
    // Another folder or nothing at all is accepted here; only naming the missing one is wrong.
    EXPECT_NE(Paths::temporaryFolder(), std::optional<QString>(path("missing-tmp")));
#endif
}

TEST_F(PathsTest, TrashFolder)
{
#ifdef Q_OS_MACOS
    EXPECT_EQ(Paths::trashFolder(), home() + "/.Trash");
#else
    const QString data = makeDir("data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data + "/"));
    EXPECT_EQ(Paths::trashFolder(), data + "/Trash");
    // A relative path would depend on the working directory, so the default under the home folder
    // is expected instead.
    for (const char* unusable : {"", "relative/data"}) {
        qputenv("XDG_DATA_HOME", unusable);
        EXPECT_EQ(Paths::trashFolder(), home() + "/.local/share/Trash") << unusable;
    }
#endif
}

TEST_F(PathsTest, DownloadsLiesInTheHomeFolderAndIsCleaned)
{
    const QString downloads = Paths::downloads();
    EXPECT_TRUE(downloads.startsWith(home() + "/")) << downloads.toStdString();
    EXPECT_EQ(downloads, QDir::cleanPath(downloads));
}

} // namespace
