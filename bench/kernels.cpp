// In-process kernels of the walking scanners, with Google Benchmark:
//     bench_kernels [--benchmark_filter=...]        tree from KELVORA_BENCH_TREE (default home-small)
// SHA-256 throughput through OpenSSL EVP in the chunk size the duplicate finder reads, the walk (listing
// only, with a status per file, and read ahead), the pruned home walk the scanners use, a walk far past
// PATH_MAX (its cost must grow with the depth, not with its square), and the parallel size walk.

#include "Core/Scanning/HomeWalk.h"
#include "Core/Scanning/FileSizeCalculator.h"
#include "Core/Scanning/ScanModel.h"
#include "Platform/FileWalker.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

namespace {

QString tree()
{
    const QByteArray fromEnvironment = qgetenv("KELVORA_BENCH_TREE");
    return fromEnvironment.isEmpty() ? QStringLiteral("/tmp/kelvora-bench/home-small")
                                     : QString::fromLocal8Bit(fromEnvironment);
}

void Sha256(benchmark::State& state)
{
    std::vector<unsigned char> buffer(size_t(state.range(0)), 0x5a);
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, md, nullptr);
        EVP_DigestUpdate(context, buffer.data(), buffer.size());
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
}
BENCHMARK(Sha256)->Arg(1 << 20)->Arg(4 << 20);

// Arguments: status of every possible file (0/1), read ahead on the private pool (0/1). Pruned like the
// home walk of the scanners: hidden entries and packages.
void Walk(benchmark::State& state)
{
    FileWalker::Options options;
    options.skipHidden = true;
    options.skipPackageDescendants = true;
    options.statInAdvance = state.range(0) != 0;
    options.readAhead = state.range(1) != 0;
    int64_t entries = 0;
    for (auto _ : state) {
        FileWalker walker(tree(), options);
        while (const auto* entry = walker.next()) {
            ++entries;
            if (options.statInAdvance && entry->mayBeRegularFile())
                benchmark::DoNotOptimize(entry->status());
        }
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(Walk)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanners' own walk: hidden entries, packages, the home folder's Library and the dependency folders
// pruned, every regular file's status read, read ahead. The tree stands in for the home folder.
void HomeWalkPruned(benchmark::State& state)
{
    qputenv("HOME", tree().toLocal8Bit());
    int64_t files = 0;
    for (auto _ : state)
        HomeWalk::run(
            tree(), {}, [](const QString&) {},
            [&](const FileWalker::Entry&, const FileSystem::FileStatus&) { ++files; });
    state.SetItemsProcessed(files);
}
BENCHMARK(HomeWalkPruned)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chain of folders with 60-byte names and a file each, made once per depth in a temporary folder.
void DeepWalk(benchmark::State& state)
{
    QTemporaryDir scratch;
    const int levels = int(state.range(0));
    int fd = ::open(QFile::encodeName(scratch.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray name(60, 'd');
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.constData(), 0755);
        ::close(::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = child;
    }
    if (fd >= 0)
        ::close(fd);
    FileWalker::Options options;
    options.statInAdvance = true;
    options.readAhead = state.range(1) != 0;
    for (auto _ : state) {
        FileWalker walker(scratch.path(), options);
        while (const auto* entry = walker.next())
            benchmark::DoNotOptimize(entry->status());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * levels * 2);
    // The tree is deeper than removal by path can reach: take it down from the bottom, going up by "..".
    fd = ::open(QFile::encodeName(scratch.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = child;
    }
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
        ::unlinkat(fd, "f", 0);
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
    }
    if (fd >= 0) {
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
        ::close(fd);
    }
}
BENCHMARK(DeepWalk)
    ->Args({2000, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void TotalSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FileSizeCalculator::totalSize(tree()));
}
BENCHMARK(TotalSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
