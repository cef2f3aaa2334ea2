// One whole scan of a tree, for bench/run to time beside the peer tools doing the same work:
//     bench_scan totalsize ROOT      FileSizeCalculator::totalSize(ROOT)
//     bench_scan large HOME          LargeFilesScanner with its defaults, HOME as the home folder
//     bench_scan duplicates HOME     DuplicatesScanner with its defaults, HOME as the home folder
//     bench_scan walk HOME           the shared home walk alone, without any scanner's work
//     bench_scan list HOME           prints every file the home walk keeps, NUL-separated, and nothing else
//                                    (bench/run mirrors them for the peers)
//     bench_scan floor HOME          the floor: a bare walk on as many threads, with the same pruning and a
//                                    status per file, in no order (what any ordered walk costs at least)
// Prints the result, the wall time and the peak resident memory.

#include "Core/Scanning/DuplicatesScanner.h"
#include "Core/Scanning/FileSizeCalculator.h"
#include "Core/Scanning/HomeWalk.h"
#include "Core/Scanning/LargeFilesScanner.h"
#include "Platform/BackgroundPool.h"
#include "Platform/Directory.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace kelvora;

namespace {

// The bare walk: one shared stack of folder paths, every thread taking the last one pushed. Folders are
// pruned from the parent's listing as the home walk prunes them; every possible file gets its status.
struct FloorWalk {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QByteArray> pending;
    int busy = 0;
    QByteArray library;
    QSet<QByteArray> excluded;
    std::atomic<qint64> files{0}, bytes{0};

    bool prune(const QByteArray& parent, QByteArrayView name) const
    {
        return name.startsWith('.') || excluded.contains(name.toByteArray()) ||
               FileWalker::isPackageName(name) || (name == "Library" && parent + "/Library" == library);
    }

    void work()
    {
        std::vector<QByteArray> found;
        Directory::Listing listing;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !pending.empty() || busy == 0; });
            if (pending.empty())
                return;
            QByteArray folder = std::move(pending.back());
            pending.pop_back();
            ++busy;
            lock.unlock();
            Directory dir = Directory::open(folder);
            if (dir && dir.read(listing)) {
                for (const Directory::Entry entry : listing) {
                    if (entry.kind == Directory::Kind::Folder) {
                        if (!prune(folder, entry.bytes()))
                            found.push_back(folder + '/' + entry.bytes().toByteArray());
                    } else if (entry.kind == Directory::Kind::Regular && entry.name[0] != '.') {
                        if (const auto st = dir.statusAt(entry.name)) {
                            files.fetch_add(1, std::memory_order_relaxed);
                            bytes.fetch_add(st->allocatedSize, std::memory_order_relaxed);
                        }
                    }
                }
            }
            lock.lock();
            --busy;
            for (QByteArray& child : found)
                pending.push_back(std::move(child));
            found.clear();
            wake.notify_all();
        }
    }
};

void floorWalk(const QString& root, qint64& count, qint64& bytes)
{
    FloorWalk walk;
    walk.library = QFile::encodeName(root) + "/Library";
    for (const QString& name : ScanExclusions::dependencyDirNames())
        walk.excluded.insert(QFile::encodeName(name));
    walk.pending.push_back(QFile::encodeName(root));
    std::vector<std::thread> threads;
    for (int i = 0; i <= FileSystem::backgroundThreadCount(); ++i)
        threads.emplace_back([&] { walk.work(); });
    for (std::thread& thread : threads)
        thread.join();
    count = walk.files;
    bytes = walk.bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s totalsize|large|duplicates|walk|list|floor ROOT\n", argv[0]);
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
    } else if (mode == "list") {
        HomeWalk::run(
            root, {}, [](const QString&) {},
            [&](const FileWalker::Entry& entry, const FileSystem::FileStatus&) {
                const QByteArray path = entry.nativePath();
                std::fwrite(path.constData(), 1, size_t(path.size()) + 1, stdout); // with its NUL
            });
        return 0;
    } else if (mode == "floor") {
        floorWalk(root, count, bytes);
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
