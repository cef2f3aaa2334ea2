#include "Platform/Trash.h"

#include "fixtures/NativeTree.h"
#include "Platform/Directory.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <limits.h>
#include <sys/stat.h>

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

namespace {

// The record of a trashed item: its lines, and Path= decoded back to bytes.
struct Record {
    QByteArray path;
    QByteArray deletionDate;
    bool wellFormed = false;
};

// The content of a file named by bytes that may not decode.
std::optional<QByteArray> readNative(const QByteArray& nativePath)
{
    QFile file;
    std::FILE* handle = std::fopen(nativePath.constData(), "r");
    if (!handle || !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return std::nullopt;
    return file.readAll();
}

Record readRecord(const QByteArray& nativeRecordPath)
{
    const QList<QByteArray> lines = readNative(nativeRecordPath).value_or(QByteArray()).split('\n');
    Record record;
    record.wellFormed = lines.size() == 4 && lines[0] == "[Trash Info]" && lines[1].startsWith("Path=") &&
                        lines[2].startsWith("DeletionDate=") && lines[3].isEmpty();
    if (record.wellFormed) {
        record.path = QByteArray::fromPercentEncoding(lines[1].mid(5));
        record.deletionDate = lines[2].mid(13);
    }
    return record;
}

} // namespace

// Path= names exactly the place the item came from, whatever its name holds, so restoring it can never
// pick another, possibly existing, location.
TEST_F(TrashTest, TheRecordSaysExactlyWhereEachItemCameFrom)
{
    const QByteArray folder = QFile::encodeName(makeDir(QStringLiteral("from here")));
    const QByteArray names[] = {"line\nfeed",  "100%25 sure", "per%cent",
                                "caf\xc3\xa9", "bad\xff\xfe", "plain"};
    const Directory parent = Directory::open(folder);
    ASSERT_TRUE(parent);
    const QByteArray trash = QFile::encodeName(Paths::trashFolder());
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toPercentEncoding().toStdString());
        test::makeNativeFile(folder + '/' + name, name);
        const bool decodes = FileSystem::roundTrips(name);
        EXPECT_EQ(outcome(decodes ? Trash::moveToTrash(QFile::decodeName(folder + '/' + name))
                                  : Trash::moveToTrash(parent, name.constData(), folder + '/' + name)),
                  "");

        EXPECT_FALSE(parent.statusAt(name.constData()).has_value());
        EXPECT_EQ(readNative(trash + "/files/" + name), name);
        const Record record = readRecord(trash + "/info/" + name + ".trashinfo");
        ASSERT_TRUE(record.wellFormed);
        EXPECT_EQ(record.path, folder + '/' + name);
        EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(record.deletionDate), Qt::ISODate).isValid())
            << record.deletionDate.toStdString();
    }
}

// A move either happens or fails at once with a reason: a name with no room left for ".trashinfo" is
// stored shortened (its record still names it whole), and an info/ folder that cannot be written to moves
// nothing.
TEST_F(TrashTest, AMoveNeverSpins)
{
    const QString folder = makeDir(QStringLiteral("from"));
    const QByteArray trash = QFile::encodeName(Paths::trashFolder());
    KELVORA_RUN_UNPRIVILEGED(); // a read-only folder stops only an ordinary user
    ASSERT_TRUE(Trash::moveToTrash(writeFile(QStringLiteral("first"))).succeeded()); // makes the Trash

    // Two items of one 248-byte name, mostly two-byte characters: the second gets a shortened ".1".
    const QByteArray longName = QByteArray("x") + QByteArray(31, 'y') + QByteArray("\xc3\xa9").repeated(108);
    ASSERT_EQ(longName.size(), 248);
    for (int round = 0; round < 2; ++round) {
        const QByteArray native = QFile::encodeName(folder) + '/' + longName;
        test::makeNativeFile(native);
        EXPECT_EQ(outcome(Trash::moveToTrash(QFile::decodeName(native))), "");
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(native)));
    }
    const auto stored = Directory::open(trash + "/files").read();
    ASSERT_TRUE(stored.has_value());
    int longOnes = 0;
    for (const Directory::Entry entry : *stored) {
        if (entry.bytes() == "first")
            continue;
        ++longOnes;
        const QByteArray name = entry.bytes().toByteArray();
        EXPECT_LE(name.size() + 10, NAME_MAX);
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(name)), name) << "cut inside a character";
        const Record record = readRecord(trash + "/info/" + name + ".trashinfo");
        ASSERT_TRUE(record.wellFormed);
        EXPECT_EQ(record.path, QFile::encodeName(folder) + '/' + longName);
    }
    EXPECT_EQ(longOnes, 2);

    ASSERT_EQ(::chmod((trash + "/info").constData(), 0500), 0);
    const QString stays = writeFile(QStringLiteral("stays"));
    EXPECT_EQ(outcome(Trash::moveToTrash(stays)), "failed: Permission denied");
    EXPECT_TRUE(QFileInfo::exists(stays));
    ::chmod((trash + "/info").constData(), 0700);
}
