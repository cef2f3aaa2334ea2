/*
 * Checks that Directory lists a folder by raw name bytes and entry kind, refuses what is not a
 * folder, and owns its descriptor. The tests build a small tree under the temporary home, open it
 * by native path and compare the listing with what was made. The last test counts the process's
 * open descriptors to see when they are closed.
 */
#include "Platform/Directory.h"

#include "fixtures/NativeTree.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

namespace {

class DirectoryTest : public test::TempHome {};

TEST_F(DirectoryTest, ListsEveryNameAsItsBytesWithItsKind)
{
    const QByteArray dir = QFile::encodeName(makeDir("dir"));
    writeFile("dir/file");
    writeFile("dir/.hidden");
    makeDir("dir/sub");
    makeSymlink("dir/to-sub", path("dir/sub"));
    makeSymlink("dir/dangling", path("nowhere"));
    ASSERT_EQ(::mkfifo((dir + "/fifo").constData(), 0644), 0);
    // The bytes 0xff and 0xfe do not occur in UTF-8, so this name survives only if it is kept as
    // bytes and not decoded.
    const QByteArray undecodable("bad\xff\xfe", 5);
    test::makeNativeFile(dir + '/' + undecodable);

    Directory folder = Directory::open(dir);
    ASSERT_TRUE(folder) << folder.error();
    const auto listing = folder.read();
    ASSERT_TRUE(listing.has_value());
    std::map<QByteArray, Directory::Kind> kinds;
    for (const Directory::Entry entry : *listing) {
        // Equal lengths mean that the name ends in a null byte exactly at its length, with none
        // before it.
        EXPECT_EQ(qsizetype(std::strlen(entry.name)), entry.length); // ready for the *at() calls
        kinds[entry.bytes().toByteArray()] = entry.kind;
    }
    using Kind = Directory::Kind;
    const std::map<QByteArray, Kind> expected = {
        {"file", Kind::Regular},        {".hidden", Kind::Regular},       {"sub", Kind::Folder},
        {"to-sub", Kind::SymbolicLink}, {"dangling", Kind::SymbolicLink}, {"fifo", Kind::Other},
        {undecodable, Kind::Regular},
    };
    EXPECT_EQ(kinds, expected);

    // Read again from the start: the same names.
    Directory::Listing again;
    ASSERT_TRUE(folder.read(again));
    EXPECT_EQ(again.size(), listing->size());
}

TEST_F(DirectoryTest, NeverOpensALinkOrAFileAsAFolder)
{
    makeDir("real/inner");
    makeSymlink("link", path("real"));
    writeFile("file");
    const Directory home = Directory::open(QFile::encodeName(this->home()));
    ASSERT_TRUE(home);

    struct Case {
        const char* name;
        Directory opened;
        bool open;
    };
    // The folders are opened while the table is built and stay open until it goes out of scope. A
    // link earlier in the path is followed by the system; what differs between the rows is how the
    // last component is treated.
    Case cases[] = {
        {"a folder", Directory::open(QFile::encodeName(path("real"))), true},
        {"a link leading the path", Directory::open(QFile::encodeName(path("link/inner"))), true},
        {"a link last", Directory::open(QFile::encodeName(path("link"))), false},
        {"a link last, followed", Directory::open(QFile::encodeName(path("link")), FileSystem::Links::Follow),
         true},
        {"a child link", home.openChild("link"), false},
        {"a child folder", home.openChild("real"), true},
        {"a file", Directory::open(QFile::encodeName(path("file"))), false},
        {"nothing", Directory::open(QFile::encodeName(path("missing"))), false},
        {"no path", Directory::open(QByteArray()), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.opened.isOpen(), c.open);
        // The error is zero exactly when the folder is open, so callers may test either one.
        EXPECT_EQ(c.opened.error() != 0, !c.open);
        Directory::Listing listing;
        EXPECT_EQ(c.opened.read(listing), c.open);
    }
}

TEST_F(DirectoryTest, TheDescriptorClosesItselfAndMovesWithTheObject)
{
    makeDir("dir");
    // Taken before anything is opened, so descriptors the process already holds do not disturb the
    // counts below.
    const int before = test::openDescriptorCount();
    int fd = -1;
    {
        Directory first = Directory::open(QFile::encodeName(path("dir")));
        fd = first.fd();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(first.read().has_value()); // the listing stream shares the descriptor
        Directory second = std::move(first);
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(second.fd(), fd);
        // The new folder is opened before the assignment drops the old one, so for a moment two
        // are open; afterwards one must remain.
        second = Directory::open(QFile::encodeName(path("dir"))); // the old one closes
        EXPECT_EQ(test::openDescriptorCount(), before + 1);
    }
    EXPECT_EQ(test::openDescriptorCount(), before);
    // F_GETFD fails when no open descriptor has this number.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

} // namespace
