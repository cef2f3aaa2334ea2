/*
 * Builds application bundles and Library files under scratch folders and checks what
 * AppInventoryScanner makes of them: which entries are listed, their sizes and order, the
 * leftovers matched by bundle identifier, progress reports and cancellation. The fixture's
 * scanner() covers two roots, a system one and the Applications folder of the test home, in that
 * order. Sizes are mostly compared with FileSizeCalculator instead of fixed numbers, as the space
 * taken on disk depends on the file system. The last test checks the InstalledApp record by
 * itself.
 */
#include "Core/Scanning/AppInventoryScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "fixtures/PlistFixtures.h"
#include "Platform/FileSystem.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;
using kelvora::test::PlistFormat;

namespace {

// The part of a ScanItem that the tests compare as a list. Equality lets whole vectors be
// compared, and the stream operator makes a failed comparison readable.
struct Leftover {
    QString relativePath; // under the home folder
    QString category;
    friend bool operator==(const Leftover&, const Leftover&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Leftover& l)
    {
        return out << l.relativePath.toStdString() << " (" << l.category.toStdString() << ')';
    }
};

} // namespace

class AppInventoryScannerTest : public kelvora::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        m_system = test::makeScratchDir(QStringLiteral("Applications"));
        // Only the path is set here, not the folder. Calls of app() with this root create it.
        m_user = path("Applications");
    }

    // A bundle with `kibibytes` of content, so that totals differ by whole blocks.
    QString app(const QString& root, const QString& name, const std::optional<QString>& identifier,
                int kibibytes, PlistFormat format = PlistFormat::Xml)
    {
        return test::makeSizedAppBundle(root + QLatin1Char('/') + name, identifier, kibibytes, format);
    }

    std::vector<Leftover> leftovers(const InstalledApp& installed) const
    {
        // Besides converting, this checks what holds for each leftover: it is selected by default,
        // it is named after the last part of its path, and its size is the total of that path.
        std::vector<Leftover> out;
        for (const ScanItem& item : installed.leftovers) {
            EXPECT_TRUE(item.selectableByDefault);
            EXPECT_EQ(item.displayName, item.url.section(QLatin1Char('/'), -1));
            EXPECT_EQ(item.sizeInBytes, FileSizeCalculator::totalSize(item.url));
            // Cuts off the home folder and the slash after it: with home "/h", the path
            // "/h/Library/Caches/x" becomes "Library/Caches/x".
            out.push_back({item.url.mid(home().size() + 1), item.category});
        }
        return out;
    }

    // The default names a bundle that is not there, so no application is left out unless a test
    // passes its own path.
    AppInventoryScanner scanner(const QString& ownBundle = QStringLiteral("/nonexistent/Kelvora.app")) const
    {
        return AppInventoryScanner({m_system, m_user}, ownBundle);
    }

    QString m_system;
    QString m_user;
};

TEST_F(AppInventoryScannerTest, DefaultRootsAreTheTwoApplicationsFolders)
{
    EXPECT_EQ(AppInventoryScanner::defaultRoots(), (QStringList{QStringLiteral("/Applications"), m_user}));
}

TEST_F(AppInventoryScannerTest, LeftoversFollowTheCandidateOrderWithTheirCategories)
{
    const QString id = QStringLiteral("org.example.Editor");
    app(m_system, "Editor.app", id, 16, PlistFormat::Binary);
    // The files are written in another order than the expected list, so the result cannot pass by
    // following the order of creation.
    writeFile("Library/Containers/" + id + "/Data/c", 4096, 'c');
    writeFile("Library/WebKit/" + id + "/w", 4096, 'w');
    makeDir("Library/HTTPStorages/" + id); // exists but is empty: no leftover
    writeFile("Library/Saved Application State/" + id + ".savedState/windows.plist", 4096, 's');
    writeFile("Library/Preferences/" + id + ".plist", 4096, 'p');
    writeFile("Library/Caches/" + id + "/Cache.db", 4096, 'k');
    writeFile("Library/Application Support/" + id + "/state", 4096, 'a');
    makeSymlink("Library/Caches/" + id + ".link", path("Library/Caches/" + id)); // not a candidate name

    const auto apps = scanner().scanApps({});
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].bundleID, id);
    // The order is that of the scanner's candidates, not alphabetical: Containers comes last.
    // Saved state and WebKit data share one category.
    const std::vector<Leftover> expected = {
        {"Library/Application Support/" + id, "Application Support"},
        {"Library/Caches/" + id, "Caches"},
        {"Library/Preferences/" + id + ".plist", "Preferences"},
        {"Library/Saved Application State/" + id + ".savedState", "Other Leftovers"},
        {"Library/WebKit/" + id, "Other Leftovers"},
        {"Library/Containers/" + id, "Containers"},
    };
    EXPECT_EQ(leftovers(apps[0]), expected);
    // The total is the bundle's own size plus that of its leftovers, added up here independently
    // of totalSize().
    qint64 total = apps[0].sizeInBytes;
    for (const ScanItem& item : apps[0].leftovers)
        total += item.sizeInBytes;
    EXPECT_EQ(apps[0].totalSize(), total);
}

TEST_F(AppInventoryScannerTest, ListsOnlyTopLevelAppEntriesLargestFirst)
{
    const QString id = QStringLiteral("org.example.Big");
    // The contents differ by many blocks to make the order certain. In KiB the bundles hold 64, 32
    // and 8, the plain file 20, and the shared cache adds 40 to both copies of Big.
    const QString big = app(m_system, "Big.app", id, 64);
    const QString userBig = app(m_user, "Big.app", id, 32);
    writeFile("Library/Caches/" + id + "/blob", 40 * 1024, 'b'); // counts in both totals
    const QString small = app(m_system, "Small.app", QStringLiteral("org.example.Small"), 8);
    // Four entries that must not be listed: one below the top level, one with the suffix in
    // capitals, one hidden and one without the suffix. At 100 KiB each they would stand near the
    // front if they were let in.
    app(m_system, "Utilities/Nested.app", QStringLiteral("org.example.Nested"), 100);
    app(m_system, "Shouting.APP", QStringLiteral("org.example.Shouting"), 100);
    app(m_system, ".Hidden.app", QStringLiteral("org.example.Hidden"), 100);
    app(m_system, "Folder", QStringLiteral("org.example.Folder"), 100);
    // A plain file is listed too when its name ends in ".app". It has no identifier and therefore
    // no leftovers, and its size is its own allocated size.
    test::writeBytes(m_system + "/Plain.app", QByteArray(20 * 1024, 'f'));

    const auto apps = scanner().scanApps({});
    QStringList urls;
    for (const InstalledApp& a : apps)
        urls.append(a.url);
    EXPECT_EQ(urls, (QStringList{big, userBig, m_system + "/Plain.app", small}));
    ASSERT_EQ(apps.size(), 4);

    EXPECT_EQ(apps[0].name, QStringLiteral("Big"));
    EXPECT_EQ(apps[0].sizeInBytes, FileSizeCalculator::totalSize(big));
    EXPECT_EQ(apps[1].sizeInBytes, FileSizeCalculator::totalSize(userBig));
    // The same name and identifier in two roots make two records. Both claim the same leftovers,
    // so the cache is counted in the total of each.
    EXPECT_NE(apps[0].id, apps[1].id);
    EXPECT_EQ(leftovers(apps[0]), leftovers(apps[1]));
    EXPECT_EQ(apps[0].totalSize(),
              apps[0].sizeInBytes + FileSizeCalculator::totalSize(path("Library/Caches/" + id)));

    const InstalledApp& plain = apps[2];
    EXPECT_EQ(plain.name, QStringLiteral("Plain"));
    EXPECT_FALSE(plain.bundleID);
    EXPECT_EQ(plain.sizeInBytes, allocatedSize(m_system + "/Plain.app"));
    EXPECT_EQ(plain.totalSize(), plain.sizeInBytes);
}

TEST_F(AppInventoryScannerTest, IdentifiersThatAreNoPlainNameGiveNoLeftovers)
{
    // Each of these exists under the Library, so only the rule keeps it out.
    writeFile("Library/Caches/org/evil/x", 4096, 'e');
    // Matches the identifier written in Garbage.app below, and would turn up as a leftover if that
    // text were parsed.
    writeFile("Library/Caches/blob", 4096, 'e');
    // The identifier "." followed by ".plist" gives this very name. For ".." the path
    // Library/Caches/.. would be the Library folder itself.
    writeFile("Library/Preferences/..plist", 4096, 'e');
    // An empty identifier and a missing one are different cases: the first is reported as an empty
    // string, the second as no value.
    const std::pair<const char*, std::optional<QString>> bundles[] = {
        {"Slash.app", QStringLiteral("org/evil")},
        {"Parent.app", QStringLiteral("..")},
        {"Current.app", QStringLiteral(".")},
        {"Empty.app", QString()},
        {"Nameless.app", std::nullopt},
    };
    for (const auto& [name, identifier] : bundles)
        app(m_system, QLatin1String(name), identifier, 4);
    test::writeBytes(m_system + "/Garbage.app/Contents/Info.plist", "{ CFBundleIdentifier = blob; }");
    // Opening a FIFO for reading blocks while it has no writer, so a scanner that simply opened it
    // would hang here.
    ASSERT_TRUE(QDir().mkpath(m_system + "/Fifo.app/Contents"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_system + "/Fifo.app/Contents/Info.plist").constData(), 0644), 0);
    // An identifier that is not a string counts as none.
    test::writeBytes(m_system + "/Number.app/Contents/Info.plist",
                     test::xmlPlist("<dict><key>CFBundleIdentifier</key><integer>1</integer></dict>"));

    const auto apps = scanner().scanApps({});
    // Five bundles from the table and three with an unusable Info.plist. All are listed; a bad
    // identifier costs the leftovers, not the entry.
    ASSERT_EQ(apps.size(), 8);
    for (const InstalledApp& a : apps) {
        EXPECT_TRUE(a.leftovers.isEmpty()) << a.name.toStdString();
        EXPECT_EQ(a.totalSize(), a.sizeInBytes);
        const auto declared = std::find_if(std::begin(bundles), std::end(bundles), [&](const auto& b) {
            return a.url.endsWith(QLatin1Char('/') + QLatin1String(b.first));
        });
        // The identifier is still reported as declared; the unreadable ones are absent.
        EXPECT_EQ(a.bundleID, declared == std::end(bundles) ? std::nullopt : declared->second)
            << a.name.toStdString();
    }
}

TEST_F(AppInventoryScannerTest, PassesOverTheProgramsOwnBundle)
{
    const QString own = app(m_system, "Kelvora.app", QStringLiteral("com.kelvora.Kelvora"), 4);
    const QString other = app(m_system, "Other.app", QStringLiteral("org.example.Other"), 4);
    // The same bundle in three spellings, with a trailing slash and with a ".." step among them. A
    // plain comparison of strings would miss two of them and list the program itself.
    for (const QString& spelling : {own, own + "/", m_system + "/../Applications/Kelvora.app"}) {
        const auto apps = scanner(spelling).scanApps({});
        ASSERT_EQ(apps.size(), 1) << spelling.toStdString();
        EXPECT_EQ(apps[0].url, other);
    }
}

TEST_F(AppInventoryScannerTest, ReportsEachApplicationBeforeAndAfterCountingIt)
{
    const QString a = app(m_system, "A.app", QStringLiteral("org.example.A"), 8);
    const QString b = app(m_user, "B.app", QStringLiteral("org.example.B"), 4);
    writeFile("Library/Caches/org.example.A/c", 4096, 'c'); // leftovers never enter the byte total

    QList<ScanProgress> reports;
    scanner().scanApps([&](const ScanProgress& p) { reports.append(p); });
    const qint64 sizeA = FileSizeCalculator::totalSize(a);
    const qint64 sizeB = FileSizeCalculator::totalSize(b);
    // Each application gives two reports: one before it is measured, with the count and bytes so
    // far, and one after, with its own share added. A comes first because its root does. Its cache
    // file appears in neither sum.
    const QList<ScanProgress> expected = {{a, 0, 0}, {a, 1, sizeA}, {b, 1, sizeA}, {b, 2, sizeA + sizeB}};
    EXPECT_EQ(reports, expected);

    // Roots without applications: an empty list and no report.
    reports.clear();
    writeFile("NotApps/readme.txt");
    // A folder that holds no application and a root that does not exist are both passed over
    // without an error.
    EXPECT_TRUE(AppInventoryScanner({path("NotApps"), path("missing")}, {})
                    .scanApps([&](const ScanProgress& p) { reports.append(p); })
                    .isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(AppInventoryScannerTest, EqualTotalsKeepRootThenListingOrder)
{
    QStringList expected;
    for (const char* name : {"P.app", "Q.app", "R.app"})
        app(m_system, QLatin1String(name), std::nullopt, 4);
    app(m_user, "P.app", std::nullopt, 4);
    // The order within a folder is whatever the file system gives, so it is asked for here and not
    // assumed to be alphabetical. The applications have equal content and no leftovers, so the
    // sort must leave ties as they were found.
    for (const QString& root : {m_system, m_user})
        expected += FileSystem::listDirectory(root, true).value();

    QStringList urls;
    for (const InstalledApp& a : scanner().scanApps({}))
        urls.append(a.url);
    EXPECT_EQ(urls, expected);
}

TEST_F(AppInventoryScannerTest, CancellationIsCheckedBeforeEachApplication)
{
    app(m_system, "One.app", std::nullopt, 4);
    app(m_system, "Two.app", std::nullopt, 4);

    std::stop_source early;
    // The stop comes before the scan begins, so the exception must arrive ahead of the first
    // report.
    early.request_stop();
    int reports = 0;
    EXPECT_THROW(scanner().scanApps([&](const ScanProgress&) { ++reports; }, early.get_token()), Cancelled);
    EXPECT_EQ(reports, 0);

    std::stop_source during;
    EXPECT_THROW(scanner().scanApps(
                     [&](const ScanProgress&) {
                         ++reports;
                         // Requested from the first report, which comes before the application is
                         // measured. The second report still follows, and the check ahead of the
                         // next application then throws. The counter was 0 up to here.
                         during.request_stop();
                     },
                     during.get_token()),
                 Cancelled);
    EXPECT_EQ(reports, 2); // the application being measured is finished, the next is not begun

    // Only entries named like applications are a point of cancellation.
    writeFile("NotApps/readme.txt");
    // The token used here was stopped long ago, yet the scan returns an empty list instead of
    // throwing.
    EXPECT_TRUE(AppInventoryScanner({path("NotApps")}, {}).scanApps({}, early.get_token()).isEmpty());
}

TEST_F(AppInventoryScannerTest, AnUnreadableUserFolderIsPassedOver)
{
    const QString system = app(m_system, "Shared.app", std::nullopt, 4);
    app(m_user, "Mine.app", std::nullopt, 4);
    KELVORA_RUN_UNPRIVILEGED();
    ASSERT_EQ(::chmod(QFile::encodeName(m_user).constData(), 0), 0);
    // The result is kept until the mode has been restored. ASSERT_EQ returns from the test when it
    // fails, and would otherwise leave the folder locked.
    const auto apps = scanner().scanApps({});
    ::chmod(QFile::encodeName(m_user).constData(), 0755);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].url, system);
}

TEST(InstalledApp, IdentityAndTotal)
{
    const QList<ScanItem> leftovers{
        ScanItem("/h/Library/Caches/x", std::nullopt, "Caches", 10, true),
        ScanItem("/h/Library/Preferences/x.plist", std::nullopt, "Preferences", 5, true)};
    const InstalledApp a("/Applications/X.app", "X", QStringLiteral("x"), 100, leftovers);
    const InstalledApp b("/Applications/X.app", "X", QStringLiteral("x"), 100, leftovers);
    // 100 for the application plus 10 and 5 for the leftovers.
    EXPECT_EQ(a.totalSize(), 115);
    // Equal fields do not make equal records: each construction gets its own identity. A copy
    // keeps that identity, so it equals its source and must have the same hash.
    EXPECT_NE(a, b);
    const InstalledApp copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(qHash(copy), qHash(a));
}
