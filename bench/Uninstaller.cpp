// The uninstaller's two costs, run by hand:
//
//   bench_Uninstaller [FIXTURE_FOLDER] [RUNS]
//
// 1. The inventory scan (AppInventoryScanner::scanApps) over 300 application bundles, ten of them holding
//    10 000 files each, and their leftovers, beside `du -s` measuring the same bundles and leftovers, in the
//    same run, warm cache: best and median wall time of RUNS runs (7 by default) after one warm-up, and
//    the ratio du / ours on the medians.
// 2. Refiltering while typing in the search field with 1 000 applications listed: each keystroke through
//    the view model and the screen (list refilled, detail refilled, both repainted), offscreen.
//
// Build it optimised, outside the test build:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_BUILD_TESTS=OFF
//   cmake --build build-bench --target bench_Uninstaller
// and run it on a quiet machine: the scan's lead comes from measuring on several threads at once, which
// a machine busy with other work takes away from it before it takes anything from du.
//
// The fixture is made once in FIXTURE_FOLDER (default /tmp/kelvora-bench/uninstaller; outside the
// repository) and reused while its stamp matches. This program points HOME at the fixture's home.

#include "Core/Scanning/AppInventoryScanner.h"
#include "Platform/RunningApplications.h"
#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/UninstallerView.h"
#include "UI/Uninstaller/UninstallerViewModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

using namespace kelvora;

namespace {

constexpr int bundleCount = 300;
constexpr int bigBundleCount = 10;
constexpr int bigBundleFiles = 10'000;
constexpr int smallBundleFiles = 40;
constexpr int listedCount = 1'000;
const char* const stampText = "uninstaller bench fixture v1\n";

void writeFile(const QString& path, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'k')) != size) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void makeBundle(const QString& path, const QString& identifier, int files)
{
    QDir().mkpath(path + "/Contents/MacOS");
    writeFile(path + "/Contents/MacOS/binary", 64 * 1024);
    QFile info(path + "/Contents/Info.plist");
    if (!info.open(QIODevice::WriteOnly))
        std::exit(1);
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>" +
               identifier.toUtf8() + "</string></dict></plist>\n");
    // A hundred files a folder, as resources tend to lie.
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/Contents/Resources/r%2").arg(path).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        writeFile(QStringLiteral("%1/f%2.dat").arg(folder).arg(i), 100 + (i * 37) % 3000);
    }
}

void makeLeftovers(const QString& home, const QString& identifier)
{
    for (const QString& kind : {QStringLiteral("Application Support"), QStringLiteral("Caches")}) {
        const QString folder = home + "/Library/" + kind + "/" + identifier;
        QDir().mkpath(folder);
        for (int i = 0; i < 20; ++i)
            writeFile(QStringLiteral("%1/item%2").arg(folder).arg(i), 2000 + i * 100);
    }
    QDir().mkpath(home + "/Library/Preferences");
    writeFile(home + "/Library/Preferences/" + identifier + ".plist", 600);
}

// Two roots of 150 bundles each, ten big ones among them; 1 000 small bundles in a third root for the list.
void makeFixture(const QString& root)
{
    const QString stamp = root + "/.stamp";
    QFile existing(stamp);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == stampText)
        return;
    if (QDir(root).exists() && !QDir(root).isEmpty()) {
        std::fprintf(stderr, "%s exists without this benchmark's stamp: give an empty or new folder\n",
                     qPrintable(root));
        std::exit(1);
    }
    std::fprintf(stderr, "making the fixture in %s ...\n", qPrintable(root));
    for (int i = 0; i < bundleCount; ++i) {
        const QString identifier = QStringLiteral("com.example.bench.app%1").arg(i);
        const QString folder = root + (i % 2 == 0 ? "/system/Applications" : "/home/Applications");
        makeBundle(QStringLiteral("%1/App %2.app").arg(folder).arg(i), identifier,
                   i % (bundleCount / bigBundleCount) == 0 ? bigBundleFiles : smallBundleFiles);
        makeLeftovers(root + "/home", identifier);
    }
    const char* words[] = {"Photo", "Code", "Mail", "Music", "Notes", "Terminal", "Studio", "Calendar"};
    for (int i = 0; i < listedCount; ++i)
        makeBundle(QStringLiteral("%1/list/%2 %3 Pro.app").arg(root).arg(words[i % 8]).arg(i),
                   QStringLiteral("com.example.list.app%1").arg(i), 1);
    QFile out(stamp);
    if (!out.open(QIODevice::WriteOnly) || out.write(stampText) < 0)
        std::exit(1);
}

struct Timing {
    double best = 0;
    double median = 0;
    double cpu = 0; // median processor time of a run, all threads and child processes
};

double processorSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

template <typename Run> Timing time(int runs, Run run)
{
    run(); // warm-up
    std::vector<double> seconds;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = processorSeconds();
        timer.start();
        run();
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(processorSeconds() - cpuBefore);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    return {seconds.front(), seconds[seconds.size() / 2], cpu[cpu.size() / 2]};
}

void benchScan(const QString& root, int runs)
{
    const QStringList roots{root + "/system/Applications", root + "/home/Applications"};
    const AppInventoryScanner scanner(roots, QStringLiteral("/nonexistent/Kelvora.app"));
    QList<InstalledApp> apps;
    const Timing ours = time(runs, [&] { apps = scanner.scanApps({}); });

    QStringList measured;
    qint64 ourBytes = 0;
    for (const InstalledApp& app : apps) {
        measured.append(app.url);
        ourBytes += app.totalSize();
        for (const ScanItem& leftover : app.leftovers)
            measured.append(leftover.url);
    }
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    QByteArray duOutput;
    const Timing peer = time(runs, [&] {
        QProcess process;
        process.start(du, QStringList{QStringLiteral("-s"), QStringLiteral("-B1")} + measured);
        process.waitForFinished(-1);
        duOutput = process.readAllStandardOutput();
    });
    qint64 duBytes = 0;
    for (const QByteArray& line : duOutput.split('\n'))
        duBytes += line.split('\t').first().toLongLong();

    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("Load average over the last minute: %.1f, on %d hardware threads\n", load[0],
                    QThread::idealThreadCount());
    std::printf(
        "Inventory scan: %lld applications, %lld bundle and leftover paths, %d runs after a warm-up\n",
        static_cast<long long>(apps.size()), static_cast<long long>(measured.size()), runs);
    std::printf("  %-28s %10s %10s %12s %16s\n", "", "best", "median", "processor", "bytes");
    std::printf("  %-28s %8.1f ms %8.1f ms %9.1f ms %16lld\n", "scanApps", ours.best * 1e3, ours.median * 1e3,
                ours.cpu * 1e3, static_cast<long long>(ourBytes));
    std::printf("  %-28s %8.1f ms %8.1f ms %9.1f ms %16lld\n", "du -s (same paths)", peer.best * 1e3,
                peer.median * 1e3, peer.cpu * 1e3, static_cast<long long>(duBytes));
    std::printf("  du / scanApps on medians: %.2fx\n\n", peer.median / ours.median);
}

void benchRefilter(const QString& root)
{
    auto viewModel = std::make_unique<UninstallerViewModel>(
        QStringList{root + "/list"}, &RunningApplications::bundleIdentifiers, &Cleaner::clean);
    UninstallerViewModel& vm = *viewModel;
    UninstallerView view(std::move(viewModel));
    view.resize(1600 - 220, 900);
    view.show();
    vm.scan();
    while (vm.phase() != UninstallerViewModel::Phase::loaded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    vm.setSelectedAppID(vm.apps().at(vm.apps().size() / 2).id);
    QCoreApplication::processEvents();

    // Typing "code 5", then erasing it letter by letter, five times over.
    const QString typed = QStringLiteral("code 5");
    QStringList steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps.append(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        steps.append(typed.left(i));
    std::vector<double> screen;
    std::vector<double> modelOnly;
    std::vector<double> setOnly;
    std::vector<double> whole;
    for (int round = 0; round < 5; ++round) {
        for (const QString& text : steps) {
            QElapsedTimer timer;
            timer.start();
            vm.setSearchText(text);
            setOnly.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            // What the frame redraws: whatever the change marked dirty, the list above all.
            QCoreApplication::processEvents();
            screen.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            view.repaint();
            whole.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            const qsizetype shown = vm.filteredApps().size();
            modelOnly.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (shown < 0)
                std::abort();
        }
    }
    const auto report = [](const char* what, std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        std::printf("  %-44s median %6.2f ms   worst %6.2f ms\n", what, ms[ms.size() / 2], ms.back());
    };
    std::printf("Refilter with %lld applications listed, %zu keystrokes (budget: one frame, 16 ms)\n",
                static_cast<long long>(vm.apps().size()), screen.size());
    report("filteredApps() alone", modelOnly);
    report("setSearchText (list and detail refilled)", setOnly);
    report("keystroke: search set, the frame painted", screen);
    report("... and then the whole screen painted again", whole);
}

} // namespace

int main(int argc, char** argv)
{
    const QString root =
        QDir::cleanPath(QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/kelvora-bench/uninstaller"));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // Before any thread exists: the inventory finds leftovers under HOME.
    setenv("HOME", QFile::encodeName(root + "/home").constData(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Theme::applyApplicationLook();
    makeFixture(root);
    benchScan(root, runs);
    benchRefilter(root);
    return 0;
}
