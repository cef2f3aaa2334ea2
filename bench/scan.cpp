// One whole scan of a tree, for bench/run to time beside the peer tools doing the same work:
//     bench_scan totalsize ROOT      FileSizeCalculator::totalSize(ROOT)
//     bench_scan large HOME          LargeFilesScanner with its defaults, HOME as the home folder
//     bench_scan duplicates HOME     DuplicatesScanner with its defaults, HOME as the home folder
//     bench_scan walk HOME           the shared home walk alone, without any scanner's work
// Prints the result, the wall time and the peak resident memory.

#include "Core/Scanning/DuplicatesScanner.h"
#include "Core/Scanning/HomeWalk.h"
#include "Core/Scanning/LargeFilesScanner.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

using namespace kelvora;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s totalsize|large|duplicates|walk ROOT\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[2]));
    if (mode != "totalsize") // every scan of the app walks the home folder
        qputenv("HOME", root.toLocal8Bit());

    const auto start = std::chrono::steady_clock::now();
    qint64 count = 0, bytes = 0;
    if (mode == "totalsize") {
        bytes = FileSizeCalculator::totalSize(root);
        count = 1;
    } else if (mode == "large" || mode == "duplicates") {
        QList<ScanItem> items;
        if (mode == "large")
            items = LargeFilesScanner().scan({}, {});
        else
            items = DuplicatesScanner(root).scan({}, {});
        count = items.size();
        for (const ScanItem& item : items)
            bytes += item.selectableByDefault || mode == "large" ? item.sizeInBytes : 0;
    } else if (mode == "walk") {
        HomeWalk::run(
            root, {}, [](const QString&) {},
            [&](const FileWalker::Entry&, const FileSystem::FileStatus& status) {
                ++count;
                bytes += status.allocatedSize;
            });
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Bytes that read() returned: where a duplicate scan spends its time beside the walk.
    long long readBytes = -1;
    if (FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "rchar: %lld", &readBytes) == 1)
                break;
        std::fclose(io);
    }
    std::printf("%s items=%lld bytes=%lld seconds=%.3f peak_kib=%ld read_bytes=%lld\n", argv[1],
                static_cast<long long>(count), static_cast<long long>(bytes), seconds, usage.ru_maxrss,
                readBytes);
    return 0;
}
