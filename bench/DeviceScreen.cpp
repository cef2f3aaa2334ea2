// How the camera-roll section copes with a big camera roll, and what the backups scan costs beside du.
//
//   bench_DeviceScreen [folders] [files per folder]     (defaults: 40 folders of 500 files, 20 000 in all)
//
// A fake afcclient (a small Perl script, as the tool prints: ".", "..", then the names) serves the listing.
// A timer ticks every millisecond on the GUI thread; the longest gap between two ticks is how long the GUI
// thread stalled, which must stay under a frame (16 ms):
//   - listing: from load() to the browser shown;
//   - ticking: every file ticked through the model, one tick per turn of the event loop, as clicks come;
//   - scrolling: every folder open, the browser scrolled from top to bottom, one step per turn.
// Then three backups of one 2 GB sparse file each are measured by the backups scanner and by `du -s` on the
// same three folders, best of five each, warm cache. Run by hand; everything lives in a fresh folder under
// TMPDIR (or /tmp), removed at the end.

#include "Core/iOS/IOSBackupScanner.h"
#include "Core/iOS/IOSDevice.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Device/IOSMediaViewModel.h"

#include "BenchRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

using namespace kelvora;

namespace {

constexpr char kFakeAfcClient[] = R"perl(#!/usr/bin/perl
use strict; use warnings;
my ($folders, $files) = @ENV{qw(BENCH_FOLDERS BENCH_FILES)};
$| = 1;
while (my $line = <STDIN>) {
    chomp $line;
    exit 0 if $line eq 'quit';
    next unless $line =~ /^ls "(.*)"$/;
    my $path = $1;
    print ".\n..\n";
    if ($path eq '/DCIM') {
        printf "%03dAPPLE/\n", 100 + $_ for 0 .. $folders - 1;
    } elsif ($path =~ m{^/DCIM/(\d+)APPLE$}) {
        my $base = ($1 - 100) * $files;
        printf "IMG_%05d.%s\n", $base + $_, $_ % 7 == 3 ? 'MOV' : 'HEIC' for 0 .. $files - 1;
    }
}
)perl";

// Measures the longest gap between ticks of a 1 ms timer while `step` runs once per tick, until it says
// it is done.
struct GapMeter {
    qint64 longestNs = 0;
    qint64 elapsedMs = 0;

    void run(const std::function<bool()>& step)
    {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QElapsedTimer clock;
        qint64 last = 0;
        bool started = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (started)
                longestNs = std::max(longestNs, now - last);
            started = true;
            last = now;
            if (step())
                QCoreApplication::exit(0);
            last = std::max(last, now); // the step's own time counts in the next gap
        });
        clock.start();
        timer.start();
        QCoreApplication::exec();
        elapsedMs = clock.elapsed();
    }

    void print(const char* what) const
    {
        std::printf("%-46s longest GUI stall %7.2f ms   wall %7lld ms   %s\n", what, longestNs / 1e6,
                    static_cast<long long>(elapsedMs), longestNs <= 16'000'000 ? "ok" : "OVER 16 ms");
    }
};

qint64 bestOf(int runs, const std::function<void()>& work)
{
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        const qint64 ns = clock.nsecsElapsed();
        best = best < 0 ? ns : std::min(best, ns);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rootPath = bench::makeScreenBenchRoot("device");
    const int folders = argc > 1 ? std::atoi(argv[1]) : 40;
    const int files = argc > 2 ? std::atoi(argv[2]) : 500;
    ::setenv("BENCH_FOLDERS", std::to_string(folders).c_str(), 1);
    ::setenv("BENCH_FILES", std::to_string(files).c_str(), 1);
    QApplication app(argc, argv);
    const QString root = QString::fromStdString(rootPath);

    const QString tools = root + QStringLiteral("/tools");
    QDir().mkpath(tools);
    {
        QFile tool(tools + QStringLiteral("/afcclient"));
        tool.open(QIODevice::WriteOnly);
        tool.write(kFakeAfcClient);
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    std::printf("camera roll: %d folders of %d files (%d files)\n", folders, files, folders * files);
    IOSMediaSection section(
        IOSDevice{QStringLiteral("bench-udid"), QStringLiteral("Bench iPhone"), QStringLiteral("17.4"), 0, 0},
        {tools});
    section.resize(900, 700);

    GapMeter listing;
    bool shown = false;
    listing.run([&] {
        if (!shown) {
            shown = true;
            section.show(); // lists the camera roll
        }
        return section.shownView() == IOSMediaSection::View::Browser;
    });
    listing.print("listing to browser shown");

    IOSMediaTreeModel& model = *section.browserModel();
    QList<QModelIndex> rows;
    for (int folder = 0; folder < model.rowCount(); ++folder)
        for (int file = 0; file < model.rowCount(model.index(folder, 0)); ++file)
            rows.append(model.index(file, 0, model.index(folder, 0)));
    QTreeView* tree = section.browser();
    tree->expand(model.index(0, 0));

    GapMeter ticking;
    qsizetype next = 0;
    ticking.run([&] {
        // As many ticks per turn as a fast clicker could give: one.
        model.setData(rows[next++], Qt::Checked, Qt::CheckStateRole);
        return next >= rows.size();
    });
    char label[96];
    std::snprintf(label, sizeof label, "ticking all %lld files, one per turn",
                  static_cast<long long>(rows.size()));
    ticking.print(label);
    std::printf("%-46s %lld ticked\n", "", static_cast<long long>(section.viewModel().selection().size()));

    tree->expandAll();
    QCoreApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    GapMeter scrolling;
    int steps = 0;
    scrolling.run([&] {
        bar->setValue(bar->value() + 240); // a brisk wheel turn
        tree->viewport()->repaint();
        ++steps;
        return bar->value() >= bar->maximum();
    });
    std::snprintf(label, sizeof label, "scrolling %d rows, %d steps", int(rows.size() + model.rowCount()),
                  steps);
    scrolling.print(label);

    // Backups: three folders of one 2 GB sparse file each.
    const QString backups = root + QStringLiteral("/Library/Application Support/MobileSync/Backup");
    QStringList folderPaths;
    for (const char* name : {"00008110-A", "00008030-B", "00008101-C"}) {
        const QString folder = backups + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder + QStringLiteral("/ab"));
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/ab/data")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, 2LL * 1024 * 1024 * 1024) != 0)
            std::perror("sparse file");
        ::pwrite(fd, "x", 1, 0);
        ::close(fd);
        folderPaths.append(folder);
    }
    qint64 measured = 0;
    const qint64 ours = bestOf(5, [&] {
        measured = 0;
        for (const IOSBackup& backup : IOSBackupScanner().scan([](const ScanProgress&) {}))
            measured += backup.sizeInBytes;
    });
    QString duOutput;
    const qint64 du = bestOf(5, [&] {
        QProcess process;
        process.start(QStringLiteral("du"), QStringList{QStringLiteral("-s")} + folderPaths);
        process.waitForFinished(-1);
        duOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    });
    std::printf("backups scan, 3 x 2 GB sparse   ours %8.3f ms   du -s %8.3f ms   ours/du %.2f   (%lld bytes "
                "allocated)\n",
                ours / 1e6, du / 1e6, double(ours) / double(du), static_cast<long long>(measured));

    QDir(root).removeRecursively();
    std::fflush(stdout);
    std::_Exit(0);
}
