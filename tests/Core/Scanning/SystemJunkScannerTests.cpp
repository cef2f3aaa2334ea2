/*
 * Runs the junk scanner over a made-up home, temporary folder and Trash, and checks which items it
 * reports, in which order, how large and whether preselected. A test lays out files through the
 * fixture, scans with a fixed set of running applications, and compares the items or progress
 * reports with sizes measured from the same files. The rule for preselecting caches is also tested
 * directly, as a function of a name and the running identifiers. Cancellation and unreadable or
 * oddly named entries have tests of their own.
 */
#include "Core/Scanning/SystemJunkScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "fixtures/PlistFixtures.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

namespace {

// Holds the parts of a ScanItem that a test can predict. Items built from the same values still
// differ in their id, so results are copied into this struct before they are compared. The stream
// operator makes a failed comparison readable.
struct Finding {
    QString url;
    QString displayName;
    QString category;
    qint64 size;
    bool selected;
    friend bool operator==(const Finding&, const Finding&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Finding& f)
    {
        return out << f.url.toStdString() << " '" << f.displayName.toStdString() << "' "
                   << f.category.toStdString() << ' ' << f.size << (f.selected ? " selected" : "");
    }
};

std::vector<Finding> findings(const QList<ScanItem>& items)
{
    std::vector<Finding> out;
    for (const ScanItem& item : items)
        out.push_back(
            {item.url, item.displayName, item.category, item.sizeInBytes, item.selectableByDefault});
    return out;
}

// The lambda keeps its own copy of the set, so the scanner gets the same answer however often it
// asks and does not depend on the argument's lifetime.
SystemJunkScanner scannerWithRunning(QSet<QString> running)
{
    return SystemJunkScanner([running] { return running; });
}

} // namespace

class SystemJunkScannerTest : public kelvora::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        const auto temporary = Paths::temporaryFolder();
        // The tests write into this folder and the Trash. If either path lies outside the test
        // root, the failed assertion ends the setup and the test body does not run.
        ASSERT_TRUE(temporary && temporary->startsWith(test::testRoot()));
        m_temporary = *temporary;
        m_trash = Paths::trashFolder();
        ASSERT_TRUE(m_trash.startsWith(test::testRoot()));
    }

    // A file of `blocks` kibibytes, so that sizes differ by whole blocks and sort predictably.
    QString file(const QString& relative, int kibibytes)
    {
        return writeFile(relative, kibibytes * 1024, 'j');
    }
    // Takes an absolute path, unlike file(), because the temporary folder and the Trash are known
    // to the fixture only by their absolute paths.
    QString outside(const QString& absolute, int kibibytes)
    {
        test::writeBytes(absolute, QByteArray(kibibytes * 1024, 'j'));
        return absolute;
    }

    QString m_temporary;
    QString m_trash;
};

TEST_F(SystemJunkScannerTest, FindsEveryLocationBiggestFirstWithItsPreselection)
{
    // The contents written for the eight findings add up to 72, 56, 48, 40, 32, 24, 16 and 16 KiB,
    // which gives the expected order. The last two tie unless the temporary folder holds more than
    // the scratch file, and a tie keeps the order of discovery, with the temporary folder before
    // the Trash.
    const QString appCache = file("Library/Caches/org.example.Editor/blob", 64);
    file("Library/Caches/org.example.Editor/nested/more", 8);
    const QString appleCache = file("Library/Caches/com.apple.Safari/db", 56);
    const QString runningCache = file("Library/Caches/org.example.Player", 48);
    // This entry and the next three must leave no finding: a hidden folder, an empty folder, an
    // empty file and a link. At 200 KiB the hidden one would head the list if it were picked up.
    file("Library/Caches/.hidden/big", 200);
    makeDir("Library/Caches/empty-folder");
    writeFile("Library/Caches/empty-file", QByteArray());
    makeSymlink("Library/Caches/link", appCache);
    const QString log = file("Library/Logs/install.log", 40);
    const QString derived = file("Library/Developer/Xcode/DerivedData/App-abc/Build/x.o", 32);
    const QString simulator = file("Library/Developer/CoreSimulator/Caches/dyld/cache", 24);
    const QString temporary = outside(m_temporary + "/scratch.tmp", 16);
    const QString trashed = outside(m_trash + "/files/old.txt", 12);
    outside(m_trash + "/info/old.txt.trashinfo", 4);

    // The empty arguments mean no progress callback and a stop token that can never ask to stop.
    const auto items = scannerWithRunning({QStringLiteral("org.example.Player")}).scan({}, {});

    const auto sizeOf = [](const QString& path) { return FileSizeCalculator::totalSize(path); };
    const QString editor = path("Library/Caches/org.example.Editor");
    const QString app = path("Library/Developer/Xcode/DerivedData/App-abc");
    const QString simulatorCaches = path("Library/Developer/CoreSimulator/Caches");
    // Caches, logs and DerivedData are reported child by child, while the simulator caches, the
    // temporary folder and the Trash are one item each for the whole folder. Of the three user
    // caches only the editor's is preselected: one of the others has an Apple name and the other
    // belongs to a running application.
    const std::vector<Finding> expected = {
        {editor, "org.example.Editor", "User Caches", sizeOf(editor), true},
        {path("Library/Caches/com.apple.Safari"), "com.apple.Safari", "User Caches",
         allocatedSize(appleCache), false},
        {runningCache, "org.example.Player", "User Caches", allocatedSize(runningCache), false},
        {log, "install.log", "Log Files", allocatedSize(log), true},
        {app, "App-abc", "Xcode Junk", allocatedSize(derived), true},
        {simulatorCaches, "Caches", "Xcode Junk", allocatedSize(simulator), false},
        {m_temporary, QDir(m_temporary).dirName(), "Temporary Files", sizeOf(m_temporary), false},
        {m_trash, QDir(m_trash).dirName(), "Trash", sizeOf(m_trash), false},
    };
    EXPECT_EQ(findings(items), expected);
    // At least, not equal, since the temporary folder can hold more than the scratch file.
    EXPECT_GE(sizeOf(m_temporary), allocatedSize(temporary));
    EXPECT_EQ(sizeOf(editor),
              allocatedSize(appCache) + allocatedSize(path("Library/Caches/org.example.Editor/nested/more")));
    EXPECT_EQ(sizeOf(m_trash), allocatedSize(trashed) + allocatedSize(m_trash + "/info/old.txt.trashinfo"));
}

TEST_F(SystemJunkScannerTest, BuildProductsStayUnselectedWhileXcodeRuns)
{
    file("Library/Developer/Xcode/DerivedData/One-x/a", 8);
    file("Library/Developer/Xcode/DerivedData/Two-y/b", 4);
    // Unlike the cache rule, this one relaxes neither letter case nor containment, so a helper
    // whose identifier merely starts with Xcode's does not unselect the build products.
    const std::pair<QSet<QString>, bool> cases[] = {
        {{}, true},
        {{QStringLiteral("com.apple.dt.Xcode")}, false},
        {{QStringLiteral("com.apple.dt.xcode")}, true}, // the identifier is matched exactly
        {{QStringLiteral("com.apple.dt.Xcode.helper")}, true},
    };
    for (const auto& [running, selected] : cases) {
        const auto items = scannerWithRunning(running).scan({}, {});
        ASSERT_EQ(items.size(), 2);
        for (const ScanItem& item : items) {
            EXPECT_EQ(item.category, QStringLiteral("Xcode Junk"));
            EXPECT_EQ(item.selectableByDefault, selected) << running.values().value(0).toStdString();
        }
    }
}

TEST(SystemJunkCacheRule, DecidesByNameAndRunningIdentifiers)
{
    const QString combiningE = QStringLiteral("e\u0301xa"); // three characters, four UTF-16 units
    // A cache stays unselected if its name begins with "com.apple.", dot included, or if it
    // matches a running identifier regardless of case. Containment in either direction counts as a
    // match, but needs at least four characters: "exam" is found inside org.example.app, "exa" is
    // too short, and "EXA" still equals "exa". Characters are counted rather than UTF-16 units, or
    // combiningE would pass as four. Lower-casing leaves the ß in "Straße" as it is, so it does
    // not match "strasse".
    const struct {
        QString name;
        QSet<QString> running;
        bool preselected;
    } cases[] = {
        {"com.apple.Safari", {}, false},
        {"COM.Apple.Music", {}, false},
        {"com.applesauce.app", {}, true},
        {"org.example.App", {}, true},
        {"org.example.App", {"ORG.EXAMPLE.app"}, false},
        {"example", {"org.example.app"}, false},                // contained in a running identifier
        {"org.example.app.Helper", {"org.example.app"}, false}, // contains a running identifier
        {"exam", {"org.example.app"}, false},                   // four characters are enough
        {"exa", {"org.example.app"}, true},                     // three are compared for equality only
        {"EXA", {"exa"}, false},
        {combiningE, {"org.e\u0301xample"}, true},
        {"日本語", {"jp.日本語.viewer"}, true},
        {"日本語x", {"jp.日本語x.viewer"}, false},
        {"anything", {""}, true}, // an application without an identifier matches nothing
        {"Straße", {"de.STRASSE.maps"}, true},
        {"ÉCOLE", {"fr.école.app"}, false}, // Unicode lower-casing
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemJunkScanner::mayPreselectCache(c.name, c.running), c.preselected)
            << c.name.toStdString() << " running " << c.running.values().value(0).toStdString();
}

TEST_F(SystemJunkScannerTest, ReportsProgressOnlyForLocationsThatExist)
{
    const QString log = file("Library/Logs/a.log", 8);
    const QString trashed = outside(m_trash + "/files/t", 4);
    QList<ScanProgress> reports;
    const auto items = scannerWithRunning({}).scan([&](const ScanProgress& p) { reports.append(p); }, {});

    const qint64 logSize = allocatedSize(log);
    const qint64 temporarySize = FileSizeCalculator::totalSize(m_temporary);
    const qint64 trashSize = allocatedSize(trashed);
    // An entry is reported twice, before measuring with the totals so far and afterwards with
    // itself added: the log goes from 0 items and 0 bytes to 1 item and logSize. The temporary
    // folder then starts from those totals. Folders that this test does not create, such as
    // Library/Caches, are expected to leave no report.
    QList<ScanProgress> expected = {{log, 0, 0}, {log, 1, logSize}, {m_temporary, 1, logSize}};
    qint64 count = 1;
    qint64 bytes = logSize;
    if (temporarySize > 0) // whatever the test harness keeps there
        expected.append({m_temporary, ++count, bytes += temporarySize});
    // If the temporary folder was empty, it had only its first report and added nothing, so the
    // Trash starts from the log's totals alone.
    expected.append({m_trash, count, bytes});
    expected.append({m_trash, count + 1, bytes + trashSize});
    EXPECT_EQ(reports, expected);
    // The items are the log, the temporary folder if it held anything, and the Trash, which count
    // does not include yet.
    EXPECT_EQ(items.size(), count + 1);
}

TEST_F(SystemJunkScannerTest, EqualSizesKeepTheOrderOfDiscovery)
{
    // All seven findings are single files of 4 KiB, so comparing sizes cannot order them and only
    // a stable sort keeps them as they were discovered.
    for (const char* name : {"c1", "c2", "c3", "c4"})
        file(QStringLiteral("Library/Caches/") + QLatin1String(name), 4);
    file("Library/Logs/l1", 4);
    file("Library/Logs/l2", 4);
    outside(m_trash + "/files/t", 4);
    ::rmdir(QFile::encodeName(m_trash + "/info").constData());

    // The expected order is read from the directory listing and not from the names, because a file
    // system need not list entries alphabetically.
    QStringList discovered = FileSystem::listDirectory(path("Library/Caches"), true).value();
    discovered += FileSystem::listDirectory(path("Library/Logs"), true).value();
    discovered += m_trash + "/files"; // stands for the Trash, measured as one
    QStringList found;
    // The temporary folder is left out because its size, and with it its place in the list,
    // depends on what else is stored there.
    for (const ScanItem& item : scannerWithRunning({}).scan({}, {}))
        if (item.category != QStringLiteral("Temporary Files"))
            found.append(item.url == m_trash ? m_trash + "/files" : item.url);
    EXPECT_EQ(found, discovered);
}

TEST_F(SystemJunkScannerTest, CancellationStopsBeforeTheNextLocationOrChild)
{
    file("Library/Caches/one", 8);
    file("Library/Caches/two", 8);
    file("Library/Logs/log", 8);

    // With the request made before the start, the scan must throw before its first report.
    std::stop_source early;
    early.request_stop();
    int reports = 0;
    EXPECT_THROW(scannerWithRunning({}).scan([&](const ScanProgress&) { ++reports; }, early.get_token()),
                 Cancelled);
    EXPECT_EQ(reports, 0);

    // Asked to stop while the first child is measured: that child is finished, nothing after it is looked at.
    std::stop_source during;
    QStringList paths;
    EXPECT_THROW(scannerWithRunning({}).scan(
                     [&](const ScanProgress& p) {
                         paths.append(p.currentPath);
                         during.request_stop();
                     },
                     during.get_token()),
                 Cancelled);
    // The two reports are the ones before and after measuring the same child. The request came
    // with the first, so the second shows that a measurement under way is completed and the token
    // is looked at again before the next child.
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], paths[1]);

    // The same between two whole-folder locations.
    std::stop_source atTemporary;
    paths.clear();
    EXPECT_THROW(scannerWithRunning({}).scan(
                     [&](const ScanProgress& p) {
                         paths.append(p.currentPath);
                         // The request comes with the first report for the temporary folder. The
                         // Trash is next in the scan order, so a missed check would show up as its
                         // path in the list.
                         if (p.currentPath == m_temporary)
                             atTemporary.request_stop();
                     },
                     atTemporary.get_token()),
                 Cancelled);
    EXPECT_FALSE(paths.contains(m_trash));
}

TEST_F(SystemJunkScannerTest, LoopsAndUndecodableNamesAreMeasuredButNeverFindings)
{
    const QString readable = file("Library/Caches/org.example.Tool/readable", 4);
    // The link leads back to a folder above it, so following it would never end or would count the
    // cache again.
    makeSymlink("Library/Caches/org.example.Tool/loop", path("Library/Caches"));
    const QByteArray caches = QFile::encodeName(path("Library/Caches"));
    qint64 nestedBadSize = 0;
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8, so these names do not survive a
    // conversion to QString and back. The files are therefore created through byte paths with open
    // instead of the fixture's helpers.
    for (const QByteArray& bad : {caches + "/bad-\xff-top", caches + "/org.example.Tool/bad-\xfe"}) {
        const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, QByteArray(4096, 'b').constData(), 4096), 4096);
        struct stat st {};
        ::fstat(fd, &st);
        // st_blocks counts units of 512 bytes whatever the block size of the file system. Each
        // pass overwrites the value, so after the loop it belongs to the second file, the one
        // inside org.example.Tool.
        nestedBadSize = static_cast<qint64>(st.st_blocks) * 512;
        ::close(fd);
    }

    const auto items = scannerWithRunning({}).scan({}, {});
    QList<ScanItem> cacheItems;
    for (const ScanItem& item : items)
        if (item.category == QStringLiteral("User Caches"))
            cacheItems.append(item);
    // The badly named file directly in Caches gives no finding of its own, while the nested one
    // still adds to the size of its folder.
    ASSERT_EQ(cacheItems.size(), 1);
    EXPECT_EQ(cacheItems[0].url, path("Library/Caches/org.example.Tool"));
    EXPECT_EQ(cacheItems[0].sizeInBytes, allocatedSize(readable) + nestedBadSize);
}

TEST_F(SystemJunkScannerTest, UnreadableEntriesCountNothing)
{
    file("Library/Caches/org.example.Tool/locked/inner", 8);
    const QString readable = file("Library/Caches/org.example.Tool/readable", 4);
    file("Library/Logs/x.log", 4);
    const QString trashed = outside(m_trash + "/files/t", 4);
    // Mode bits do not hold back root, so the locks below mean something only for an ordinary
    // user. The files are written before this point.
    KELVORA_RUN_UNPRIVILEGED();
    // A failed ASSERT in here leaves only the lambda, and the test goes on.
    const auto lock = [&](const QString& relative, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path(relative)).constData(), mode), 0);
    };
    lock("Library/Caches/org.example.Tool/locked", 0);
    lock("Library/Logs", 0);

    const auto items = scannerWithRunning({}).scan({}, {});

    // The modes are put back before the results are judged, so the temporary home can be cleaned
    // up whatever the outcome.
    lock("Library/Logs", 0755);
    lock("Library/Caches/org.example.Tool/locked", 0755);
    QStringList urls;
    for (const ScanItem& item : items) {
        urls.append(item.url);
        // The size is compared only if the item was found; the check after the loop makes sure
        // that it was.
        if (item.url == path("Library/Caches/org.example.Tool")) {
            EXPECT_EQ(item.sizeInBytes, allocatedSize(readable));
        }
    }
    EXPECT_TRUE(urls.contains(path("Library/Caches/org.example.Tool")));
    EXPECT_TRUE(urls.contains(m_trash)) << "an unreadable location must not end the scan";
    for (const QString& url : urls)
        EXPECT_FALSE(url.startsWith(path("Library/Logs"))) << "an unreadable location lists as empty";
    Q_UNUSED(trashed);
}
