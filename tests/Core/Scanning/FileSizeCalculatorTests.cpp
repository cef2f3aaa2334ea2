#include "Core/Scanning/ScanModel.h"
#include "Core/Scanning/FileSizeCalculator.h"

#include "fixtures/NativeTree.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

using namespace kelvora;

namespace {

class FileSizeCalculatorTest : public test::TempHome {
protected:
    // A plain one-thread reference: every regular file's blocks, links never followed.
    static qint64 referenceSize(const QString& root)
    {
        namespace fs = std::filesystem;
        qint64 total = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(QFile::encodeName(root).toStdString(), ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                total += qint64(st.st_blocks) * 512;
        }
        return total;
    }
};

TEST_F(FileSizeCalculatorTest, WideTreeGivesTheSameSumFromManyThreadsAtOnce)
{
    // Enough folders to spread over every helper, with files of varied sizes and a few links.
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 12; ++b) {
            const QString folder = QStringLiteral("tree/a%1/b%2").arg(a).arg(b);
            for (int f = 0; f < 4; ++f)
                writeFile(folder + QStringLiteral("/f%1").arg(f), (a * 7 + b * 3 + f) * 1500 + 1, 'x');
            makeSymlink(folder + "/up", path("tree"));
        }
    }
    test::makeNativeFile(QFile::encodeName(path("tree/a0")) + "/bad\xff", QByteArray(9000, 'y'));
    const qint64 expected = referenceSize(path("tree"));
    ASSERT_GT(expected, 0);

    std::vector<std::future<qint64>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(
            std::async(std::launch::async, [&] { return FileSizeCalculator::totalSize(path("tree")); }));
    for (auto& result : results)
        EXPECT_EQ(result.get(), expected);
}

TEST_F(FileSizeCalculatorTest, DeepTreeBeyondThePathLimit)
{
    const QByteArray root = QFile::encodeName(makeDir("deep"));
    ASSERT_EQ(test::makeDeepTree(root, 400, QByteArray(60, 'd'), "content"), 400);
    const qint64 oneFile = allocatedSize(path("deep/a"));
    ASSERT_GT(oneFile, 0);
    EXPECT_EQ(FileSizeCalculator::totalSize(path("deep")), 400 * test::deepTreeFilesPerLevel * oneFile);
}

} // namespace

// A folder swapped for a link while it is measured is never measured through the link: whatever the
// moment of the swap, the sum never holds what lies at the link's target.
TEST_F(FileSizeCalculatorTest, AFolderSwappedForALinkDuringTheWalkIsNotFollowed)
{
    writeFile("cache/a/b/small", 8000, 's');
    writeFile("big/b/large", 3 * 1024 * 1024, 'l');
    const qint64 real = FileSizeCalculator::totalSize(path("cache"));
    ASSERT_EQ(real, allocatedSize(path("cache/a/b/small")));
    // "cache/a" and "spare" trade places atomically: the real folder and a link to "big". The real
    // folder is never inside "cache" twice, so no moment of the swap can add to the real sum.
    makeSymlink("spare", path("big"));
    const QByteArray a = QFile::encodeName(path("cache/a"));
    const QByteArray spare = QFile::encodeName(path("spare"));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load())
            ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, spare.constData(), RENAME_EXCHANGE);
    });
    qint64 largest = 0;
    for (int round = 0; round < 2000; ++round)
        largest = std::max(largest, FileSizeCalculator::totalSize(path("cache")));
    stop = true;
    swapper.join();
    EXPECT_LE(largest, real);
}
