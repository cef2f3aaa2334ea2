/*
 * Walks real trees with FileWalker and checks which entries come out, in what order, with what
 * status, and at what cost in open descriptors. A walk is a loop over next(), which hands out one
 * entry at a time until it returns null; skipDescendants() prunes the entry just handed out, while
 * shouldDescend and the skip options are set beforehand. Several tests repeat a walk with and
 * without reading ahead, because the extra threads must not change the outcome. The last test
 * checks package names alone, without a tree.
 */
#include "Platform/FileWalker.h"

#include "fixtures/NativeTree.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif
#include <unistd.h>

using namespace kelvora;
using kelvora::test::TempHome;

namespace {

class FileWalkerTest : public TempHome {
protected:
    // Every yielded entry as a path relative to the root, in walk order.
    static QList<QByteArray> walk(const QString& root, FileWalker::Options options = {},
                                  const std::function<bool(const FileWalker::Entry&)>& skip = {})
    {
        FileWalker walker(root, std::move(options));
        // Cut off by length, without comparing: below /x/root, the path /x/root/a/one becomes
        // a/one. The root therefore has to be given without a trailing slash.
        const QByteArray prefix = QFile::encodeName(root) + '/';
        QList<QByteArray> seen;
        while (const FileWalker::Entry* entry = walker.next()) {
            seen.append(entry->nativePath().mid(prefix.size()));
            // Asked after the entry has been recorded, so a skipped folder is itself in the list
            // and just its contents are left out.
            if (skip && skip(*entry))
                walker.skipDescendants();
        }
        return seen;
    }

    // The one-thread walk and the walk the app uses, reading ahead with statuses in advance.
    static std::vector<FileWalker::Options> readAheadOffAndOn()
    {
        FileWalker::Options ahead;
        ahead.readAhead = true;
        ahead.statInAdvance = true;
        return {FileWalker::Options{}, ahead};
    }

    // The order of names inside a folder is up to the file system, so tests that care about which
    // entries appear compare sorted lists.
    static QList<QByteArray> sorted(QList<QByteArray> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }

    // Pre-order: every entry comes after its folder, and a folder's subtree is contiguous.
    static void expectPreOrder(const QList<QByteArray>& seen)
    {
        for (qsizetype i = 0; i < seen.size(); ++i) {
            // An entry without a slash lies directly in the root, which is not itself yielded, so
            // there is no parent to look for.
            const qsizetype slash = seen[i].lastIndexOf('/');
            if (slash < 0)
                continue;
            const QByteArray parent = seen[i].left(slash);
            const qsizetype at = seen.indexOf(parent);
            ASSERT_GE(at, 0) << seen[i].toStdString();
            ASSERT_LT(at, i);
            // Everything between a folder and one of its children must lie inside that folder.
            // With a/b, a/one, a/b/two the check fails at a/one, because the walk left a/b and
            // came back.
            for (qsizetype j = at + 1; j < i; ++j)
                EXPECT_TRUE(seen[j].startsWith(parent + '/'))
                    << seen[j].toStdString() << " inside " << parent.toStdString();
        }
    }
};

TEST_F(FileWalkerTest, HiddenAndPackageOptions)
{
    writeFile("root/a/one");
    writeFile("root/a/b/two");
    writeFile("root/.hidden");
    writeFile("root/.cache/inner");
    writeFile("root/Tool.app/Contents/MacOS/tool");
    writeFile("root/Notes.RTFD/text"); // package kinds match in any letter case
    writeFile("root/plain.app");       // a file with a package extension is just a file

    const QList<QByteArray> everything{"a",
                                       "a/one",
                                       "a/b",
                                       "a/b/two",
                                       ".hidden",
                                       ".cache",
                                       ".cache/inner",
                                       "Tool.app",
                                       "Tool.app/Contents",
                                       "Tool.app/Contents/MacOS",
                                       "Tool.app/Contents/MacOS/tool",
                                       "Notes.RTFD",
                                       "Notes.RTFD/text",
                                       "plain.app"};
    struct Case {
        bool skipHidden, skipPackages;
        QList<QByteArray> absent;
    };
    // The names in a row are taken out of the full list to get the expected one. In the last row
    // Tool.app and Notes.RTFD are not named: a package is still yielded, and what disappears is
    // its inside.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {".hidden", ".cache", ".cache/inner"}},
        {false,
         true,
         {"Tool.app/Contents", "Tool.app/Contents/MacOS", "Tool.app/Contents/MacOS/tool", "Notes.RTFD/text"}},
    };
    for (const Case& c : cases) {
        FileWalker::Options options;
        options.skipHidden = c.skipHidden;
        options.skipPackageDescendants = c.skipPackages;
        QList<QByteArray> expected;
        for (const QByteArray& p : everything)
            if (!c.absent.contains(p))
                expected.append(p);
        const QList<QByteArray> seen = walk(path("root"), options);
        EXPECT_EQ(sorted(seen), sorted(expected)) << c.skipHidden << c.skipPackages;
        // The comparison above ignores order, so the order is checked here on the unsorted list.
        expectPreOrder(seen);
    }
}

TEST_F(FileWalkerTest, SkipDescendantsAndDescendFilterPruneOnlyThatFolder)
{
    writeFile("root/keep/x");
    writeFile("root/skip/y");
    writeFile("root/skip/deeper/z");
    writeFile("root/filtered/w");
    FileWalker::Options options;
    // Two ways of pruning in one walk: this filter answers when the walker asks, while the
    // function passed to walk() calls skipDescendants() after the fact. Both leave the folder's
    // own entry in place, so 4 of the 8 entries remain.
    options.shouldDescend = [](const FileWalker::Entry& e) { return e.name() != "filtered"; };
    const QList<QByteArray> seen =
        walk(path("root"), options, [](const FileWalker::Entry& e) { return e.name() == "skip"; });
    EXPECT_EQ(sorted(seen), sorted({"keep", "keep/x", "skip", "filtered"}));
}

TEST_F(FileWalkerTest, LinksAreYieldedButNeverFollowed)
{
    writeFile("root/dir/file", "abc");
    writeFile("outside/secret");
    makeSymlink("root/to-file", path("root/dir/file"));
    makeSymlink("root/to-outside", path("outside"));
    // Points back at the root, so a walk that followed it would come round to itself.
    makeSymlink("root/dir/loop", path("root"));
    makeSymlink("root/dangling", path("nothing-here"));

    FileWalker walker(path("root"));
    // Keyed by the bare name, which works because the names in this tree differ. Had to-outside
    // been followed, "secret" would be an extra key and the maps would differ.
    QMap<QByteArray, FileSystem::FileStatus::Type> types;
    while (const auto* entry = walker.next()) {
        ASSERT_TRUE(entry->status().has_value()) << entry->path().toStdString();
        types.insert(entry->name().toByteArray(), entry->status()->type);
    }
    using T = FileSystem::FileStatus::Type;
    // The dangling link has a status as well, because the status describes the link and not its
    // target.
    const QMap<QByteArray, T> expected{{"dir", T::Directory},        {"file", T::Regular},
                                       {"to-file", T::SymbolicLink}, {"to-outside", T::SymbolicLink},
                                       {"loop", T::SymbolicLink},    {"dangling", T::SymbolicLink}};
    EXPECT_EQ(types, expected);

    // A root that is itself a link to a folder is entered: it was named on purpose.
    EXPECT_EQ(walk(path("root/to-outside")), QList<QByteArray>{"secret"});
}

TEST_F(FileWalkerTest, MissingRootOrFileRootYieldsNothing)
{
    // next() has to be callable on a walker that is not valid, and then returns null.
    for (const QString& root : {path("missing"), writeFile("plain"), QString()}) {
        FileWalker walker(root);
        EXPECT_FALSE(walker.isValid()) << root.toStdString();
        EXPECT_EQ(walker.next(), nullptr);
    }
    FileWalker empty(makeDir("empty"));
    // For an empty folder next() returns null at once, just as for a missing one; isValid() is
    // what tells the two apart.
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.next(), nullptr);
}

TEST_F(FileWalkerTest, UnreadableFolderIsYieldedAndPassedOver)
{
    writeFile("root/a/before");
    writeFile("root/locked/inside");
    writeFile("root/z/after");
    // Root could list the locked folder despite its mode, and "locked/inside" would then turn up.
    KELVORA_RUN_UNPRIVILEGED();
    const QByteArray locked = QFile::encodeName(path("root/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // Folders with readable contents lie beside the locked one, so a walk that stopped at the
    // failure would risk losing entries, whichever order the names come in.
    for (const FileWalker::Options& options : readAheadOffAndOn())
        EXPECT_EQ(sorted(walk(path("root"), options)), sorted({"a", "a/before", "locked", "z", "z/after"}))
            << options.readAhead;
    ::chmod(locked.constData(), 0755);
}

TEST_F(FileWalkerTest, DeepTreeBeyondThePathLimitWithBoundedDescriptors)
{
    constexpr int levels = 400;
    const QByteArray component(60, 'd'); // 400 x 61 bytes: far beyond PATH_MAX
    const QByteArray root = QFile::encodeName(makeDir("deep"));
    ASSERT_EQ(test::makeDeepTree(root, levels, component), levels);

    // Also through a root that is a link, whose descriptor cannot be reopened by path.
    const QString link = makeSymlink("deep-link", QFile::decodeName(root));
    for (const FileWalker::Options& options : readAheadOffAndOn())
        for (const QString& start : {QFile::decodeName(root), link}) {
            SCOPED_TRACE(start.toStdString() + (options.readAhead ? " reading ahead" : ""));
            // Counted anew for each run, so that the differences below belong to this walker
            // alone.
            const int before = test::openDescriptorCount();
            int maxDescriptors = 0, maxDepth = 0, files = 0, filesWithStatus = 0;
            FileWalker walker(start, options);
            while (const auto* entry = walker.next()) {
                maxDepth = std::max(maxDepth, entry->depth());
                // Folder names here are 60 bytes long and file names a single one, so the length
                // is enough to tell them apart without asking for a status.
                if (entry->name().size() == 1) {
                    ++files;
                    // Read on the way back up too, when the folder's descriptor may have been closed.
                    filesWithStatus += entry->status() && entry->status()->isRegularFile();
                }
                maxDescriptors = std::max(maxDescriptors, test::openDescriptorCount() - before);
            }
            EXPECT_EQ(files, levels * test::deepTreeFilesPerLevel);
            EXPECT_EQ(filesWithStatus, files);
            // Depth starts at 0 for what lies directly in the root, so the folder of level 400 is
            // at 399. The files of a level sit beside its sub-folder and go no deeper.
            EXPECT_EQ(maxDepth, levels - 1);
            // Far below the 400 levels, so the walker cannot be keeping one descriptor open for
            // each folder on the way down.
            EXPECT_LT(maxDescriptors, 64);
            // The walker still exists at this point, so its descriptors must be given back when
            // the walk ends and not as late as its destruction.
            EXPECT_EQ(test::openDescriptorCount(), before);
        }
}

TEST_F(FileWalkerTest, NamesStayBytesAndBadOnesDoNotRoundTrip)
{
    const QByteArray root = QFile::encodeName(makeDir("names"));
    const QList<QByteArray> names{"with space", "line\nfeed", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
                                  "bad\xff\xfe"};
    for (const QByteArray& name : names)
        test::makeNativeFile(root + '/' + name);
    // The child's own name is plain, but its path contains the bad folder name. It is expected not
    // to round-trip, so the question concerns the whole path.
    test::makeNativeDir(root + "/dir\xff");
    test::makeNativeFile(root + "/dir\xff/child");

    FileWalker walker(QFile::decodeName(root));
    QMap<QByteArray, bool> roundTrips;
    while (const auto* entry = walker.next()) {
        const QByteArray relative = entry->nativePath().mid(root.size() + 1);
        roundTrips.insert(relative, entry->roundTrips());
        if (entry->roundTrips()) {
            // Checked just for entries that claim to round-trip: decoding to a QString and
            // encoding again must give the same bytes.
            EXPECT_EQ(QFile::encodeName(entry->path()), entry->nativePath());
        }
        // Holds for the bad names too, so the status cannot depend on a decoded path.
        EXPECT_TRUE(entry->status().has_value()) << relative.toStdString();
    }
    const QMap<QByteArray, bool> expected{{"with space", true},    {"line\nfeed", true},
                                          {"caf\xc3\xa9", true},   {"\xe6\x97\xa5\xe6\x9c\xac", true},
                                          {"bad\xff\xfe", false},  {"dir\xff", false},
                                          {"dir\xff/child", false}};
    EXPECT_EQ(roundTrips, expected);
}

TEST_F(FileWalkerTest, EntriesThatVanishDuringTheWalkArePassedOver)
{
    // Whatever comes first takes every other entry away; the listing still names them. Reading ahead, a
    // folder may have been listed before it went, but nothing that is gone has a status.
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead);
        // Four files and four folders with one child each, made again in both rounds because the
        // end of a round removes the root.
        for (const char* name : {"a", "b", "c", "d"}) {
            writeFile(QStringLiteral("root/%1").arg(QLatin1String(name)), "data");
            writeFile(QStringLiteral("root/dir-%1/inner").arg(QLatin1String(name)));
        }
        FileWalker::Options options;
        options.readAhead = readAhead;
        FileWalker walker(path("root"), options);
        const auto* first = walker.next();
        ASSERT_NE(first, nullptr);
        // The name, path and kind are copied before next() is called again, since the pointer
        // stands for the current entry.
        const QByteArray firstName = first->name().toByteArray();
        const QByteArray firstPath = first->nativePath();
        const bool firstIsFolder = first->isDirectory();
        for (const char* name : {"a", "b", "c", "d"}) {
            // The entry that came first is spared. If it was "a", then b, c, d and all four
            // folders go; if it was "dir-a", all four files and the other three folders go.
            if (firstName != name)
                QFile::remove(path(QStringLiteral("root/%1").arg(QLatin1String(name))));
            if (firstName != QByteArray("dir-") + name)
                QDir(path(QStringLiteral("root/dir-%1").arg(QLatin1String(name)))).removeRecursively();
        }
        int later = 0;
        while (const auto* entry = walker.next()) {
            ++later;
            // Stays false when the first entry is a file, since nothing lies below it; then no
            // later entry may have a status.
            const bool insideFirst = entry->nativePath().startsWith(firstPath + '/');
            EXPECT_EQ(entry->status().has_value(), insideFirst) << entry->path().toStdString();
        }
        const int expected = firstIsFolder ? 8 : 7; // the other seven, plus the first folder's own child
        if (readAhead) {
            EXPECT_GE(later, expected);
            // Each of the four folders may have been listed before it was removed, and each holds
            // one file, so at most four more names can turn up.
            EXPECT_LE(later, expected + 4);
        } else {
            EXPECT_EQ(later, expected);
        }
        QDir(path("root")).removeRecursively();
    }
}

TEST_F(FileWalkerTest, StatusesReadInAdvanceMatchThoseReadOnDemand)
{
    writeFile("root/small", "abc");
    makeSparseFile("root/sparse", 8 * 1024 * 1024);
    writeFile("root/sub/file", 10000, 'z');
    makeSymlink("root/link", path("root/small"));
    setModificationTime("root/small", 1000000000);

    auto collect = [&](bool inAdvance) {
        FileWalker::Options options;
        options.statInAdvance = inAdvance;
        FileWalker walker(path("root"), options);
        QMap<QByteArray, std::tuple<int, qint64, qint64, qint64>> seen;
        while (const auto* e = walker.next()) {
            const auto& st = e->status();
            EXPECT_TRUE(st.has_value());
            // The order matters to the std::get calls below: type, length, allocated size,
            // modification time in nanoseconds.
            seen.insert(e->name().toByteArray(),
                        {int(st->type), st->size, st->allocatedSize, st->modifiedNanoseconds});
        }
        return seen;
    };
    // This walk is the reference for the other one. The lines below then check it against known
    // values, so that an error common to both walks would still show.
    const auto onDemand = collect(false);
    EXPECT_EQ(collect(true), onDemand);
    EXPECT_EQ(std::get<1>(onDemand["sparse"]), 8 * 1024 * 1024);
    EXPECT_EQ(std::get<2>(onDemand["sparse"]), allocatedSize(path("root/sparse")));
    EXPECT_EQ(std::get<2>(onDemand["file"]), allocatedSize(path("root/sub/file")));
    // One billion seconds times one billion is 10^18 nanoseconds, which fits in 64 bits but would
    // overflow an int, hence the LL suffixes.
    EXPECT_EQ(std::get<3>(onDemand["small"]), 1000000000LL * 1000000000LL);
}

TEST_F(FileWalkerTest, ReadAheadSeesExactlyWhatTheOneThreadWalkSees)
{
    // Wider than the read-ahead budget, deep, with every kind the walk treats apart.
    for (int i = 0; i < 700; ++i)
        writeFile(QStringLiteral("wide/d%1/f").arg(i), QByteArray(i % 5 + 1, 'w'));
    // The numbers run from 0 to 663 in steps of 17, so these sub-folders land in folders that
    // already exist and are spread over the wide listing.
    for (int i = 0; i < 40; ++i)
        writeFile(QStringLiteral("wide/d%1/sub/g").arg(i * 17));
    writeFile(".hidden/h");
    writeFile("Tool.app/Contents/x");
    writeFile("filtered/never");
    writeFile("skipped/not-yielded");
    // Leads back to the folder that contains it, so following it would not end.
    makeSymlink("wide/loop", home());
    test::makeNativeFile(QFile::encodeName(path("wide")) + "/bad\xff");
    ASSERT_EQ(test::makeDeepTree(QFile::encodeName(makeDir("deep")), 120, "level"), 120);

    using Seen = QList<std::tuple<QByteArray, bool, int, int, qint64, qint64>>;
    auto collect = [&](bool readAhead, bool statInAdvance) {
        FileWalker::Options options;
        options.skipHidden = true;
        options.skipPackageDescendants = true;
        options.statInAdvance = statInAdvance;
        options.readAhead = readAhead;
        options.shouldDescend = [](const FileWalker::Entry& e) { return e.name() != "filtered"; };
        FileWalker walker(home(), options);
        Seen seen;
        while (const auto* e = walker.next()) {
            const auto& st = e->status();
            // A missing status is recorded as -1, so it shows up as a difference instead of being
            // dereferenced.
            seen.append({e->nativePath(), e->roundTrips(), e->depth(), st ? int(st->type) : -1,
                         st ? st->size : -1, st ? st->allocatedSize : -1});
            // Besides "skipped" this prunes d7, d17 and so on up to d697, 70 folders in the wide
            // part. Their contents may already have been read ahead by then and must still not
            // come out.
            if (e->name() == "skipped" || e->name().endsWith("7"))
                walker.skipDescendants();
        }
        return seen;
    };
    const Seen oneThread = collect(false, false);
    // Keeps the comparison from passing on walks that ended early and happen to agree.
    ASSERT_GT(oneThread.size(), 1500);
    for (const bool statInAdvance : {false, true})
        EXPECT_EQ(collect(true, statInAdvance), oneThread) << statInAdvance;
}

#ifdef Q_OS_LINUX
TEST_F(FileWalkerTest, ReadAheadNeverOpensARefusedFolder)
{
    // Each of these is refused from its parent's listing, so no thread may open it, not even to look.
    const QStringList refused{makeDir("a/refused"), makeDir("a/.hidden"), makeDir("a/Tool.app"),
                              makeDir("b/deeper/refused")};
    for (const QString& folder : refused)
        writeFile(folder.mid(home().size() + 1) + "/inside");
    for (int i = 0; i < 50; ++i)
        writeFile(QStringLiteral("c/d%1/f").arg(i));
    // Non-blocking, so that the read at the end returns at once when no event is waiting instead
    // of hanging the test.
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    for (const QString& folder : refused)
        ASSERT_GE(::inotify_add_watch(notify, QFile::encodeName(folder).constData(), IN_OPEN), 0);

    FileWalker::Options options;
    options.skipHidden = true;
    options.skipPackageDescendants = true;
    options.statInAdvance = true;
    options.readAhead = true;
    options.shouldDescend = [](const FileWalker::Entry& e) { return e.name() != "refused"; };
    int entries = 0;
    {
        // The inner scope destroys the walker before the events are read, so the check also covers
        // what happens up to its destruction.
        FileWalker walker(home(), options);
        while (walker.next())
            ++entries;
    }
    // The c folder alone gives 50 folders and 50 files, so passing 100 shows that the walk did go
    // through the tree and that the silence below means something.
    EXPECT_GT(entries, 100);
    char events[4096];
    // With nothing queued a non-blocking read fails and returns -1; an event would give a positive
    // number of bytes.
    EXPECT_LT(::read(notify, events, sizeof events), 0) << "a refused folder was opened";
    ::close(notify);
}
#endif

TEST(FileWalkerPackages, KnownKindsInAnyCase)
{
    // The rows that are not packages mark the limits of the match. A name needs something before
    // the dot, so ".app" fails; the last extension decides, so "A.app.txt" fails; and it must
    // match in full, so "A.apps" fails. An empty name is allowed as input.
    const struct {
        const char* name;
        bool package;
    } cases[] = {
        // applications and their parts
        {"A.app", true},
        {"x.framework", true},
        {"Pane.prefPane", true},
        {"Pane.PREFPANE", true},
        {"Ext.appex", true},
        {"Sync.xpc", true},
        {"Audio.component", true},
        {"Synth.vst3", true},
        // libraries and documents whose insides must never be touched one file at a time
        {"Lib.photoslibrary", true},
        {"Disk.sparsebundle", true},
        {"Film.fcpbundle", true},
        {"Song.logicx", true},
        {"Jam.band", true},
        {"Notes.pages", true},
        {"Sheet.numbers", true},
        {"Talk.key", true},
        {"Doc.rtfd", true},
        {"Clip.imovielibrary", true},
        {"Previews.lrdata", true},
        {"Windows.pvm", true},
        {"Linux.vmwarevm", true},
        {"Script.scptd", true},
        // developer packages
        {"p.xcodeproj", true},
        {"W.xcworkspace", true},
        {"Build.xcarchive", true},
        {"App.dSYM", true},
        {"Model.mlmodelc", true},
        // not packages
        {"app", false},
        {".app", false},
        {"A.app.txt", false},
        {"A.", false},
        {"application", false},
        {"A.apps", false},
        {"", false},
        {"photos", false},
        {"Disk.dmg", false},
        {"src", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileWalker::isPackageName(QByteArrayView(c.name)), c.package) << c.name;
}

} // namespace
