// How the scan screen's results list copes with a big scan: 10 000 findings in 40 categories, shown in a
// ScanView the size of the main window's content, offscreen. Measures the time from the scan handing over
// its findings to the list painted, the longest hold of the GUI thread while the list lays out the rest,
// one full paint of the list, scrolling the whole list a page at a time, Select All / Deselect All and
// ticking one row (each until the list has repainted), and the peak resident memory. The summary gives the
// median and worst of every measure against its budget (a frame is 16 ms). QT_SCALE_FACTOR=2 in the
// environment paints at the pixel density of a Retina display. Run by hand: bench_ResultsList
// [--benchmark_filter=...]
// [--benchmark_min_time=...]

#include "App/AppState.h"
#include "Core/Scanning/ScanModel.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"

#include "BenchRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;

namespace {

constexpr int findingCount = 10'000;
constexpr int categoryCount = 40;
constexpr int viewWidth = 880;
constexpr int viewHeight = 720;

using Clock = std::chrono::steady_clock;

// Findings the way a scanner gives them, each a real small file in the bench's folder (the icon of a row
// is looked up from the file itself): grouped runs per category, mixed sizes, names with and without
// extensions, every seventh not pre-selected (so it carries the shield), paths of realistic length.
QList<ScanItem> makeFindings(const QString& root)
{
    static const char* const extensions[] = {".log", ".cache", ".db", ".plist", ".tmp", ".json", "", ".png"};
    QList<ScanItem> found;
    found.reserve(findingCount);
    for (int i = 0; i < findingCount; ++i) {
        const int category = i * categoryCount / findingCount;
        const QString folder = QStringLiteral("%1/Library/Caches/com.example.app%2/Data/Store%3")
                                   .arg(root)
                                   .arg(category)
                                   .arg(i % 13);
        const QString path =
            QStringLiteral("%1/item-%2%3").arg(folder).arg(i).arg(QLatin1String(extensions[i % 8]));
        QDir().mkpath(folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("bench data\n") < 0) {
            std::fprintf(stderr, "bench_ResultsList: cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
        found.append(ScanItem(path, std::nullopt,
                              QStringLiteral("Category %1").arg(category, 2, 10, QChar('0')),
                              qint64(1 + (i * 7919) % 5000) * 4096, i % 7 != 0));
    }
    return found;
}

// Hands over the same findings at once and notes when it did.
class HandOverScanner final : public JunkScanner {
public:
    explicit HandOverScanner(QList<ScanItem> findings) : m_findings(std::move(findings)) {}

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token) const override
    {
        progress(ScanProgress{QStringLiteral("/bench"), m_findings.size(), 0});
        handedOver.store(Clock::now().time_since_epoch().count());
        return m_findings;
    }

    static inline std::atomic<Clock::rep> handedOver{0};

private:
    QList<ScanItem> m_findings;
};

// Notes when a paint event of the watched widget has been handled.
class BenchApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint && receiver == watched;
        const bool result = QApplication::notify(receiver, event);
        if (paint) {
            paintedAt = Clock::now();
            painted = true;
        }
        return result;
    }

    QObject* watched = nullptr;
    bool painted = false;
    Clock::time_point paintedAt;
};

BenchApplication* application = nullptr;
ScanView* screen = nullptr;

QListView& list()
{
    return *screen->results()->list();
}

// Runs the event loop until `done` and returns the longest single pass in seconds: how long the GUI
// thread was held at once. A bench that hangs is a broken bench.
template <typename Done> double spinUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    double longest = 0;
    while (!done()) {
        const Clock::time_point start = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        if (limit.elapsed() > 60'000) {
            std::fprintf(stderr, "bench_ResultsList: timed out waiting\n");
            std::_Exit(3);
        }
    }
    return longest;
}

// Lets the list finish its batched layout and any pending repaint, outside the timed part: done once the
// scroll range has held still for 50 ms of event processing. Returns the longest pass meanwhile.
double settle()
{
    int previous = -1;
    QElapsedTimer still;
    still.start();
    return spinUntil([&] {
        const int maximum = list().verticalScrollBar()->maximum();
        if (maximum != previous) {
            previous = maximum;
            still.restart();
        }
        return still.elapsed() >= 50;
    });
}

// Seconds from `start` until the list's viewport has painted, running the event loop meanwhile.
double untilPainted(Clock::time_point start)
{
    spinUntil([] { return application->painted; });
    return std::chrono::duration<double>(application->paintedAt - start).count();
}

void armPaint()
{
    application->watched = list().viewport();
    application->painted = false;
}

// Every sample of every measurement, for the summary: Google Benchmark reports means, smoothness is about
// the worst frame.
std::map<std::string, std::vector<double>> samples;

void record(benchmark::State& state, const char* name, double seconds)
{
    state.SetIterationTime(seconds);
    samples[name].push_back(seconds);
}

void BM_ShowResults(benchmark::State& state)
{
    for (auto _ : state) {
        armPaint();
        HandOverScanner::handedOver.store(0);
        screen->start();
        spinUntil([] { return screen->shownView() == ScanView::View::Results && application->painted; });
        const Clock::time_point handedOver{Clock::duration(HandOverScanner::handedOver.load())};
        record(state, "show results (handed over -> painted)",
               std::chrono::duration<double>(application->paintedAt - handedOver).count());
        // The list lays out the rest in batches while the user may already scroll.
        samples["longest stall while laying out the rest"].push_back(settle());
    }
}

void BM_GrabViewport(benchmark::State& state)
{
    list().verticalScrollBar()->setValue(0);
    settle();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const QPixmap pixmap = list().grab();
        benchmark::DoNotOptimize(pixmap.cacheKey());
        record(state, "paint full viewport (grab)",
               std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// One iteration per page; registered with as many iterations as the list has pages, so one run scrolls
// it from top to bottom.
void BM_ScrollPage(benchmark::State& state)
{
    QScrollBar& bar = *list().verticalScrollBar();
    bar.setValue(0);
    settle();
    for (auto _ : state) {
        if (bar.value() >= bar.maximum()) {
            bar.setValue(0);
            settle();
        }
        armPaint();
        const Clock::time_point start = Clock::now();
        bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
        record(state, "scroll one page (until painted)", untilPainted(start));
    }
}

int pageCount()
{
    const QScrollBar& bar = *list().verticalScrollBar();
    return (bar.maximum() + bar.pageStep() - 1) / std::max(1, bar.pageStep());
}

void BM_SelectAllDeselectAll(benchmark::State& state)
{
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum() / 2);
    settle();
    QPushButton& button = *screen->results()->selectionButton();
    for (auto _ : state) {
        const bool selectAll = button.text() == QStringLiteral("Select All");
        armPaint();
        const Clock::time_point start = Clock::now();
        button.click();
        record(state, selectAll ? "Select All (until painted)" : "Deselect All (until painted)",
               untilPainted(start));
    }
}

void BM_ToggleRow(benchmark::State& state)
{
    QScrollBar& bar = *list().verticalScrollBar();
    bar.setValue(bar.maximum() / 2);
    settle();
    ScanResultsModel& model = *screen->results()->model();
    const QModelIndex row = list().indexAt(list().viewport()->rect().center());
    const QModelIndex finding = model.itemAt(row.row()) ? row : model.index(row.row() + 1);
    for (auto _ : state) {
        const bool checked = finding.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        armPaint();
        const Clock::time_point start = Clock::now();
        model.setData(finding, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        record(state, "tick or untick one row (until painted)", untilPainted(start));
    }
}

void printSummary()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("\nResults list, %d findings in %d categories, %dx%d at device pixel ratio %.1f, offscreen\n",
                findingCount, categoryCount, viewWidth, viewHeight, list().devicePixelRatioF());
    std::printf("%-42s %8s %10s %10s %10s %8s\n", "measure", "samples", "median ms", "worst ms", "budget ms",
                "over");
    const std::map<std::string, double> budgets = {
        {"show results (handed over -> painted)", 200},
        {"scroll one page (until painted)", 16},
        {"tick or untick one row (until painted)", 16},
        {"Select All (until painted)", 16},
        {"Deselect All (until painted)", 16},
        {"longest stall while laying out the rest", 16},
        {"paint full viewport (grab)", 16},
    };
    for (auto& [name, values] : samples) {
        std::sort(values.begin(), values.end());
        const double budget = budgets.at(name);
        const auto over =
            std::count_if(values.begin(), values.end(), [&](double v) { return v * 1e3 > budget; });
        std::printf("%-42s %8zu %10.2f %10.2f %10.0f %8td\n", name.c_str(), values.size(),
                    values[values.size() / 2] * 1e3, values.back() * 1e3, budget, over);
    }
    std::printf("%-42s %8s %10.1f\n", "peak resident memory (MiB)", "", usage.ru_maxrss / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = bench::makeScreenBenchRoot("list");
    // The offscreen platform warns about every window size hint; those lines would bury the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    BenchApplication app(argc, argv);
    application = &app;
    benchmark::Initialize(&argc, argv);

    AppState state;
    auto scanner = std::make_shared<HandOverScanner>(makeFindings(QString::fromStdString(root)));
    ScanView view(CleanerModule::systemJunk, state, [scanner](CleanerModule) { return scanner; });
    screen = &view;
    view.resize(viewWidth, viewHeight);
    view.show();
    spinUntil([&] { return view.isVisible(); });
    // A first scan, untimed, tells how many pages the list has.
    armPaint();
    view.start();
    spinUntil([&] { return view.shownView() == ScanView::View::Results && application->painted; });
    settle();

    benchmark::RegisterBenchmark("ShowResults", BM_ShowResults)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // Every later measure works on the list as the last scan left it.
    benchmark::RegisterBenchmark("GrabViewport", BM_GrabViewport)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScrollPage", BM_ScrollPage)
        ->UseManualTime()
        ->Iterations(pageCount())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SelectAllDeselectAll", BM_SelectAllDeselectAll)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ToggleRow", BM_ToggleRow)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    QDir(QString::fromStdString(root)).removeRecursively();
    std::fflush(stdout);
    // A scan may still be winding down on the pool; nothing is left to save.
    std::_Exit(0);
}
