/*
 * Runs the duplicates scanner on real files in a temporary home folder and checks which files it
 * groups as copies, which one it calls the original, how it labels and orders the groups, and what
 * it reports on the way. The fixture lowers both size limits, so files of a few kilobytes are
 * enough to reach the prefix comparison and the whole-content one. Tests that depend on walk order
 * assume none: they walk the same folder with FileWalker first and build the expected result from
 * that. Others use the progress callback to change files or request a stop in mid-scan, and so
 * rely on it running between the scanner's reads.
 */
#include "Core/Scanning/DuplicatesScanner.h"

#include "fixtures/NativeTree.h"
#include "Platform/FileWalker.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

namespace {

constexpr qint64 kMin = 1000;    // lowered minimum length
// Files up to 4096 bytes are decided by the prefix alone; tests that need the whole content
// compared use a multiple such as 3 * kPrefix = 12288.
constexpr qint64 kPrefix = 4096; // lowered prefix

// The byte at index i is seed + i % 61, so equal length and seed give equal bytes, and a shorter
// result is always a prefix of a longer one with the same seed.
QByteArray content(qint64 length, char seed)
{
    // The buffer starts with indeterminate bytes, so the loop must write all of them or two equal
    // calls could differ.
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

class DuplicatesScannerTest : public test::TempHome {
protected:
    // An empty root selects the default constructor, which takes the home folder as root; that
    // differs from passing an empty path on.
    DuplicatesScanner scanner(const QString& root = {}) const
    {
        DuplicatesScanner s = root.isEmpty() ? DuplicatesScanner() : DuplicatesScanner(root);
        s.minimumFileSize = kMin;
        s.hashPrefixBytes = kPrefix;
        return s;
    }

    // Clears the earlier reports first, so m_reports.last() in a test belongs to the latest call.
    QList<ScanItem> scan(const DuplicatesScanner& s, std::stop_token stop = {})
    {
        m_reports.clear();
        return s.scan([this](const ScanProgress& p) { m_reports.append(p); }, stop);
    }

    // The groups of a result as relative paths, original first, groups sorted by their original.
    QList<QStringList> groups(const QList<ScanItem>& items) const
    {
        QList<QStringList> result;
        QString category;
        for (const ScanItem& item : items) {
            // A new group starts where the category changes. This needs the items of a group to be
            // adjacent and neighbouring groups to have different labels, otherwise two groups
            // would merge here.
            if (result.isEmpty() || item.category != category)
                result.append(QStringList());
            category = item.category;
            // The extra 1 skips the slash after the home path.
            result.last().append(item.url.mid(home().size() + 1));
        }
        // Sorting discards the scanner's own order of groups, so a test of that order has to read
        // the items directly.
        std::sort(result.begin(), result.end());
        return result;
    }

    // Filled only by scan() above; tests that call the scanner with a callback of their own leave
    // it untouched.
    QList<ScanProgress> m_reports;
};

TEST_F(DuplicatesScannerTest, DefaultsAndRoot)
{
    const DuplicatesScanner s;
    EXPECT_EQ(s.minimumFileSize, 1048576);
    EXPECT_EQ(s.hashPrefixBytes, 4194304);
    // The default root is the fixture's temporary home, which keeps the other tests away from real
    // user files.
    EXPECT_EQ(s.root, home());
    EXPECT_EQ(DuplicatesScanner(QStringLiteral("/elsewhere")).root, QStringLiteral("/elsewhere"));
}

TEST_F(DuplicatesScannerTest, OldestIsTheOriginalAndTheCopiesArePreselected)
{
    const QByteArray data = content(3000, 'a');
    writeFile("b/newer.bin", data);
    writeFile("a/oldest.bin", data);
    writeFile("c/middle.bin", data);
    // The ages run a, c, b, which is neither the order of writing (b, a, c) nor that of the names,
    // so only sorting by date gives the expected list.
    setModificationTime("b/newer.bin", 1700000300);
    setModificationTime("a/oldest.bin", 1700000100);
    setModificationTime("c/middle.bin", 1700000200);

    const QList<ScanItem> items = scan(scanner());
    ASSERT_EQ(items.size(), 3);
    // The label takes the original's name and counts the original too, hence 3 copies.
    const QString label = QStringLiteral("oldest.bin \u2014 3 copies, 3 KB each");
    const struct {
        QString url, name;
        bool selected;
    } expected[] = {{path("a/oldest.bin"), "oldest.bin (original)", false},
                    {path("c/middle.bin"), "middle.bin", true},
                    {path("b/newer.bin"), "newer.bin", true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].url, expected[i].url);
        EXPECT_EQ(items[i].displayName, expected[i].name);
        EXPECT_EQ(items[i].category, label);
        EXPECT_EQ(items[i].sizeInBytes, 3000);
        EXPECT_EQ(items[i].selectableByDefault, expected[i].selected);
    }
    // The totals leave the original out, because only the other copies can be removed: 2 files, 2
    // * 3000 = 6000 bytes.
    EXPECT_EQ(m_reports.last().itemsFound, 2);
    EXPECT_EQ(m_reports.last().bytesFound, 6000);
}

TEST_F(DuplicatesScannerTest, EqualDatesMakeTheFirstWalkedTheOriginal)
{
    const QByteArray data = content(2000, 'q');
    for (const char* name : {"one", "two", "three"}) {
        writeFile(QLatin1String(name), data);
        setModificationTime(QLatin1String(name), 1600000000);
    }
    // The file system decides the order of names in a folder, so the expected original is read
    // from a walk. Hidden entries are skipped because they cannot become the original.
    QString first;
    FileWalker walker(home());
    while (const auto* entry = walker.next())
        if (first.isEmpty() && !entry->name().startsWith('.'))
            first = entry->path();
    const QList<ScanItem> items = scan(scanner());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].url, first);
    EXPECT_FALSE(items[0].selectableByDefault);
}

TEST_F(DuplicatesScannerTest, EveryByteDecidesAndLengthsMustMatch)
{
    // Three prefixes long, so files that agree in the first 4096 bytes still have to be compared
    // to their end.
    const QByteArray base = content(3 * kPrefix, 'x');
    QByteArray lateDiff = base;
    lateDiff[lateDiff.size() - 1] = '!';
    writeFile("same-1", base);
    writeFile("same-2", base);
    writeFile("late-diff", lateDiff); // same length and prefix, different end: not a copy
    QByteArray otherEnd = base;       // and a pair of their own, whichever is compared first
    otherEnd[otherEnd.size() - 2] = '?';
    writeFile("end-1", otherEnd);
    writeFile("end-2", otherEnd);
    // Its 8192 bytes are also the length of pair-a and pair-b below, so it must be kept out of
    // their group by content.
    writeFile("shorter", base.left(2 * kPrefix)); // same prefix, other length
    writeFile("short-1", base.left(kPrefix));     // no longer than the prefix: the prefix decides
    writeFile("short-2", base.left(kPrefix));
    // The last 8192 bytes of lateDiff start at index 4096, and 4096 % 61 = 9, so the pair begins
    // with 'x' + 9 where "shorter" begins with 'x'.
    writeFile("pair-a", lateDiff.right(2 * kPrefix));
    writeFile("pair-b", lateDiff.right(2 * kPrefix));
    // Each file gets a date one second later than the one before it, so the first name of each
    // pair is the older and becomes the original.
    int age = 0;
    for (const char* name :
         {"same-1", "same-2", "late-diff", "end-1", "end-2", "short-1", "short-2", "pair-a", "pair-b"})
        setModificationTime(QLatin1String(name), 1600000000 + ++age);

    const QList<ScanItem> items = scan(scanner());
    EXPECT_EQ(groups(items),
              (QList<QStringList>{
                  {"end-1", "end-2"}, {"pair-a", "pair-b"}, {"same-1", "same-2"}, {"short-1", "short-2"}}));
    // The split group keeps its own label and counts.
    for (const ScanItem& item : items) {
        // Five files share this length and prefix. After the split the label must count the 2 that
        // are really equal, not the 5 first brought together.
        if (item.url.endsWith(QLatin1String("same-2"))) {
            EXPECT_EQ(item.category, QStringLiteral("same-1 \u2014 2 copies, 12 KB each"));
        }
    }
}

TEST_F(DuplicatesScannerTest, LengthBoundaryAndEmptyFiles)
{
    // With kMin = 1000 these are 999 bytes, one too short, while the files of exactly 1000 bytes
    // count: the minimum is inclusive.
    writeFile("under-1", content(kMin - 1, 'u'));
    writeFile("under-2", content(kMin - 1, 'u'));
    writeFile("at-1", content(kMin, 'a'));
    writeFile("at-2", content(kMin, 'a'));
    EXPECT_EQ(groups(scan(scanner())), (QList<QStringList>{{"at-1", "at-2"}}));

    writeFile("empty-1", QByteArray());
    writeFile("empty-2", QByteArray());
    DuplicatesScanner noMinimum = scanner();
    // A minimum of 0 no longer excludes empty files by length, so this shows that they are left
    // out for being empty. The 999-byte pair may now form a group, hence the check on names only.
    noMinimum.minimumFileSize = 0;
    for (const QStringList& g : groups(scan(noMinimum)))
        EXPECT_FALSE(g.first().startsWith(QLatin1String("empty"))) << g.join(',').toStdString();
}

TEST_F(DuplicatesScannerTest, HardLinksAreOneFileTheNameMetFirst)
{
    // Removing one name of a file frees nothing, so two names of it are never a group; with a real copy
    // beside them, only the name the walk met first is offered.
    const QByteArray data = content(5000, 'h');
    writeFile("dir/hard", data);
    for (const char* name : {"dir/hard-link", "other/hard-link-2"}) {
        // link() does not create folders, so "other" has to exist before the second name is made.
        // Repeating the call on each pass does no harm to the test.
        makeDir(QStringLiteral("other"));
        ASSERT_EQ(::link(QFile::encodeName(path("dir/hard")).constData(),
                         QFile::encodeName(path(QLatin1String(name))).constData()),
                  0);
    }
    // Three names now lead to one file, with equal length and content, and still make no group.
    EXPECT_TRUE(scan(scanner()).isEmpty());

    writeFile("copy", data);
    QString firstLinkName;
    FileWalker walker(home());
    // Which of the three names is offered depends on the walk, so the test looks up the one met
    // first.
    while (const auto* entry = walker.next())
        if (firstLinkName.isEmpty() && entry->name().startsWith("hard"))
            firstLinkName = entry->path().mid(home().size() + 1);
    // Both lists are sorted because this test does not care which of the two files is the
    // original.
    QStringList found = groups(scan(scanner())).value(0);
    found.sort();
    QStringList expected{"copy", firstLinkName};
    expected.sort();
    EXPECT_EQ(found, expected);
    // One removable copy of 5000 bytes: the two further link names add nothing to the totals.
    EXPECT_EQ(m_reports.last().itemsFound, 1);
    EXPECT_EQ(m_reports.last().bytesFound, 5000);
}

TEST_F(DuplicatesScannerTest, AFileChangedAfterItWasReadIsNeverACopy)
{
    // The first file of a pair is rewritten in place, at its start, once it has been read: what was hashed
    // is no longer what is there, whether the prefix alone decides or the whole content.
    for (const qint64 length : {kPrefix / 2, 3 * kPrefix}) {
        // The lengths are 2048, which the prefix covers, and 12288, which needs the whole content
        // read.
        SCOPED_TRACE(length);
        QDir(path("pair")).removeRecursively();
        writeFile("pair/one", content(length, 'c'));
        writeFile("pair/two", content(length, 'c'));
        QString first;
        bool rewritten = false;
        const QList<ScanItem> items = scanner().scan(
            [&](const ScanProgress& p) {
                // The slash at the end lets only files inside the folder through, not a walk
                // report that names the folder itself.
                if (!p.currentPath.startsWith(path("pair/")) || rewritten)
                    return;
                if (first.isEmpty()) {
                    // The first report comes as this file's turn to be read begins, so it is only
                    // remembered. By the next report it has been read and can be changed.
                    first = p.currentPath;
                    return;
                }
                QFile file(first);
                // ReadWrite without Truncate keeps the old content, so only the first 7 bytes
                // change and the length stays equal. The length alone therefore cannot give the
                // change away.
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write("changed");
                // The QFile is closed as the callback returns, which flushes the new bytes before
                // the scan goes on.
                rewritten = true;
            },
            {});
        // Without this check an empty result could also mean that the callback never got to change
        // anything.
        EXPECT_TRUE(rewritten);
        EXPECT_TRUE(items.isEmpty()) << (items.isEmpty() ? std::string() : items[0].url.toStdString());
    }
}

TEST_F(DuplicatesScannerTest, GroupsComeLargestSavingFirstTiesInWalkOrder)
{
    // Four folders, filled once the walk's order of them is known, so that walk order and saving disagree.
    for (const char* folder : {"p", "q", "r", "s"})
        makeDir(QLatin1String(folder));
    QStringList walkOrder;
    FileWalker walker(home());
    while (const auto* entry = walker.next())
        if (entry->depth() == 0 && !entry->name().startsWith('.'))
            walkOrder.append(entry->name().toByteArray());
    ASSERT_EQ(walkOrder.size(), 4);
    struct Group {
        int files;
        qint64 length;
    };
    // Savings in walk order: 5000, 6000, 6000 (the tie), 16000.
    const Group made[] = {{2, 5000}, {2, 6000}, {3, 3000}, {2, 16000}};
    // A group saves (files - 1) * length, so 3 files of 3000 save 6000, the same as 2 files of
    // 6000. Ranking by file length or by total size would not give this tie.
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < made[g].files; ++i)
            writeFile(walkOrder[g] + QStringLiteral("/f%1").arg(i), content(made[g].length, 'g'));
    // 16000 comes first, then the two savings of 6000 in walk order, then 5000.
    const QStringList expected{walkOrder[3], walkOrder[1], walkOrder[2], walkOrder[0]};

    for (int run = 0; run < 2; ++run) { // the same files always give the same list
        QStringList order;
        for (const ScanItem& item : scan(scanner())) {
            const QString folder = item.url.mid(home().size() + 1).section('/', 0, 0);
            // Only consecutive items of one folder are collapsed, so a group whose items were
            // scattered would show its folder twice and fail the comparison.
            if (order.isEmpty() || order.last() != folder)
                order.append(folder);
        }
        EXPECT_EQ(order, expected);
    }
}

TEST_F(DuplicatesScannerTest, EveryGroupHasASectionOfItsOwn)
{
    // Four groups whose originals share a name and whose lengths all read "2 KB": two of one length with
    // different content, and one of a length no other group has. A fifth group's label is unique.
    const struct {
        const char* folder;
        qint64 length;
        char seed;
    } made[] = {{"a", 2000, 'a'}, {"b", 2000, 'b'}, {"c", 2001, 'c'}, {"d", 2002, 'd'}};
    for (const auto& g : made)
        for (const char* copy : {"/1/photo.jpg", "/2/photo.jpg"})
            writeFile(QLatin1String(g.folder) + QLatin1String(copy), content(g.length, g.seed));
    writeFile("e/1/unique.jpg", content(2100, 'e'));
    writeFile("e/2/unique.jpg", content(2100, 'e'));

    // Sets of folders show both failures: two groups under one label give a set of 2, and fewer
    // than five labels give a smaller map.
    QMap<QString, QSet<QString>> folders; // category -> the groups' folders under it
    for (const ScanItem& item : scan(scanner()))
        folders[item.category].insert(item.url.mid(home().size() + 1).section('/', 0, 0));
    ASSERT_EQ(folders.size(), 5) << folders.keys().join(" | ").toStdString();
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString();
    // A label that clashes with no other stays plain; only the four photo.jpg groups get an
    // addition in brackets to tell them apart.
    EXPECT_TRUE(folders.contains(QStringLiteral("unique.jpg \u2014 2 copies, 2 KB each")));
    for (const QString& category : folders.keys())
        EXPECT_TRUE(category.startsWith(QStringLiteral("unique.jpg")) ||
                    category.startsWith(QStringLiteral("photo.jpg \u2014 2 copies, 2 KB each (")))
            << category.toStdString();
}

TEST_F(DuplicatesScannerTest, CopiesBeyondThePathLimitAreFound)
{
    // 8 identical files on each of 100 levels, most of them past PATH_MAX: one group of them all.
    const QByteArray root = QFile::encodeName(makeDir("deep"));
    constexpr int levels = 100;
    // Each level adds a 60-byte name and a slash, so 100 levels come to about 6100 bytes. The tree
    // must be complete, or the expected item count below would not hold.
    ASSERT_EQ(test::makeDeepTree(root, levels, QByteArray(60, 'd'), content(kMin, 'l')), levels);
    const QList<ScanItem> items = scan(scanner());
    EXPECT_EQ(items.size(), levels * test::deepTreeFilesPerLevel);
    QSet<QString> categories;
    qsizetype longest = 0;
    for (const ScanItem& item : items) {
        categories.insert(item.category);
        // PATH_MAX counts bytes, so the encoded path is measured rather than the number of QString
        // characters.
        longest = std::max(longest, QFile::encodeName(item.url).size());
    }
    EXPECT_EQ(categories.size(), 1);
    // Confirms that the result really holds paths longer than 4096 bytes, so the test cannot pass
    // on short ones alone.
    EXPECT_GT(longest, 4096);
}

TEST_F(DuplicatesScannerTest, PrunedPlacesAreNeverComparedButARootElsewhereKeepsItsLibrary)
{
    // Each of these would pair with "kept" if it were compared.
    const QByteArray data = content(2000, 'p');
    for (const char* name : {"Library/a", "Library/Caches/b", ".hidden", ".dir/c", "App.app/Contents/d",
                             "proj/node_modules/e", "proj/.git/f", "kept"})
        writeFile(QLatin1String(name), data);
    // The byte 0xff never occurs in valid UTF-8, so this name has to be created through the native
    // call.
    test::makeNativeFile(QFile::encodeName(home()) + "/bad\xff", data);
    EXPECT_TRUE(scan(scanner()).isEmpty());
    // If home were recognised by comparing strings, this spelling would miss it and the files in
    // Library would pair with "kept".
    EXPECT_TRUE(scan(scanner(home() + "/./")).isEmpty()); // the same home, spelt otherwise
    writeFile("proj/Node_modules/g", data);               // exclusions match case-sensitively
    EXPECT_EQ(groups(scan(scanner())), (QList<QStringList>{{"kept", "proj/Node_modules/g"}}));
}

TEST_F(DuplicatesScannerTest, UnreadableVanishedShrunkAndReplacedFilesDropOut)
{
    const QByteArray data = content(3000, 'v');
    for (int i = 0; i < 6; ++i) {
        writeFile(QStringLiteral("f%1").arg(i), data);
        setModificationTime(QStringLiteral("f%1").arg(i), 1600000000 + i);
    }
    // Root can read a file whatever its mode, so the locked file needs an ordinary user to be
    // unreadable.
    KELVORA_RUN_UNPRIVILEGED();
    // The first file walked is read first; the others change behind the walk's back before they are read.
    QStringList order;
    FileWalker walker(home());
    while (const auto* entry = walker.next())
        if (entry->name().startsWith('f'))
            order.append(entry->path());
    ASSERT_EQ(order.size(), 6);
    // The roles follow the walk order: the second file stays intact as the partner of the first,
    // and each of the other four fails in its own way.
    const QString first = order[0], kept = order[1], gone = order[2], fifo = order[3], shrunk = order[4],
                  locked = order[5];
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    bool changed = false;
    const QList<ScanItem> items = scanner().scan(
        [&](const ScanProgress& p) {
            // Acts once, at the report for the first file. By then the walk has already listed the
            // others, so the scanner holds outdated facts about them.
            if (changed || p.currentPath != first)
                return;
            changed = true;
            QFile::remove(gone);
            QFile::remove(fifo);
            // Opening a FIFO for reading normally blocks until a writer appears, so the scanner
            // must also get past this file without hanging.
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            // 1500 bytes is still above the minimum of 1000, so it is the changed length that
            // drops the file.
            ASSERT_EQ(::truncate(QFile::encodeName(shrunk).constData(), 1500), 0);
        },
        {});
    ::chmod(QFile::encodeName(locked).constData(), 0644);
    EXPECT_TRUE(changed);
    QStringList found;
    for (const ScanItem& item : items)
        found.append(item.url);
    found.sort();
    QStringList expected{first, kept};
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(DuplicatesScannerTest, WalkReportsCarryNothingAndCancellationWaitsForTheGroupsEnd)
{
    for (int i = 0; i < 600; ++i)
        writeFile(QStringLiteral("many/f%1").arg(i));
    scan(scanner());
    // The folder and its 600 files make 601 entries, enough for two walk reports. Nothing is
    // compared, so no other report follows.
    ASSERT_EQ(m_reports.size(), 2);
    EXPECT_EQ(m_reports[0], (ScanProgress{home(), 0, 0}));
    EXPECT_EQ(m_reports[1], (ScanProgress{path("many"), 0, 0}));

    for (int i = 0; i < 4; ++i) {
        writeFile(QStringLiteral("g1/x%1").arg(i), content(2000, 'g'));
        writeFile(QStringLiteral("g2/y%1").arg(i), content(3000, 'h'));
    }
    std::stop_source stop;
    QStringList readAfterStop;
    const DuplicatesScanner s = scanner();
    EXPECT_THROW(s.scan(
                     [&](const ScanProgress& p) {
                         // Once the stop is requested, every later report is collected. Walk
                         // reports name folders, and the pattern on the last path part waits for a
                         // file called x or y.
                         if (stop.stop_requested())
                             readAfterStop.append(p.currentPath);
                         else if (p.currentPath.section('/', -1).contains(QRegularExpression("^[xy]")))
                             stop.request_stop(); // at the first file of the first length group
                     },
                     stop.get_token()),
                 Cancelled);
    // The rest of that group is still read (3 more files, then 3 copies reported); the next group is not.
    EXPECT_EQ(readAfterStop.size(), 6);
    // Section -2 is the parent folder, g1 or g2. All six paths must share it, whichever length
    // group came first.
    for (const QString& p : readAfterStop)
        EXPECT_EQ(p.section('/', -2, -2), readAfterStop.first().section('/', -2, -2));

    std::stop_source before;
    before.request_stop();
    // A stop requested before the start ends the scan with Cancelled too, not with an empty list.
    EXPECT_THROW(scan(s, before.get_token()), Cancelled);
}

TEST_F(DuplicatesScannerTest, RootOutsideHomeAndMissingRoot)
{
    const QString outside = test::makeScratchDir("elsewhere");
    const QByteArray data = content(2000, 'o');
    for (const char* name : {"/Library/a", "/Library/b", "/.hidden-1", "/.hidden-2"}) {
        const QString file = outside + QLatin1String(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    const QList<ScanItem> items = scan(scanner(outside));
    // Two items and not four: hidden files are still passed over under a root outside home.
    ASSERT_EQ(items.size(), 2); // only the home folder's own Library is pruned
    EXPECT_TRUE(items[0].url.startsWith(outside + "/Library/"));

    writeFile("Library/sub/a", data);
    writeFile("Library/sub/b", data);
    // Choosing a root inside the home folder's Library does not lift the exclusion, although the
    // two files there are equal.
    EXPECT_TRUE(scan(scanner(path("Library/sub"))).isEmpty());
    EXPECT_TRUE(scan(scanner(path("missing"))).isEmpty());
    // scan() clears the list on each call, so this speaks of the missing root only: no exception,
    // no items and no report.
    EXPECT_TRUE(m_reports.isEmpty());
}

} // namespace
