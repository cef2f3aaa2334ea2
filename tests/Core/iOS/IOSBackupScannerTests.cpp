/*
 * Checks how device backups in the home Library are found, described, measured and sorted. The
 * fixture creates backup folders with an optional data file and an optional Info.plist; a scan
 * then gives one entry per visible folder, whose name, version and date come from the plist or
 * fall back to defaults. Where order does not matter, results are looked up by path; where it
 * does, they are compared with the directory listing, since backups of equal size keep that order.
 * Tests about permissions write their files first and take the rights away afterwards.
 */
#include "Core/iOS/IOSBackupScanner.h"

#include "Platform/FileSystem.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;

namespace {

// Relative to the test home; path() makes it absolute.
const QString kRoot = QStringLiteral("Library/Application Support/MobileSync/Backup");

// Wraps the body in the XML header and the plist element. The body need not be a dictionary, which
// the array case below relies on.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

class IOSBackupScannerTest : public kelvora::test::TempHome {
protected:
    QString backup(const QString& name) const { return path(kRoot + QLatin1Char('/') + name); }
    // With dataBytes at 0 there is no data file, and with nullopt no Info.plist, whereas a broken
    // byte array is still written. The data lies one folder down, so measuring has to descend. A
    // plist takes up space too, so tests that compare only the data size pass nullopt. Returns the
    // absolute path, the form in which a scan reports it.
    QString makeBackup(const QString& name, qint64 dataBytes, const std::optional<QByteArray>& info) const
    {
        makeDir(kRoot + QLatin1Char('/') + name);
        if (dataBytes > 0)
            writeFile(kRoot + QLatin1Char('/') + name + QStringLiteral("/ab/data"), dataBytes, 'd');
        if (info)
            writeFile(kRoot + QLatin1Char('/') + name + QStringLiteral("/Info.plist"), *info);
        return backup(name);
    }
    // The folders of the root in the order the file system lists them, which is the scan's order.
    QStringList listingOrder() const
    {
        QStringList folders;
        // The listing is unwrapped without a check, so the root must exist and be readable when
        // this is called.
        const QStringList entries = FileSystem::listDirectory(path(kRoot), true).value();
        for (const QString& entry : entries)
            if (FileSystem::isDirectory(entry))
                folders.append(entry);
        return folders;
    }
};

// Returns a pointer into the given list, valid only as long as that list lives and stays
// unchanged. It is null if no backup has the path, so callers assert on it before reading a field.
const IOSBackup* find(const QList<IOSBackup>& backups, const QString& url)
{
    for (const IOSBackup& b : backups)
        if (b.url == url)
            return &b;
    return nullptr;
}

} // namespace

TEST_F(IOSBackupScannerTest, RootIsUnderTheHomeLibrary)
{
    EXPECT_EQ(IOSBackupScanner().backupRoot(), path(kRoot));
}

TEST_F(IOSBackupScannerTest, MissingOrPlainFileRootGivesNothing)
{
    int calls = 0;
    // One counter serves both scans, so the final zero covers the missing root as well as the root
    // that is a plain file.
    const ProgressCallback count = [&](const ScanProgress&) { ++calls; };
    EXPECT_TRUE(IOSBackupScanner().scan(count).isEmpty());
    writeFile(kRoot, "not a folder");
    EXPECT_TRUE(IOSBackupScanner().scan(count).isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST_F(IOSBackupScannerTest, ReadsInfoPlistFieldsByTheirKind)
{
    const QString full = makeBackup("full", 0,
                                    plist("<dict><key>Device Name</key><string>Ann's iPhone</string>"
                                          "<key>Product Version</key><string>17.2</string>"
                                          "<key>Last Backup Date</key><date>2024-03-01T10:20:30Z</date>"
                                          "<key>Unrelated</key><integer>4</integer></dict>"));
    const QString missing = makeBackup("no-info", 0, std::nullopt);
    // A field is used only if its plist type fits. The date given as text is dropped, while the
    // two strings beside it are kept.
    const QString textDate =
        makeBackup("text-date", 0,
                   plist("<dict><key>Device Name</key><string>iPad</string>"
                         "<key>Product Version</key><string>16.0</string>"
                         "<key>Last Backup Date</key><string>yesterday</string></dict>"));
    // The reverse case: the integer name gives way to the folder name and the real version is
    // dropped, with neither 7 nor 17.1 turned into text, while the proper date is kept.
    const QString numberName = makeBackup("number-name", 0,
                                          plist("<dict><key>Device Name</key><integer>7</integer>"
                                                "<key>Product Version</key><real>17.1</real>"
                                                "<key>Last Backup Date</key><date>2023-01-02T03:04:05Z</date>"
                                                "</dict>"));
    // An empty string is still a string, so the name stays empty instead of falling back to the
    // folder name.
    const QString emptyName =
        makeBackup("empty-name", 0, plist("<dict><key>Device Name</key><string></string></dict>"));
    const QString array = makeBackup("array", 0, plist("<array><string>Device Name</string></array>"));
    // The length is passed explicitly because the data begins with a zero byte, where a length
    // found by searching for the terminator would end: 2 control bytes and 11 characters make 13.
    const QString garbage = makeBackup("garbage", 0, QByteArray("\x00\x01not a plist", 13));
    const QString folderInfo = makeBackup("folder-info", 0, std::nullopt);
    makeDir(kRoot + QStringLiteral("/folder-info/Info.plist"));

    const QList<IOSBackup> backups = IOSBackupScanner().scan({});
    // An unusable plist costs a backup its details but not its place in the list.
    ASSERT_EQ(backups.size(), 8);

    const IOSBackup* f = find(backups, full);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->deviceName, QStringLiteral("Ann's iPhone"));
    EXPECT_EQ(f->productVersion, QStringLiteral("17.2"));
    // The Z in the plist means UTC, so the expected value is built in UTC too and the test does
    // not depend on the machine's time zone.
    EXPECT_EQ(f->lastBackupDate, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));

    const IOSBackup* t = find(backups, textDate);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->deviceName, QStringLiteral("iPad"));
    EXPECT_EQ(t->productVersion, QStringLiteral("16.0"));
    EXPECT_FALSE(t->lastBackupDate);

    const IOSBackup* n = find(backups, numberName);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->deviceName, QStringLiteral("number-name"));
    EXPECT_FALSE(n->productVersion);
    EXPECT_TRUE(n->lastBackupDate);

    const IOSBackup* e = find(backups, emptyName);
    ASSERT_TRUE(e);
    // Qt compares a null and an empty string as equal, so this accepts either but not the folder
    // name.
    EXPECT_EQ(e->deviceName, QString());

    for (const QString& url : {missing, array, garbage, folderInfo}) {
        const IOSBackup* b = find(backups, url);
        ASSERT_TRUE(b) << url.toStdString();
        EXPECT_EQ(b->deviceName, QFileInfo(url).fileName());
        EXPECT_FALSE(b->productVersion);
        EXPECT_FALSE(b->lastBackupDate);
    }
}

TEST_F(IOSBackupScannerTest, ListsOnlyVisibleFoldersAndLinksToFolders)
{
    const QString real = makeBackup("real", 5000, std::nullopt);
    makeBackup(".hidden", 5000, std::nullopt);
    writeFile(kRoot + QStringLiteral("/plain-file"), "x");
    // The target lies outside the root and is empty. The link is still listed, under its own path
    // and not that of the target.
    const QString outside = makeDir("elsewhere/linked");
    makeSymlink(kRoot + QStringLiteral("/link-to-folder"), outside);
    makeSymlink(kRoot + QStringLiteral("/dangling"), path("gone"));
    makeSymlink(kRoot + QStringLiteral("/link-to-file"), path(kRoot + QStringLiteral("/plain-file")));

    const QList<IOSBackup> backups = IOSBackupScanner().scan({});
    QStringList urls;
    for (const IOSBackup& b : backups)
        urls.append(b.url);
    urls.sort();
    EXPECT_EQ(urls, QStringList({backup("link-to-folder"), real}));
}

TEST_F(IOSBackupScannerTest, LargestFirstAndEqualSizesKeepListingOrder)
{
    // Several equal-sized backups, so that a sort that is not stable would show.
    for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6"})
        makeBackup(QString::fromLatin1(name), 5000, std::nullopt);
    const QString big = makeBackup("big", 40000, std::nullopt);
    // Nothing at all is inside, so the size is 0, yet the folder is listed and comes last.
    const QString empty = makeBackup("empty", 0, std::nullopt);

    QList<ScanProgress> reports;
    const QList<IOSBackup> backups =
        IOSBackupScanner().scan([&](const ScanProgress& p) { reports.append(p); });

    ASSERT_EQ(backups.size(), 8);
    EXPECT_EQ(backups.first().url, big);
    EXPECT_EQ(backups.first().sizeInBytes, allocatedSize(big + QStringLiteral("/ab/data")));
    EXPECT_EQ(backups.last().url, empty);
    EXPECT_EQ(backups.last().sizeInBytes, 0);

    // The listing without the two backups whose places are known gives the order that a stable
    // sort must keep for the rest.
    QStringList expectedMiddle;
    const QStringList order = listingOrder();
    for (const QString& folder : order)
        if (folder != big && folder != empty)
            expectedMiddle.append(folder);
    QStringList middle;
    // Index 0 is the big backup and index 7 the empty one, so 1 to 6 are the equal six.
    for (qsizetype i = 1; i < 7; ++i) {
        middle.append(backups[i].url);
        EXPECT_EQ(backups[i].sizeInBytes, allocatedSize(backups[i].url + QStringLiteral("/ab/data")));
    }
    EXPECT_EQ(middle, expectedMiddle);

    // One report per folder, in listing order, naming the folder.
    QStringList reported;
    for (const ScanProgress& p : reports)
        reported.append(p.currentPath);
    // Reports follow the listing and not the sorted result, so the big backup is named wherever
    // the listing has it.
    EXPECT_EQ(reported, order);
}

TEST_F(IOSBackupScannerTest, MeasuresHiddenFilesAndGivesFreshIdentities)
{
    const QString b = makeBackup("b", 3000, std::nullopt);
    // A leading dot hides a folder only from the list of backups; inside a backup, hidden content
    // is measured like the rest.
    const QString hidden = writeFile(kRoot + QStringLiteral("/b/.hidden/x"), 9000, 'h');
    const QList<IOSBackup> first = IOSBackupScanner().scan({});
    const QList<IOSBackup> second = IOSBackupScanner().scan({});
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].sizeInBytes, allocatedSize(b + QStringLiteral("/ab/data")) + allocatedSize(hidden));
    EXPECT_EQ(first[0].sizeInBytes, second[0].sizeInBytes);
    EXPECT_EQ(first[0].deviceName, second[0].deviceName);
    // An id lasts for one scan only. To find the same backup in a later scan, compare the path.
    EXPECT_NE(first[0].id, second[0].id);
}

TEST_F(IOSBackupScannerTest, UnreadablePartsAreListedWithDefaults)
{
    // The plist names the device X, so the folder name in the result shows that the plist could
    // not be reached.
    const QString locked =
        makeBackup("locked", 5000, plist("<dict><key>Device Name</key><string>X</string></dict>"));
    const QString secret =
        makeBackup("secret-info", 5000, plist("<dict><key>Device Name</key><string>Y</string></dict>"));
    KELVORA_RUN_UNPRIVILEGED();
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret + QStringLiteral("/Info.plist")).constData(), 0), 0);

    const QList<IOSBackup> backups = IOSBackupScanner().scan({});
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    ASSERT_EQ(backups.size(), 2);
    const IOSBackup* l = find(backups, locked);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->deviceName, QStringLiteral("locked"));
    // Nothing inside a folder with mode 0 can be looked at, which gives a size of 0 and not an
    // error.
    EXPECT_EQ(l->sizeInBytes, 0);
    const IOSBackup* s = find(backups, secret);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->deviceName, QStringLiteral("secret-info"));
    // Reading the plist is refused, but its size comes from its metadata, for which access to the
    // folder is enough. It therefore still counts.
    EXPECT_EQ(s->sizeInBytes, allocatedSize(secret + QStringLiteral("/ab/data")) +
                                  allocatedSize(secret + QStringLiteral("/Info.plist")));
}

TEST_F(IOSBackupScannerTest, UnreadableRootGivesNothing)
{
    // A backup does exist, so the empty result below is due to the permissions alone.
    makeBackup("x", 0, std::nullopt);
    KELVORA_RUN_UNPRIVILEGED();
    ASSERT_EQ(::chmod(QFile::encodeName(path(kRoot)).constData(), 0), 0);
    EXPECT_TRUE(IOSBackupScanner().scan({}).isEmpty());
    ::chmod(QFile::encodeName(path(kRoot)).constData(), 0755);
}
