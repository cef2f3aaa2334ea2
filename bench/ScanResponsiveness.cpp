// How responsive the GUI thread stays while a scan floods the view model with progress and hands over a big
// result, and while a clean of thousands of files runs. A timer ticks every millisecond on the GUI thread;
// the longest gap between two ticks is the figure. Run by hand: bench_ScanResponsiveness [reports] [files]

#include "Core/Scanning/ScanModel.h"
#include "UI/Scan/ScanViewModel.h"

#include "BenchRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kelvora;

namespace {

// Reports as fast as it can, then returns `findings` items.
class FloodScanner final : public JunkScanner {
public:
    FloodScanner(qint64 reports, qint64 findings) : m_reports(reports), m_findings(findings) {}

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override
    {
        ScanProgress report{QStringLiteral("/bench/folder"), 0, 0};
        for (qint64 i = 0; i < m_reports; ++i) {
            if ((i & 1023) == 0)
                throwIfCancelled(stop);
            report.itemsFound = i;
            report.bytesFound += 4096;
            progress(report);
        }
        QList<ScanItem> found;
        found.reserve(m_findings);
        for (qint64 i = 0; i < m_findings; ++i)
            found.append(ScanItem(QStringLiteral("/bench/file%1").arg(i), std::nullopt,
                                  QStringLiteral("Category %1").arg(i % 7), 4096, i % 2 == 0));
        return found;
    }

private:
    qint64 m_reports;
    qint64 m_findings;
};

// Returns the given findings at once.
class FixedScanner final : public JunkScanner {
public:
    explicit FixedScanner(QList<ScanItem> items) : m_items(std::move(items)) {}
    QList<ScanItem> scan(const ProgressCallback&, std::stop_token) const override { return m_items; }

private:
    QList<ScanItem> m_items;
};

// Measures gaps between ticks of a 1 ms timer until `done` says so.
struct GapMeter {
    qint64 longestNs = 0;
    qint64 ticks = 0;
    qint64 elapsedMs = 0;

    template <typename Done> void run(Done done)
    {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QElapsedTimer clock;
        QElapsedTimer total;
        qint64 last = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestNs = std::max(longestNs, now - last);
            last = now;
            ++ticks;
            if (done())
                QCoreApplication::exit(0);
        });
        clock.start();
        total.start();
        timer.start();
        QCoreApplication::exec();
        elapsedMs = total.elapsed();
    }

    void print(const char* what) const
    {
        std::printf("%-42s longest gap %8.2f ms   ticks %7lld   wall %7lld ms\n", what, longestNs / 1e6,
                    static_cast<long long>(ticks), static_cast<long long>(elapsedMs));
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The view model writes the last cleanup into the settings store and the bench deletes files.
    const std::string root = bench::makeScreenBenchRoot("scan");
    QCoreApplication app(argc, argv);
    const qint64 reports = argc > 1 ? std::atoll(argv[1]) : 20'000'000;
    const qint64 files = argc > 2 ? std::atoll(argv[2]) : 5'000;

    GapMeter idle;
    int idleTicks = 0;
    idle.run([&] { return ++idleTicks >= 500; });
    idle.print("idle event loop");

    ScanViewModel model;
    qint64 updates = 0;
    QObject::connect(&model, &ScanViewModel::progressChanged, [&] { ++updates; });
    GapMeter scanning;
    bool started = false;
    scanning.run([&] {
        if (!started) {
            started = true;
            model.startScan(std::make_shared<FloodScanner>(reports, 100'000));
        }
        return std::holds_alternative<ScanViewModel::Results>(model.phase());
    });
    char label[96];
    std::snprintf(label, sizeof label, "scan: %lld reports, 100000 findings",
                  static_cast<long long>(reports));
    scanning.print(label);
    std::printf("%-42s %lld (at most %lld allowed by 10 per second)\n",
                "  progress updates on the GUI thread", static_cast<long long>(updates),
                static_cast<long long>(scanning.elapsedMs / 100 + 1));

    // A clean of many small files, deleted for good inside the bench's own folder.
    const QString folder = QString::fromStdString(root) + QStringLiteral("/clean");
    QDir().mkpath(folder);
    QList<ScanItem> items;
    for (qint64 i = 0; i < files; ++i) {
        const QString path = folder + QStringLiteral("/f%1").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        items.append(ScanItem(path, std::nullopt, QStringLiteral("Bench"), 1, true));
    }
    GapMeter cleaning;
    bool cleanStarted = false;
    model.startScan(std::make_shared<FixedScanner>(items));
    cleaning.run([&] {
        if (!cleanStarted && std::holds_alternative<ScanViewModel::Results>(model.phase())) {
            cleanStarted = true;
            model.clean(false);
        }
        return std::holds_alternative<ScanViewModel::Cleaned>(model.phase());
    });
    std::snprintf(label, sizeof label, "clean: %lld files deleted", static_cast<long long>(files));
    cleaning.print(label);

    QDir(QString::fromStdString(root)).removeRecursively();
    std::fflush(stdout);
    // Nothing is left running; end at once rather than wait for the pool.
    std::_Exit(0);
}
