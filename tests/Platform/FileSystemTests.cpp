/*
 * Checks the path helpers in FileSystem against real files, folders, links and a FIFO made under
 * the temporary home. Much of it is about links: whether a question concerns the link or its
 * target. The rest covers sizes, names that do not survive decoding, folder listings, and opening
 * a folder whose path is longer than the system accepts in one call. A failed listing comes back
 * as no value, which keeps it apart from an empty folder.
 */
#include "Platform/FileSystem.h"

#include "fixtures/NativeTree.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::FileSystem;

namespace {

class FileSystemTest : public test::TempHome {};

TEST_F(FileSystemTest, KindsWithAndWithoutFollowingLinks)
{
    const QString file = writeFile("file");
    const QString dir = makeDir("dir");
    const QString toFile = makeSymlink("to-file", file);
    const QString toDir = makeSymlink("to-dir", dir);
    const QString dangling = makeSymlink("dangling", path("missing"));
    // A FIFO exists but is neither a folder nor a link, so it shows that existence is not limited
    // to regular files.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);

    struct Case {
        QString path;
        bool exists, existsNoFollow, isDir, isDirNoFollow, isLink;
    };
    // The dangling link does not exist when followed, since its target is missing, but does exist
    // when not followed, since the link itself is there. The link to a folder is a folder in the
    // first sense and not in the second.
    const Case cases[] = {
        {file, true, true, false, false, false},         {dir, true, true, true, true, false},
        {toFile, true, true, false, false, true},        {toDir, true, true, true, false, true},
        {dangling, false, true, false, false, true},     {path("missing"), false, false, false, false, false},
        {path("fifo"), true, true, false, false, false}, {QString(), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(exists(c.path), c.exists);
        EXPECT_EQ(exists(c.path, Links::DoNotFollow), c.existsNoFollow);
        EXPECT_EQ(isDirectory(c.path), c.isDir);
        EXPECT_EQ(isDirectory(c.path, Links::DoNotFollow), c.isDirNoFollow);
        EXPECT_EQ(isSymbolicLink(c.path), c.isLink);
    }
}

TEST_F(FileSystemTest, ExecutableFilesOnly)
{
    const QString tool = writeFile("bin/tool", "#!/bin/sh\n");
    const QString data = writeFile("bin/data");
    ::chmod(QFile::encodeName(tool).constData(), 0755);
    ::chmod(QFile::encodeName(path("bin")).constData(), 0755);
    const QString link = makeSymlink("bin/tool-link", tool);
    EXPECT_TRUE(isExecutableFile(tool));
    EXPECT_TRUE(isExecutableFile(link)); // a link to a tool is how tools are often installed
    EXPECT_FALSE(isExecutableFile(data));
    EXPECT_FALSE(isExecutableFile(path("bin"))); // folders carry the x bit too
    EXPECT_FALSE(isExecutableFile(path("bin/missing")));
}

TEST_F(FileSystemTest, AllocatedSizeIsBlocksNeverLengthAndNeverFollowsLinks)
{
    const QString sparse = makeSparseFile("sparse", 64 * 1024 * 1024);
    const QString full = writeFile("full", 100000, 'x');
    const QString link = makeSymlink("link", full);
    EXPECT_LT(allocatedSize(sparse), 64 * 1024 * 1024);
    EXPECT_GE(allocatedSize(full), 100000);
    EXPECT_EQ(allocatedSize(full), test::TempHome::allocatedSize(full));
    EXPECT_EQ(allocatedSize(link), test::TempHome::allocatedSize(link));
    EXPECT_EQ(allocatedSize(path("missing")), 0);

    const auto st = statusAt(AT_FDCWD, QFile::encodeName(sparse).constData());
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->isRegularFile());
    // The length counts the holes too: 64 * 1024 * 1024 is 67,108,864 bytes, however few blocks
    // are in use.
    EXPECT_EQ(st->size, 64 * 1024 * 1024);
    EXPECT_EQ(st->allocatedSize, allocatedSize(sparse));
    EXPECT_FALSE(st->dataless);
    // The link points to a regular file, so this type shows that the status is the link's own.
    EXPECT_EQ(statusAt(AT_FDCWD, QFile::encodeName(link).constData())->type, FileStatus::Type::SymbolicLink);
    EXPECT_FALSE(statusAt(AT_FDCWD, "/definitely/not/here").has_value());
}

TEST(FileSystemNames, HiddenAndRoundTrip)
{
    EXPECT_TRUE(isHiddenName(".git"));
    EXPECT_TRUE(isHiddenName("."));
    EXPECT_FALSE(isHiddenName("visible.txt"));
    EXPECT_FALSE(isHiddenName(""));
    for (const QByteArray& name : {QByteArray("plain"), QByteArray("caf\xc3\xa9"), QByteArray("line\nfeed"),
                                  QByteArray("\xf0\x9f\x98\x80")})
        EXPECT_TRUE(roundTrips(name)) << name.toStdString();
    // None of these is valid UTF-8: 0xff does not occur in it, a lone 0xc3 lacks its second byte,
    // and the last one would stand for a surrogate.
    for (const QByteArray& name : {QByteArray("bad\xff"), QByteArray("\xc3"), QByteArray("\xed\xa0\x80")})
        EXPECT_FALSE(roundTrips(name)) << name.toHex().toStdString();
}

TEST_F(FileSystemTest, ListingSkipsHiddenOnRequestAndLeavesOutNamesThatDoNotRoundTrip)
{
    writeFile("dir/visible");
    writeFile("dir/.hidden");
    makeDir("dir/sub");
    test::makeNativeFile(QFile::encodeName(path("dir")) + "/bad\xff");
    const QString dir = path("dir");

    // The order of a folder's entries is up to the file system, so lists are sorted before
    // comparing. value_or keeps a missing list from being dereferenced after the expectation has
    // failed.
    auto names = [](std::optional<QStringList> list) {
        EXPECT_TRUE(list.has_value());
        QStringList sorted = list.value_or(QStringList());
        sorted.sort();
        return sorted;
    };
    EXPECT_EQ(names(listDirectory(dir, false)),
              QStringList({dir + "/.hidden", dir + "/sub", dir + "/visible"}));
    // The trailing slash must not be doubled in the results: "dir/" still gives "dir/sub".
    EXPECT_EQ(names(listDirectory(dir + "/", true)), QStringList({dir + "/sub", dir + "/visible"}));
    EXPECT_FALSE(listDirectory(path("missing"), false).has_value());
    // Listing a plain file is a failure, not an empty folder.
    EXPECT_FALSE(listDirectory(path("dir/visible"), false).has_value());
}

TEST_F(FileSystemTest, ListingOfAnUnreadableFolderIsNothing)
{
    writeFile("locked/inside");
    // Root may read a folder whatever its mode, so the expectation below holds just for an
    // ordinary user.
    KELVORA_RUN_UNPRIVILEGED();
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0), 0);
    EXPECT_FALSE(listDirectory(path("locked"), false).has_value());
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
}

TEST_F(FileSystemTest, OpenFolderBeyondThePathLimitAndNeverThroughALastLink)
{
    const QByteArray root = QFile::encodeName(makeDir("deep"));
    const QByteArray component(100, 'p');
    ASSERT_EQ(test::makeDeepTree(root, 60, component), 60);
    QByteArray deepest = root;
    for (int i = 0; i < 60; ++i)
        deepest += '/' + component;
    // 60 components of 100 bytes plus a slash make 6,060 bytes, above the 4,096 of Linux, so a
    // single open() of this path would fail with ENAMETOOLONG.
    ASSERT_GT(deepest.size(), PATH_MAX);
    const int fd = openFolder(deepest);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::faccessat(fd, "../f", F_OK, 0), 0); // the files of a level sit beside its sub-folder
    ::close(fd);

    makeDir("real");
    makeSymlink("link", path("real"));
    EXPECT_LT(openFolder(QFile::encodeName(path("link"))), 0);
    // Cutting one component leaves 59 levels, 5,959 bytes before the root is counted, so this path
    // is still too long for one call and the refusal is tried at depth too.
    EXPECT_LT(openFolder(deepest.left(deepest.lastIndexOf('/')) + "/f"), 0); // a file is not a folder
    EXPECT_LT(openFolder(QByteArray()), 0);
}

} // namespace
