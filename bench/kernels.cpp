// In-process kernels of the walking scanners, with Google Benchmark:
//     bench_kernels [--benchmark_filter=...]        tree from KELVORA_BENCH_TREE (default home-small)
// SHA-256 throughput through OpenSSL EVP in the chunk size the duplicate finder reads, the walk (listing
// only, with a status per file, and read ahead), and the parallel size walk.

#include "Core/Scanning/ScanModel.h"
#include "Platform/FileWalker.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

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

void TotalSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FileSizeCalculator::totalSize(tree()));
}
BENCHMARK(TotalSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
