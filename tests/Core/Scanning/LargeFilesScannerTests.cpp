/*
 * Checks on real files in a temporary home folder that the scanner lists files by the disk space
 * they occupy, biggest first and cut to a maximum number, and that it passes over the excluded
 * places. The fixture records the progress reports of its latest scan, from which the tests derive
 * how often the walk reports and when it notices a stop. Where the result depends on walk order, a
 * FileWalker run over the same home supplies the expected order.
 */
#include "Core/Scanning/LargeFilesScanner.h"

#include "fixtures/NativeTree.h"
#include "Platform/FileWalker.h"
#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;

namespace {

class LargeFilesScannerTest : public test::TempHome {
protected:
    QList<ScanItem> scan(const LargeFilesScanner& scanner, std::stop_token stop = {})
    {
        m_reports.clear();
        return scanner.scan([this](const ScanProgress& p) { m_reports.append(p); }, stop);
    }

    // Keeps the order of the results, so tests that only care which files were found sort both
    // lists before comparing.
    QStringList names(const QList<ScanItem>& items) const
    {
        QStringList result;
        for (const ScanItem& item : items)
            result.append(item.url.mid(home().size() + 1));
        return result;
    }

    QList<ScanProgress> m_reports;
};

TEST_F(LargeFilesScannerTest, ThresholdIsOnAllocatedSizeInclusive)
{
    const QString big = writeFile("big.bin", 64 * 1024, 'b');
    const QString sparse = makeSparseFile("sparse.img", 8 * 1024 * 1024); // long, but no blocks
    // The space a file takes depends on the file system's block size, so the threshold is measured
    // here and not assumed to be 64 KiB.
    const qint64 allocated = allocatedSize(big);
    ASSERT_LT(allocatedSize(sparse), allocated);

    const QList<ScanItem> found = scan(LargeFilesScanner(allocated, 300));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].url, big);
    EXPECT_EQ(found[0].displayName, QStringLiteral("big.bin"));
    EXPECT_EQ(found[0].category, QStringLiteral("Large Files"));
    EXPECT_EQ(found[0].sizeInBytes, allocated);
    EXPECT_FALSE(found[0].selectableByDefault);

    // One byte above the allocated size excludes the file, while the equal threshold before
    // included it.
    EXPECT_TRUE(scan(LargeFilesScanner(allocated + 1, 300)).isEmpty());
}

TEST_F(LargeFilesScannerTest, DefaultsAreOneHundredMebibytesAndThreeHundred)
{
    const LargeFilesScanner scanner;
    // 100 * 1024 * 1024 = 104857600.
    EXPECT_EQ(scanner.thresholdBytes, 104857600);
    EXPECT_EQ(scanner.maxResults, 300);
}

TEST_F(LargeFilesScannerTest, PrunesLibraryHiddenPackagesAndExcludedFoldersOnly)
{
    // These are near misses of the exclusions: a Library that is not directly under home, and a
    // folder name in another case.
    const char* reported[] = {"Projects/Library/deep.bin", "a/Node_Modules/case.bin", "a/vendor",
                              "name with space.bin", "caf\u00e9.bin"};
    const char* pruned[] = {"Library/top.bin",   "Library/Caches/x.bin", "a/node_modules/dep.bin",
                            "a/.git/obj",        "x/target/out.bin",     ".hidden.bin",
                            ".config/inner.bin", "Tool.app/Contents/big"};
    for (const char* name : reported)
        writeFile(QString::fromUtf8(name), 5000, 'r');
    for (const char* name : pruned)
        writeFile(QString::fromUtf8(name), 5000, 'p');
    // If links were followed or measured as their target, this name would appear beside a/vendor.
    makeSymlink("link-to-big", path("a/vendor"));
    test::makeNativeFile(QFile::encodeName(home()) + "/bad\xff.bin", QByteArray(5000, 'n'));

    QStringList expected;
    for (const char* name : reported)
        expected.append(QString::fromUtf8(name));
    QStringList seen = names(scan(LargeFilesScanner(1, 300)));
    expected.sort();
    seen.sort();
    EXPECT_EQ(seen, expected);
}

TEST_F(LargeFilesScannerTest, BiggestFirstStableAndCappedAfterSorting)
{
    // 299 files of two blocks and 2 of one: the cap keeps every big one and the first small one walked.
    const qint64 block = allocatedSize(writeFile("probe", 1, 'x'));
    // The probe only measures one block; left in place it would be a 302nd match.
    QFile::remove(path("probe"));
    for (int i = 0; i < 299; ++i)
        writeFile(QStringLiteral("d%1/big").arg(i % 7) + QString::number(i), block + 1, 'b');
    writeFile("small-one", 1, 's');
    writeFile("small-two", 1, 's');

    QStringList walkOrder;
    FileWalker walker(home());
    while (const auto* entry = walker.next())
        if (entry->name().startsWith("small"))
            walkOrder.append(entry->path());

    // 301 files qualify for 300 places. Cutting the list during the walk, before sorting, could
    // lose a big file to a small one.
    const QList<ScanItem> found = scan(LargeFilesScanner(1, 300));
    ASSERT_EQ(found.size(), 300);
    for (int i = 0; i < 299; ++i)
        EXPECT_EQ(found[i].sizeInBytes, 2 * block);
    EXPECT_EQ(found.last().url, walkOrder.first());
    // The totals count every match, including the one the cap drops: 299 * 2 + 2 = 600 blocks in
    // 301 files.
    EXPECT_EQ(m_reports.last().itemsFound, 301);
    EXPECT_EQ(m_reports.last().bytesFound, 299 * 2 * block + 2 * block);

    // A cap of zero or below means no results, not an unlimited number.
    for (const qint64 cap : {0LL, -5LL})
        EXPECT_TRUE(scan(LargeFilesScanner(1, cap)).isEmpty()) << cap;
}

TEST_F(LargeFilesScannerTest, EqualSizesKeepWalkOrder)
{
    for (int i = 0; i < 6; ++i)
        writeFile(QStringLiteral("same%1").arg(i), 3000, 'e');
    QStringList walkOrder;
    FileWalker walker(home());
    while (const auto* entry = walker.next())
        if (entry->name().startsWith("same"))
            walkOrder.append(entry->path());
    QStringList found;
    for (const ScanItem& item : scan(LargeFilesScanner(1, 300)))
        found.append(item.url);
    // The sizes are all equal, so the order survives only if sorting by size is stable.
    EXPECT_EQ(found, walkOrder);
}

TEST_F(LargeFilesScannerTest, SamplesEvery512thEntryFromTheFirst)
{
    // 600 entries: samples at the 1st and the 513th, each with the folder of that entry.
    for (int i = 0; i < 599; ++i)
        writeFile(QStringLiteral("many/f%1").arg(i));
    // The threshold of 2^40 bytes is out of reach, so all the reports seen here are samples and
    // none comes from a match.
    const QList<ScanItem> found = scan(LargeFilesScanner(1LL << 40, 300));
    EXPECT_TRUE(found.isEmpty());
    ASSERT_EQ(m_reports.size(), 2);
    EXPECT_EQ(m_reports[0], (ScanProgress{home(), 0, 0}));
    EXPECT_EQ(m_reports[1], (ScanProgress{path("many"), 0, 0}));

    // A qualifying file reports with the sampled folder, not its own path.
    const QString big = writeFile("big", 5000, 'b');
    scan(LargeFilesScanner(allocatedSize(big), 300));
    // Two samples and one match. The added file makes 601 entries, still short of a third sample
    // at the 1025th.
    ASSERT_EQ(m_reports.size(), 3);
    // The match may come before or after the second sample, depending on where the walk meets
    // "big"; the count in the second report tells which.
    const ScanProgress& hit = m_reports[m_reports[1].itemsFound == 1 ? 1 : 2];
    EXPECT_EQ(hit.itemsFound, 1);
    EXPECT_EQ(hit.bytesFound, allocatedSize(big));
    EXPECT_NE(hit.currentPath, big);
}

TEST_F(LargeFilesScannerTest, CancellationIsNoticedAtTheNextSample)
{
    writeFile("a/big", 5000, 'b');
    std::stop_source before;
    before.request_stop();
    // The first entry is already a sample, so a stop requested beforehand is noticed there.
    EXPECT_THROW(scan(LargeFilesScanner(1, 300), before.get_token()), Cancelled);

    // Fewer than 513 entries: the only check has passed when the stop comes, so the scan finishes.
    std::stop_source during;
    const LargeFilesScanner scanner(1, 300);
    // The stop is requested from inside the first report, after that sample's check has been made.
    auto stopOnFirst = [&](const ScanProgress&) { during.request_stop(); };
    EXPECT_EQ(scanner.scan(stopOnFirst, during.get_token()).size(), 1);

    // With these the home holds 603 entries, so the walk reaches the sample at the 513th and finds
    // the stop there.
    for (int i = 0; i < 600; ++i)
        writeFile(QStringLiteral("b/f%1").arg(i));
    std::stop_source again;
    int reports = 0;
    EXPECT_THROW(scanner.scan(
                     [&](const ScanProgress&) {
                         ++reports;
                         again.request_stop();
                     },
                     again.get_token()),
                 Cancelled);
    // The number is left open because a/big may add a report of its own before the scan ends.
    EXPECT_GE(reports, 1);
}

TEST_F(LargeFilesScannerTest, UnreadableFolderIsPassedOverAndMissingHomeGivesNothing)
{
    writeFile("open/big", 5000, 'o');
    writeFile("locked/big", 5000, 'l');
    // Root could read the locked folder despite mode 0, and its file would then be listed.
    KELVORA_RUN_UNPRIVILEGED();
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0), 0);
    EXPECT_EQ(names(scan(LargeFilesScanner(1, 300))), QStringList{"open/big"});
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);

    // HOME is changed before the next scanner is constructed, so that one starts from a folder
    // that does not exist.
    qputenv("HOME", QFile::encodeName(path("no-such-home")));
    EXPECT_TRUE(scan(LargeFilesScanner(1, 300)).isEmpty());
    EXPECT_TRUE(m_reports.isEmpty());
}

} // namespace
