/*
 * Runs the cleaner on real files in a test home and compares its result, and what is left on disk,
 * with what each case expects. Most tests go through both modes, moving to the Trash and deleting
 * for good, with the same items. The Trash and the temporary folder are special: they are emptied
 * and kept, while other items go as a whole. Links, mount points, unreadable folders, undecodable
 * names and very deep paths check that nothing outside the given item is touched and that a
 * failure is reported with its reason.
 */
#include "Core/Cleaning/Cleaner.h"

#include "fixtures/NativeTree.h"
#include "Platform/Directory.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>

#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/mount.h>
#endif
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

// Gives every cleaner test a home of its own, with short helpers to build items and to look for
// them afterwards, both at their place and in the Trash.
class CleanerTest : public test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        m_trash = Paths::trashFolder();
        // The cleaner really deletes, so a Trash outside the test root must stop the test: a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_trash.startsWith(test::testRoot()));
    }

    // Writes a file anywhere inside the test root.
    static QString put(const QString& absolute, const QByteArray& content = "x")
    {
        // Missing parent folders are made first, so a test can name a deep path in one call.
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << absolute.toStdString();
        file.write(content);
        return absolute;
    }

    // The size is just a recorded number, unrelated to the file. Distinct sizes let the sum tell
    // which items were counted.
    static ScanItem item(const QString& url, qint64 size)
    {
        return ScanItem(url, std::nullopt, "Test", size, true);
    }

    static void setMode(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }

    // Trashed items lie in the "files" folder of the Trash, so the name is relative to that
    // folder, not to the Trash itself.
    QString trashed(const QString& name) const { return m_trash + QStringLiteral("/files/") + name; }
    // Links are not followed, so a dangling link still counts as present and a removed link as
    // gone, whatever its target does.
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
        // Both rounds share one Trash. The prefix keeps the first round's trashed items from being
        // taken for the second round's, where the same check expects nothing.
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        const QString missing = path(prefix + QStringLiteral("gone"));
        const QString file = writeFile(prefix + QStringLiteral("file"), "abc");
        const QString folder = makeDir(prefix + QStringLiteral("folder"));
        writeFile(prefix + QStringLiteral("folder/.hidden/deep"));

        // The missing item comes first, so the two after it show that a failure does not end the
        // run. The sum is 7 + 11 = 18: the 5 of the missing item is left out.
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
        // Built anew each round, since the round before emptied the Trash: a file, a hidden file
        // in a folder, a file beside "files", and a link leading out.
        put(trashed(QStringLiteral("old")));
        put(trashed(QStringLiteral("folder/.hidden")));
        put(m_trash + QStringLiteral("/.DS_Store"));
        // The path is relative to the test home and climbs out of it into the Trash folder.
        // Emptying must remove this link without reaching `outside`.
        makeSymlink(QStringLiteral("../data/Trash/linkToOutside"), outside);

        // The trailing slash must not hide that this is the Trash itself; taken for an ordinary
        // item, the folder would be removed instead of emptied.
        const auto result = Cleaner::clean({item(m_trash + QStringLiteral("/"), 42)}, moveToTrash);

        // The Trash counts as one item with its recorded size, however many children were removed.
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
    // Opened through its raw bytes, because a QString cannot be relied on to carry this name to
    // the disk unchanged.
    ASSERT_TRUE(
        file.open(std::fopen(odd.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.close();
    struct stat st {};
    // Shows that the file exists under exactly these bytes. Without this, the check after the
    // clean could pass for a file that was never there.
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
    // The temporary folder is about to be removed and rebuilt, so it must lie inside the test
    // root.
    ASSERT_TRUE(temporary.has_value() && temporary->startsWith(test::testRoot()));
    const QString elsewhere = test::makeScratchDir(QStringLiteral("elsewhere"));
    const QString kept = put(elsewhere + QStringLiteral("/kept"));
    KELVORA_RUN_UNPRIVILEGED(); // an unreadable folder stops only an ordinary user
    // `make` puts the folder into the state under test. An empty `reason` stands for the link
    // message, which names the folder and so is put together in the loop.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, QStringLiteral("No such file or directory")},
        {"a link", [&](const QString& folder) { ASSERT_TRUE(QFile::link(elsewhere, folder)); }, {}},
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
            // Clears what the previous case left. The mode is opened up first, as a folder without
            // permissions could not be listed for its removal.
            if (exists(folder)) {
                ::chmod(QFile::encodeName(folder).constData(), 0700);
                // The first call takes away a link without touching its target; it fails on a
                // folder, which the recursive removal then handles.
                ASSERT_TRUE(QFile::remove(folder) || QDir(folder).removeRecursively());
            }
            c.make(folder);
            const QString reason =
                c.reason.isEmpty() ? folder + QStringLiteral(" is a symbolic link now; it was not followed.")
                                   : c.reason;
            // A failure changes nothing on disk, so the second mode meets the same state as the
            // first.
            for (const bool moveToTrash : {true, false}) {
                const auto result = Cleaner::clean({item(folder, 9)}, moveToTrash);
                EXPECT_EQ(result, (Cleaner::Result{0, 0, {{folder, reason}}}));
            }
            EXPECT_TRUE(exists(kept));
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST_F(CleanerTest, ItemsInsideTheTrashAreDeletedForGoodButLookalikeSiblingsAreOrdinary)
{
    const QString inside = put(trashed(QStringLiteral("inside")));
    // This folder's path begins with the text of the Trash's path. A plain prefix comparison would
    // take it for something inside the Trash and delete it for good.
    const QString sibling = put(m_trash + QStringLiteral("2/sibling"));

    // Even with moving asked for, the first item has to be deleted, since it is in the Trash
    // already. The second is moved there, and both count: 1 + 2 = 3.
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
        // A link met while a folder is being deleted must be removed as a link; descending into it
        // would delete the target's content.
        makeSymlink(prefix + QStringLiteral("folder/inner"), outside);
        // The target of this link does not exist. A check that followed the link would report the
        // item as missing instead of removing it.
        const QString dangling =
            makeSymlink(prefix + QStringLiteral("dangling"), path(QStringLiteral("nowhere")));

        const auto result =
            Cleaner::clean({item(linkedItem, 1), item(folder, 2), item(dangling, 4)}, moveToTrash);

        // The sizes 1, 2 and 4 add up differently for every subset, so 7 means that each of the
        // three was counted.
        EXPECT_EQ(result, (Cleaner::Result{7, 3, {}}));
        for (const QString& gone : {linkedItem, folder, dangling})
            EXPECT_FALSE(exists(gone)) << gone.toStdString();
        EXPECT_TRUE(exists(target));
        // In the Trash each must still be a link: had the target been moved or copied in its
        // place, this would be false.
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
        const QByteArray undecodable = prefix.toLatin1() + "bad\xff";
        // Made from bytes, since the last one does not decode; a clean that went through decoded
        // text would look for some other name.
        test::makeNativeFile(QFile::encodeName(*temporary) + '/' + undecodable);

        const auto result = Cleaner::clean({item(*temporary, 30)}, moveToTrash);

        // As with the Trash, the folder is one item: its children do not add to the count.
        EXPECT_EQ(result, (Cleaner::Result{30, 1, {}}));
        // Read as raw entries, so a child with an undecodable name that was left behind would show
        // up here too.
        const auto left = Directory::open(QFile::encodeName(*temporary)).read();
        ASSERT_TRUE(left.has_value());
        EXPECT_TRUE(left->isEmpty()) << (*left)[0].name;
        // The name is compared byte for byte, so a move that changed the undecodable byte would
        // fail. The prefix differs between rounds, which keeps the first round's file from
        // matching in the second.
        const auto inTrash = Directory::open(QFile::encodeName(m_trash + QStringLiteral("/files"))).read();
        EXPECT_EQ(inTrash && std::any_of(inTrash->begin(), inTrash->end(),
                                         [&](const Directory::Entry& e) { return e.bytes() == undecodable; }),
                  moveToTrash);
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
        // Plain files surround a folder with something in it, so that there can be children both
        // before and after the one that fails.
        for (const char* name : {"a", "b", "locked/inner", "c", "d"})
            put(folder + QStringLiteral("/") + QLatin1String(name));
    }
    KELVORA_RUN_UNPRIVILEGED();
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        // Without write permission the folder can be listed and entered, but its child cannot be
        // removed, and so neither can the folder.
        setMode(folder + QStringLiteral("/locked"), 0555);
        // The order is that of the file system, so it is read before the clean and used to split
        // the children. If it were c, a, locked, b, d, then c and a would be gone and the other
        // three still there.
        const QStringList order = *FileSystem::listDirectory(folder, false);
        const qsizetype lockedAt = order.indexOf(folder + QStringLiteral("/locked"));

        const auto result = Cleaner::clean({item(folder, 10)}, false);

        EXPECT_EQ(result, (Cleaner::Result{0, 0, {{folder, QStringLiteral("Permission denied")}}}));
        for (qsizetype i = 0; i < order.size(); ++i)
            EXPECT_EQ(exists(order[i]), i >= lockedAt) << order[i].toStdString();
        // Makes the folder writable again, so the test's files can be cleared away.
        setMode(folder + QStringLiteral("/locked"), 0755);
    }
}

// A folder deeper than any stack or descriptor budget is still removed whole, on the stack of a thread of
// the size macOS gives secondary threads and with its default limit of open files.
TEST_F(CleanerTest, ADeepTreeIsDeletedOnASmallStackWithFewDescriptors)
{
    const QString root = makeDir(QStringLiteral("deep"));
    // With 5000 levels, one open descriptor per level would run out near the 256th, and a 512 KiB
    // stack would leave about 104 bytes per level for recursion. The clean must therefore need
    // neither in proportion to the depth.
    ASSERT_EQ(test::makeDeepTree(QFile::encodeName(root), 5000, "d"), 5000);
    const rlimit limit{256, 256};
    // The limit holds for the whole process, so the tree is built before it is lowered.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    // Carries the path into the thread and the result out. It lives on this stack, so the join
    // must come before the result is read and before the test returns.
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

// Between the scan and the clean a folder on the way to an item is replaced by a link to a look-alike
// tree elsewhere: the clean stops at the link and what lies at its target stays.
TEST_F(CleanerTest, AFolderOnTheWaySwappedForALinkIsNeverFollowed)
{
    const auto temporary = Paths::temporaryFolder();
    ASSERT_TRUE(temporary.has_value());
    struct Case {
        const char* name;
        QString root;    // a folder the scan starts at
        QString item;    // below the root
        QString swapped; // below the root: the folder replaced by a link
    };
    const Case cases[] = {
        {"a cache folder", home(), QStringLiteral("Library/Caches/com.app"),
         QStringLiteral("Library/Caches")},
        {"the library", home(), QStringLiteral("Library/Caches/com.app"), QStringLiteral("Library")},
        {"inside the Trash", m_trash, QStringLiteral("files/old/inner"), QStringLiteral("files/old")},
        {"the temporary folder", *temporary, QStringLiteral("sub/item"), QStringLiteral("sub")},
    };
    // Numbers the link targets, so each of the eight runs gets a folder of its own: elsewhere0 to
    // elsewhere7.
    int round = 0;
    for (const Case& c : cases) {
        for (const bool moveToTrash : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (moveToTrash ? ", to Trash" : ", for good"));
            const QString elsewhere = test::makeScratchDir(QStringLiteral("elsewhere%1").arg(round++));
            const QString real = c.root + QLatin1Char('/') + c.swapped;
            put(c.root + QLatin1Char('/') + c.item + QStringLiteral("/file"));
            // Cuts the swapped part off the item, so the same path leads to this file once the
            // link is in place. For "Library/Caches/com.app" with "Library" swapped,
            // "/Caches/com.app" remains and the file is elsewhere/Caches/com.app/file.
            const QString lookalike = put(elsewhere + c.item.mid(c.swapped.size()) + QStringLiteral("/file"));
            // The real folder steps aside and the link takes its name. The item's path still reads
            // the same but now leads to the look-alike.
            ASSERT_TRUE(QDir().rename(real, real + QStringLiteral(".moved")));
            ASSERT_TRUE(QFile::link(elsewhere, real));

            const auto result = Cleaner::clean({item(c.root + QLatin1Char('/') + c.item, 5)}, moveToTrash);

            // The failure carries the item's path as given, while its reason names the link that
            // stopped the clean, which lies further up.
            EXPECT_EQ(result,
                      (Cleaner::Result{
                          0,
                          0,
                          {{c.root + QLatin1Char('/') + c.item,
                            real + QStringLiteral(" is a symbolic link now; it was not followed.")}}}));
            EXPECT_TRUE(exists(lookalike));
            // The link goes first, then the folder set aside, so that the next round can build the
            // same paths again.
            ASSERT_TRUE(QFile::remove(real));
            ASSERT_TRUE(QDir(real + QStringLiteral(".moved")).removeRecursively());
        }
    }
}

// The clean acts on the path exactly as given: ".." is resolved where the item really is, not by
// cutting text, so a link before it is refused rather than naming a neighbour of the link.
TEST_F(CleanerTest, ActsOnThePathAsGivenNotOnItsTidiedText)
{
    const QString elsewhere = test::makeScratchDir(QStringLiteral("elsewhere"));
    const QString outsideVictim = put(elsewhere + QStringLiteral("/victim"));
    put(elsewhere + QStringLiteral("/deep/x"));
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        const QString homeVictim = writeFile(prefix + QStringLiteral("a/victim"));
        makeSymlink(prefix + QStringLiteral("a/link"), elsewhere + QStringLiteral("/deep"));
        const QString plain = writeFile(prefix + QStringLiteral("a/file"));
        makeDir(prefix + QStringLiteral("a/b"));
        // Shortened as text this is a/victim in the home; followed on disk it is the victim beside
        // "deep", where the link leads. Both files exist, so either mistake would show as a loss.
        const QString throughLink = path(prefix + QStringLiteral("a/link/../victim"));
        // Here "b" is a real folder, so "..", the doubled slash and "." lead to a/file, which must
        // be cleaned like any other item.
        const QString dotted = path(prefix + QStringLiteral("a/b/..//./file"));

        const auto result = Cleaner::clean({item(throughLink, 1), item(dotted, 2)}, moveToTrash);

        EXPECT_EQ(result,
                  (Cleaner::Result{2,
                                   1,
                                   {{throughLink, path(prefix + QStringLiteral("a/link")) +
                                                      QStringLiteral(" is a symbolic link now; it was "
                                                                     "not followed.")}}}));
        EXPECT_TRUE(exists(homeVictim));
        EXPECT_TRUE(exists(outsideVictim));
        EXPECT_FALSE(exists(plain));
        EXPECT_EQ(exists(trashed(QStringLiteral("file"))), moveToTrash);
        // The trashed name has no prefix, as the item is called "file" in both rounds. Left there,
        // it would break the second round's check that nothing reached the Trash.
        if (moveToTrash) {
            ASSERT_TRUE(QFile::remove(trashed(QStringLiteral("file"))));
        }
    }
}

// Findings deeper than the system's path limit are cleaned like any other.
TEST_F(CleanerTest, FindingsBeyondThePathLimitAreCleaned)
{
    const QByteArray component(100, 'p');
    for (const bool moveToTrash : {false, true}) { // for good first: the Trash is empty until then
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        const QString root = makeDir(moveToTrash ? QStringLiteral("t-deep") : QStringLiteral("d-deep"));
        ASSERT_EQ(test::makeDeepTree(QFile::encodeName(root), 50, component), 50);
        QString folder = root;
        // Each level adds a slash and 100 characters, so 45 levels give 4545 on top of the root,
        // beyond the 4096 that Linux allows in one path.
        for (int level = 0; level < 45; ++level)
            folder += QLatin1Char('/') + QLatin1String(component);
        ASSERT_GT(QFile::encodeName(folder).size(), PATH_MAX);
        // The path passes through `folder` before it climbs, so this item must be cleaned while
        // `folder` still exists; hence it comes first in the list.
        const QString file = folder + QStringLiteral("/../a"); // a file of the level above

        const auto result = Cleaner::clean({item(file, 1), item(folder, 2)}, moveToTrash);

        EXPECT_EQ(result, (Cleaner::Result{3, 2, {}}));
        const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        // A path this long cannot be handed to the system in one piece, so the level is read
        // through Directory.
        const auto left = Directory::open(QFile::encodeName(parent)).read();
        ASSERT_TRUE(left.has_value());
        QList<QByteArray> names;
        for (const Directory::Entry entry : *left)
            names.append(entry.bytes().toByteArray());
        std::sort(names.begin(), names.end());
        // Of this level's entries, "a" and the next folder down are gone; its other files must be
        // untouched.
        EXPECT_EQ(names, (QList<QByteArray>{"b", "c", "f", "m", "x", "y", "z"}));
        EXPECT_EQ(exists(trashed(QStringLiteral("a"))), moveToTrash);
        // The folder was moved as a whole, so its own "a" lies below it in the Trash.
        EXPECT_EQ(exists(trashed(QLatin1String(component) + QStringLiteral("/a"))), moveToTrash);
    }
}

#ifdef __linux__
namespace {

// A small tmpfs mounted at `folder` (inside the test's own root) while the object lives.
class ScratchMount final {
public:
    // The outcome is kept rather than asserted, so the caller can skip the test where mounting is
    // not permitted.
    explicit ScratchMount(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("kelvora-test", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=1m,mode=0755") == 0;
        // Saved at once, before another call can overwrite it. It means something only when the
        // mount failed.
        m_error = errno;
    }
    // Detaches the mount even if something still uses it. As a local of the test body, the object
    // goes before the fixture tears down, so the files are then cleared without a mount in their
    // way.
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    std::string error() const { return std::strerror(m_error); }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

} // namespace
#endif

// Nothing is deleted on, or written to, another file system: a folder whose device differs from its
// parent's is a mount point, not entered; what lies on another file system is not moved to the Trash (and
// no Trash is made there); a link to such a folder goes to the home Trash as itself.
TEST_F(CleanerTest, CleaningNeverCrossesIntoAnotherFileSystem)
{
#ifndef __linux__
    GTEST_SKIP() << "mounts a tmpfs: Linux, as root";
#else
    const auto temporary = Paths::temporaryFolder();
    ASSERT_TRUE(temporary.has_value() && temporary->startsWith(test::testRoot()));
    const QString mountPoint = *temporary + QStringLiteral("/mnt");
    const ScratchMount mount(mountPoint);
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and leave to mount a tmpfs: " << mount.error();
    // A failure here is an error, not a reason to skip: the first mount has just shown that
    // mounting is permitted.
    const ScratchMount inner(path(QStringLiteral("folder/mnt")));
    ASSERT_TRUE(inner.mounted()) << inner.error();
    const QString kept = put(mountPoint + QStringLiteral("/kept"));
    const QString keptInner = put(path(QStringLiteral("folder/mnt/kept")));
    const QString link = makeSymlink(QStringLiteral("link-to-other"), mountPoint);
    // True for exactly one entry named "kept". Counting the entries also catches something added
    // there, such as a new Trash folder.
    const auto onlyKept = [](const QString& folder) {
        const auto names = Directory::open(QFile::encodeName(folder)).read();
        return names && names->size() == 1 && (*names)[0].bytes() == "kept";
    };
    const QString otherFileSystem =
        QStringLiteral("It lies on another file system than the Trash, so it was left where it is.");
    // The message for a deletion that met a mount point. The move to the Trash words its ending
    // differently, so that case spells its text out.
    const auto mountedAt = [](const QString& where) {
        return QStringLiteral("Another file system is mounted at %1; it was not entered.").arg(where);
    };

    struct Case {
        const char* name;
        QString item;
        bool moveToTrash;
        QString reason; // empty: cleaned
    };
    const Case cases[] = {
        {"a file on it, to the Trash", kept, true, otherFileSystem},
        {"a link to it, to the Trash", link, true, {}},
        {"its mount point, for good", mountPoint, false, mountedAt(mountPoint)},
        {"a folder holding one, for good", path(QStringLiteral("folder")), false,
         mountedAt(path(QStringLiteral("folder/mnt")))},
        {"the temporary folder holding one, to the Trash", *temporary, true,
         QStringLiteral("Another file system is mounted at %1; it was left where it is.").arg(mountPoint)},
        {"the temporary folder holding one, for good", *temporary, false, mountedAt(mountPoint)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Cleaner::clean({item(c.item, 4)}, c.moveToTrash);
        // An empty reason expects the item counted with its 4 bytes; otherwise nothing is counted,
        // and the one failure names the item as given, even if the mount lies deeper.
        const Cleaner::Result expected =
            c.reason.isEmpty() ? Cleaner::Result{4, 1, {}} : Cleaner::Result{0, 0, {{c.item, c.reason}}};
        EXPECT_EQ(result, expected);
        EXPECT_TRUE(onlyKept(mountPoint)); // nothing gone, no Trash made there
        EXPECT_TRUE(onlyKept(path(QStringLiteral("folder/mnt"))));
    }
    // A link lies on the file system of the folder that holds it, whatever it points to, so it can
    // be moved and arrives still a link.
    EXPECT_TRUE(FileSystem::isSymbolicLink(trashed(QStringLiteral("link-to-other"))));
#endif
}
