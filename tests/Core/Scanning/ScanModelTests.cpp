/*
 * Pins down the small helpers that scans rely on: byte formatting, progress throttling, excluded
 * names, item identity and size on disk. The first four groups create no files. The TotalSize
 * fixture builds little trees in a temporary home and compares the calculator's sum with the
 * allocated size of the single files, so the expectations do not depend on the block size of the
 * file system.
 */
#include "Core/Scanning/ScanModel.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;
using namespace std::chrono_literals;

TEST(FormattedBytes, RendersLikeTheFileStyleFormatter)
{
    // Units step by 1000, and rounding can carry into the next one: 999999 bytes are 999.999 KB,
    // which would round to 1000 KB and so reads 1 MB. Likewise 999.96 MB becomes 1 GB, while 999.5
    // MB stays.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},           {1, "1 byte"},          {999, "999 bytes"},       {1000, "1 KB"},
        {1499, "1 KB"},           {1500, "2 KB"},         {999999, "1 MB"},         {1500000, "1.5 MB"},
        {1230000000, "1.23 GB"}, {2000000000, "2 GB"},   {5000000000000, "5 TB"}, {-1500000, "-1.5 MB"},
        {-1, "-1 byte"},          {999500000, "999.5 MB"}, {999960000, "1 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formattedBytes(bytes).toStdString(), text) << bytes;
    // The smallest qint64 has no positive counterpart, so simply negating it would overflow.
    EXPECT_FALSE(formattedBytes(std::numeric_limits<qint64>::min()).isEmpty());
}

TEST(ProgressThrottle, LetsTheFirstThroughThenOnePerInterval)
{
    // The throttle reads this variable through the lambda, so the test moves time by hand and
    // never sleeps.
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    ProgressThrottle throttle(0.1, [&] { return now; });
    EXPECT_TRUE(throttle.shouldEmit());
    now += 50ms;
    EXPECT_FALSE(throttle.shouldEmit());
    now += 49ms;
    EXPECT_FALSE(throttle.shouldEmit()); // a refused call does not move the reference point
    // 50 + 49 + 1 ms is exactly the interval of 0.1 s, so the boundary itself already lets a call
    // through.
    now += 1ms;
    EXPECT_TRUE(throttle.shouldEmit());
    now += 100ms;
    EXPECT_TRUE(throttle.shouldEmit());
}

TEST(ScanExclusions, ExactCaseSensitiveNames)
{
    EXPECT_EQ(ScanExclusions::dependencyDirNames().size(), 15);
    for (const char* name : {".git", "target", "node_modules", ".m2", "__pycache__"})
        EXPECT_TRUE(ScanExclusions::shouldSkip(QString::fromLatin1(name))) << name;
    // Near misses rule out matching by prefix or without regard to case.
    for (const char* name : {".Git", "Target", "targets", "node_modules2", "", "NODE_MODULES"})
        EXPECT_FALSE(ScanExclusions::shouldSkip(QString::fromLatin1(name))) << name;
}

TEST(ScanItem, IdentityAndDefaultDisplayName)
{
    const ScanItem a(QStringLiteral("/Users/u/Library/Caches/com.example.app"), std::nullopt,
                     QStringLiteral("User Caches"), 10, true);
    // All constructor arguments are the same as for a, so only the id tells the two apart; a copy
    // keeps the id and stays equal.
    const ScanItem b(a.url, std::nullopt, a.category, a.sizeInBytes, a.selectableByDefault);
    EXPECT_EQ(a.displayName, QStringLiteral("com.example.app"));
    EXPECT_NE(a, b);
    EXPECT_NE(a.id, b.id);
    const ScanItem copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(qHash(copy), qHash(a));
    EXPECT_EQ(ScanItem(a.url, QStringLiteral("Shown"), a.category, 1, false).displayName, QStringLiteral("Shown"));
    // A folder's path may end in "/": the name is still the folder's own.
    EXPECT_EQ(ScanItem(a.url + QStringLiteral("/"), std::nullopt, a.category, 1, false).displayName,
              QStringLiteral("com.example.app"));
}

class TotalSize : public kelvora::test::TempHome {};

TEST_F(TotalSize, MeasuresAllocatedSpaceOfRegularFilesOnly)
{
    EXPECT_EQ(FileSizeCalculator::totalSize(path("missing")), 0);
    EXPECT_EQ(FileSizeCalculator::totalSize(makeDir("empty")), 0);

    const QString hidden = writeFile("onlyHidden/.secret", QByteArray("abc"));
    EXPECT_EQ(FileSizeCalculator::totalSize(path("onlyHidden")), allocatedSize(hidden));
    EXPECT_GT(allocatedSize(hidden), 3); // one whole block, not the length

    const QString a = writeFile("tree/a.bin", 10000, 'a');
    const QString b = writeFile("tree/App.app/Contents/b", 5000, 'b');
    makeSymlink("tree/link-to-file", a);
    makeSymlink("tree/link-to-dir", path("tree/App.app"));
    // Following this link to its own parent would never end or would count files twice.
    makeSymlink("tree/loop", path("tree"));
    // The length is 50 MiB, so adding up lengths instead of allocated blocks would show at once.
    makeSparseFile("tree/sparse", 50 * 1024 * 1024);
    EXPECT_EQ(FileSizeCalculator::totalSize(path("tree")),
              allocatedSize(a) + allocatedSize(b) + allocatedSize(path("tree/sparse")));
    EXPECT_EQ(FileSizeCalculator::totalSize(a), allocatedSize(a));
    // A link is not followed even when it is the path asked for.
    EXPECT_EQ(FileSizeCalculator::totalSize(path("tree/link-to-file")), 0);
    EXPECT_EQ(FileSizeCalculator::totalSize(path("tree/link-to-dir")), 0);
}

TEST_F(TotalSize, SkipsAnUnreadableFolder)
{
    const QString a = writeFile("tree/a.bin", 10000, 'a');
    writeFile("tree/locked/inner.bin", 20000, 'b');
    KELVORA_RUN_UNPRIVILEGED();
    // The mode is set back to 0755 at the end so that the folder can be listed and deleted again.
    ASSERT_EQ(::chmod(QFile::encodeName(path("tree/locked")).constData(), 0), 0);
    EXPECT_EQ(FileSizeCalculator::totalSize(path("tree")), allocatedSize(a));
    ::chmod(QFile::encodeName(path("tree/locked")).constData(), 0755);
}
