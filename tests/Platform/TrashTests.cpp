#include "Platform/Trash.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Readable in failure messages: "" for success, else the error text.
std::string outcome(const Outcome& result)
{
    return result.succeeded() ? std::string() : "failed: " + result.reason().toStdString();
}

class TrashTest : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Qt's fault puts items under the working directory, so make that a folder the test can inspect.
        m_workingDir = test::makeScratchDir(QStringLiteral("cwd"));
        ASSERT_TRUE(QDir::setCurrent(m_workingDir));
    }

    bool strayFilesInWorkingDir() const
    {
        return QFileInfo::exists(m_workingDir + QStringLiteral("/files")) &&
               !QDir(m_workingDir + QStringLiteral("/files")).isEmpty();
    }

    QString m_workingDir;
};

} // namespace

TEST_F(TrashTest, MovesIntoThePathsTrashWhateverTheDataFolderLooksLike)
{
    struct Case {
        const char* name;
        QString dataHome; // empty: unset
        QString expectedTrash;
    };
    const Case cases[] = {
        {"data folder without Trash", test::testRoot() + QStringLiteral("/data"),
         test::testRoot() + QStringLiteral("/data/Trash")},
        {"data folder missing", test::testRoot() + QStringLiteral("/missing/data"),
         test::testRoot() + QStringLiteral("/missing/data/Trash")},
        {"unset, ~/.local/share missing", QString(), home() + QStringLiteral("/.local/share/Trash")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", QFile::encodeName(c.dataHome));
        ASSERT_EQ(Paths::trashFolder(), c.expectedTrash);

        const QString name = QStringLiteral("item%1").arg(index++);
        const QString file = writeFile(name, "content");
        EXPECT_EQ(outcome(Trash::moveToTrash(file)), "");
        EXPECT_FALSE(QFileInfo::exists(file));
        QFile moved(c.expectedTrash + QStringLiteral("/files/") + name);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll(), "content");
        EXPECT_TRUE(QFileInfo::exists(c.expectedTrash + QStringLiteral("/info/") + name +
                                      QStringLiteral(".trashinfo")));
        EXPECT_FALSE(strayFilesInWorkingDir());
    }
}

TEST_F(TrashTest, FoldersAndLinksMoveWholeAndLinkTargetsStay)
{
    writeFile(QStringLiteral("folder/inner/file"));
    const QString outsideFolder = test::makeScratchDir(QStringLiteral("outside"));
    QFile(outsideFolder + QStringLiteral("/kept")).open(QIODevice::WriteOnly);
    makeSymlink(QStringLiteral("linkToFolder"), outsideFolder);

    EXPECT_EQ(outcome(Trash::moveToTrash(path(QStringLiteral("folder")))), "");
    EXPECT_EQ(outcome(Trash::moveToTrash(path(QStringLiteral("linkToFolder")))), "");

    const QString files = Paths::trashFolder() + QStringLiteral("/files/");
    EXPECT_TRUE(QFileInfo::exists(files + QStringLiteral("folder/inner/file")));
    EXPECT_TRUE(QFileInfo(files + QStringLiteral("linkToFolder")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outsideFolder + QStringLiteral("/kept")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("linkToFolder"))));
}

// A link whose target is gone is still an item: it moves like any other, under a free name in the Trash.
TEST_F(TrashTest, ALinkToNothingMovesToo)
{
    for (int round = 0; round < 2; ++round) {
        const QString link =
            makeSymlink(QStringLiteral("dir with space/dangling"), path(QStringLiteral("gone")));
        EXPECT_EQ(outcome(Trash::moveToTrash(link)), "");
        EXPECT_FALSE(FileSystem::isSymbolicLink(link));
    }
    const QString trash = Paths::trashFolder();
    EXPECT_TRUE(FileSystem::isSymbolicLink(trash + QStringLiteral("/files/dangling")));
    EXPECT_TRUE(FileSystem::isSymbolicLink(trash + QStringLiteral("/files/dangling.1")));
    QFile record(trash + QStringLiteral("/info/dangling.1.trashinfo"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_EQ(lines[1],
              "Path=" + QFile::encodeName(home()).toPercentEncoding("/") + "/dir%20with%20space/dangling");
    EXPECT_TRUE(lines[2].startsWith("DeletionDate=")) << lines[2].toStdString();
    EXPECT_FALSE(strayFilesInWorkingDir());
}

TEST_F(TrashTest, FailuresCarryThePlatformsTextAndLeaveTheItem)
{
    EXPECT_EQ(outcome(Trash::moveToTrash(path(QStringLiteral("never-made")))),
              "failed: No such file or directory");

    // A Trash that cannot be made (its data folder would lie under a plain file) is a failure, not a
    // move into the working directory.
    const QString blocker = writeFile(QStringLiteral("blocker"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
    const QString file = writeFile(QStringLiteral("victim"), "data");
    EXPECT_EQ(outcome(Trash::moveToTrash(file)), "failed: Not a directory");
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_workingDir + QStringLiteral("/files")));
}
