#include "Core/Cleaning/Cleaner.h"

#include "fixtures/NativeTree.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kelvora;

namespace kelvora::Cleaner {
// Readable results in failure messages.
void PrintTo(const Result& result, std::ostream* out)
{
    *out << "{" << result.cleanedBytes << " bytes, " << result.cleanedCount << " items";
    for (const Failure& failure : result.failures)
        *out << ", failed " << failure.url.toStdString() << ": " << failure.message.toStdString();
    *out << "}";
}
} // namespace kelvora::Cleaner

namespace {

class CleanerTest : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        m_trash = Paths::trashFolder();
        ASSERT_TRUE(m_trash.startsWith(test::testRoot()));
    }

    // Writes a file anywhere inside the test root.
    static QString put(const QString& absolute, const QByteArray& content = "x")
    {
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << absolute.toStdString();
        file.write(content);
        return absolute;
    }

    static ScanItem item(const QString& url, qint64 size)
    {
        return ScanItem(url, std::nullopt, "Test", size, true);
    }

    static void setMode(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }

    QString trashed(const QString& name) const { return m_trash + QStringLiteral("/files/") + name; }
    static bool exists(const QString& path)
    {
        return FileSystem::exists(path, FileSystem::Links::DoNotFollow);
    }

    QString m_trash;
};

} // namespace

TEST_F(CleanerTest, EmptyListCleansNothing)
{
    EXPECT_EQ(Cleaner::clean({}, true), Cleaner::Result{});
    EXPECT_EQ(Cleaner::clean({}, false), Cleaner::Result{});
}

TEST_F(CleanerTest, OrdinaryItemsGoToTheTrashOrForGoodAndAFailureStopsNothing)
{
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        const QString missing = path(prefix + QStringLiteral("gone"));
        const QString file = writeFile(prefix + QStringLiteral("file"), "abc");
        const QString folder = makeDir(prefix + QStringLiteral("folder"));
        writeFile(prefix + QStringLiteral("folder/.hidden/deep"));

        const auto result = Cleaner::clean({item(missing, 5), item(file, 7), item(folder, 11)}, moveToTrash);

        EXPECT_EQ(result.cleanedCount, 2);
        EXPECT_EQ(result.cleanedBytes, 18); // the recorded sizes, not what is on disk
        ASSERT_EQ(result.failures.size(), 1);
        EXPECT_EQ(result.failures[0],
                  (Cleaner::Failure{missing, QStringLiteral("No such file or directory")}));
        EXPECT_FALSE(exists(file));
        EXPECT_FALSE(exists(folder));
        EXPECT_EQ(exists(trashed(prefix + QStringLiteral("file"))), moveToTrash);
        EXPECT_EQ(exists(trashed(prefix + QStringLiteral("folder/.hidden/deep"))), moveToTrash);
    }
}

TEST_F(CleanerTest, TheTrashItselfIsEmptiedForGoodAndKept)
{
    const QString outside = test::makeScratchDir(QStringLiteral("outside"));
    const QString kept = put(outside + QStringLiteral("/kept"));
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        put(trashed(QStringLiteral("old")));
        put(trashed(QStringLiteral("folder/.hidden")));
        put(m_trash + QStringLiteral("/.DS_Store"));
        makeSymlink(QStringLiteral("../data/Trash/linkToOutside"), outside);

        const auto result = Cleaner::clean({item(m_trash + QStringLiteral("/"), 42)}, moveToTrash);

        EXPECT_EQ(result, (Cleaner::Result{42, 1, {}}));
        EXPECT_TRUE(FileSystem::isDirectory(m_trash));
        EXPECT_EQ(FileSystem::listDirectory(m_trash, false), QStringList());
        EXPECT_TRUE(exists(kept));
    }
}

// A name whose bytes do not decode is still removed exactly, so an emptied Trash is really empty.
TEST_F(CleanerTest, EmptyingTheTrashRemovesChildrenWhoseNamesDoNotDecode)
{
    // A direct child, as every trashed item is on macOS.
    const QByteArray odd = QFile::encodeName(m_trash + QStringLiteral("/")) + QByteArray("bad\xff\xfename");
    QDir().mkpath(m_trash);
    QFile file;
    ASSERT_TRUE(
        file.open(std::fopen(odd.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.close();
    struct stat st {};
    ASSERT_EQ(::lstat(odd.constData(), &st), 0);

    EXPECT_EQ(Cleaner::clean({item(m_trash, 7)}, false), (Cleaner::Result{7, 1, {}}));
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_TRUE(FileSystem::isDirectory(m_trash));
}

// Nothing is reported cleaned while its content may stay: a Trash or temporary folder that is missing, a
// link, or unreadable is a failure, and a link's target is left alone.
TEST_F(CleanerTest, ATrashOrTemporaryFolderThatCannotBeListedIsAFailure)
{
    const auto temporary = Paths::temporaryFolder();
    ASSERT_TRUE(temporary.has_value() && temporary->startsWith(test::testRoot()));
    const QString elsewhere = test::makeScratchDir(QStringLiteral("elsewhere"));
    const QString kept = put(elsewhere + QStringLiteral("/kept"));
    KELVORA_RUN_UNPRIVILEGED(); // an unreadable folder stops only an ordinary user
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, QStringLiteral("No such file or directory")},
        {"a link", [&](const QString& folder) { ASSERT_TRUE(QFile::link(elsewhere, folder)); },
         QStringLiteral("Not a directory")},
        {"unreadable",
         [&](const QString& folder) {
             put(folder + QStringLiteral("/inside"));
             setMode(folder, 0);
         },
         QStringLiteral("Permission denied")},
    };
    for (const QString& folder : {m_trash, *temporary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(folder.toStdString() + ": " + c.name);
            if (exists(folder)) {
                ::chmod(QFile::encodeName(folder).constData(), 0700);
                ASSERT_TRUE(QFile::remove(folder) || QDir(folder).removeRecursively());
            }
            c.make(folder);
            for (const bool moveToTrash : {true, false}) {
                const auto result = Cleaner::clean({item(folder, 9)}, moveToTrash);
                EXPECT_EQ(result, (Cleaner::Result{0, 0, {{folder, c.reason}}}));
            }
            EXPECT_TRUE(exists(kept));
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST_F(CleanerTest, ItemsInsideTheTrashAreDeletedForGoodButLookalikeSiblingsAreOrdinary)
{
    const QString inside = put(trashed(QStringLiteral("inside")));
    const QString sibling = put(m_trash + QStringLiteral("2/sibling"));

    const auto result = Cleaner::clean({item(inside, 1), item(m_trash + QStringLiteral("2"), 2)}, true);

    EXPECT_EQ(result, (Cleaner::Result{3, 2, {}}));
    EXPECT_FALSE(exists(inside));
    EXPECT_EQ(FileSystem::listDirectory(m_trash + QStringLiteral("/files"), false),
              QStringList{trashed(QStringLiteral("Trash2"))});
    EXPECT_TRUE(exists(trashed(QStringLiteral("Trash2/sibling"))));
}

TEST_F(CleanerTest, LinksAreRemovedThemselvesAndTheirTargetsStay)
{
    const QString outside = test::makeScratchDir(QStringLiteral("outside"));
    const QString target = put(outside + QStringLiteral("/target"));
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        const QString linkedItem = makeSymlink(prefix + QStringLiteral("link"), outside);
        const QString folder = makeDir(prefix + QStringLiteral("folder"));
        makeSymlink(prefix + QStringLiteral("folder/inner"), outside);
        const QString dangling =
            makeSymlink(prefix + QStringLiteral("dangling"), path(QStringLiteral("nowhere")));

        const auto result =
            Cleaner::clean({item(linkedItem, 1), item(folder, 2), item(dangling, 4)}, moveToTrash);

        EXPECT_EQ(result, (Cleaner::Result{7, 3, {}}));
        for (const QString& gone : {linkedItem, folder, dangling})
            EXPECT_FALSE(exists(gone)) << gone.toStdString();
        EXPECT_TRUE(exists(target));
        for (const char* name : {"link", "folder/inner", "dangling"})
            EXPECT_EQ(FileSystem::isSymbolicLink(trashed(prefix + QLatin1String(name))), moveToTrash) << name;
    }
}

TEST_F(CleanerTest, TheTemporaryFolderIsEmptiedChildByChildAndKept)
{
    const auto temporary = Paths::temporaryFolder();
    ASSERT_TRUE(temporary.has_value());
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        put(*temporary + QStringLiteral("/") + prefix + QStringLiteral("file"));
        put(*temporary + QStringLiteral("/.") + prefix + QStringLiteral("hidden"));
        put(*temporary + QStringLiteral("/") + prefix + QStringLiteral("folder/inner"));

        const auto result = Cleaner::clean({item(*temporary, 30)}, moveToTrash);

        EXPECT_EQ(result, (Cleaner::Result{30, 1, {}}));
        EXPECT_TRUE(FileSystem::isDirectory(*temporary));
        EXPECT_EQ(FileSystem::listDirectory(*temporary, false), QStringList());
        EXPECT_EQ(exists(trashed(prefix + QStringLiteral("folder/inner"))), moveToTrash);
        EXPECT_EQ(exists(trashed(QStringLiteral(".") + prefix + QStringLiteral("hidden"))), moveToTrash);
    }
}

// A child that cannot be removed fails the whole folder item: those removed before it stay removed, the rest
// stay, the size is not counted. Holds for the Trash and for the temporary folder.
TEST_F(CleanerTest, AChildThatCannotBeRemovedFailsTheFolderItem)
{
    const auto temporary = Paths::temporaryFolder();
    ASSERT_TRUE(temporary.has_value());
    const QString folders[] = {m_trash, *temporary};
    for (const QString& folder : folders) {
        for (const char* name : {"a", "b", "locked/inner", "c", "d"})
            put(folder + QStringLiteral("/") + QLatin1String(name));
    }
    KELVORA_RUN_UNPRIVILEGED();
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        setMode(folder + QStringLiteral("/locked"), 0555);
        const QStringList order = *FileSystem::listDirectory(folder, false);
        const qsizetype lockedAt = order.indexOf(folder + QStringLiteral("/locked"));

        const auto result = Cleaner::clean({item(folder, 10)}, false);

        EXPECT_EQ(result, (Cleaner::Result{0, 0, {{folder, QStringLiteral("Permission denied")}}}));
        for (qsizetype i = 0; i < order.size(); ++i)
            EXPECT_EQ(exists(order[i]), i >= lockedAt) << order[i].toStdString();
        setMode(folder + QStringLiteral("/locked"), 0755);
    }
}

// A folder deeper than any stack or descriptor budget is still removed whole, on the stack of a thread of
// the size macOS gives secondary threads and with its default limit of open files.
TEST_F(CleanerTest, ADeepTreeIsDeletedOnASmallStackWithFewDescriptors)
{
    const QString root = makeDir(QStringLiteral("deep"));
    ASSERT_EQ(test::makeDeepTree(QFile::encodeName(root), 5000, "d"), 5000);
    const rlimit limit{256, 256};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    struct Work {
        QString root;
        Cleaner::Result result;
    } work{root, {}};
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* w = static_cast<Work*>(argument);
                      w->result = Cleaner::clean({item(w->root, 3)}, false);
                      return nullptr;
                  },
                  &work),
              0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);

    EXPECT_EQ(work.result, (Cleaner::Result{3, 1, {}}));
    EXPECT_FALSE(exists(root));
}
