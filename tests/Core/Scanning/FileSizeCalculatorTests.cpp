#include "Core/Scanning/ScanModel.h"

#include "fixtures/NativeTree.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <vector>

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
