// The maintenance screen with a Mac's worth of launch agents: 2 000 property lists, half binary and half
// XML, over the user's folder and the two system folders. Measures LaunchAgentsScanner::scan beside a
// Python plistlib loop reading and sorting the same files (its time taken inside Python, start-up left
// out), the screen's first paint once a listing of 2 000 rows is published (model reset, layout and one
// full paint, offscreen), and the longest hold of the GUI thread while the screen is built, shown and lists
// the agents, while the shown screen lists them again, while a task runs through a fake script runner, and
// while a user agent is removed. A timer ticks every
// millisecond on the GUI thread; the longest gap between two ticks is the stall figure (a frame is 16 ms).
// Run by hand: bench_Maintenance [agents] [runs]

#include "Core/Maintenance/LaunchAgentsScanner.h"
#include "UI/Maintenance/LaunchAgentsList.h"
#include "UI/Maintenance/MaintenanceView.h"
#include "UI/Maintenance/MaintenanceViewModel.h"
#include "UI/Maintenance/TaskCard.h"
#include "UI/Theme/Theme.h"

#include "BenchRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kelvora;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray xmlAgent(const QString& label, int i)
{
    QByteArray body = "<key>Label</key><string>" + label.toUtf8() + "</string>";
    if (i % 3 == 0)
        body += "<key>Program</key><string>/Library/Application Support/Vendor" + QByteArray::number(i % 97) +
                "/Helper.app/Contents/MacOS/helper</string>";
    else if (i % 3 == 1)
        body += "<key>ProgramArguments</key><array><string>/usr/local/bin/tool" + QByteArray::number(i) +
                "</string><string>--daemon</string><string>--verbose</string></array>";
    body += "<key>RunAtLoad</key><true/><key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

// 2 000 agents: 10 % in the user's folder, 40 % system agents, 50 % system daemons; every other file
// converted to the binary format by plistutil.
void makeAgents(const QString& root, int count, QString& systemAgents, QString& systemDaemons)
{
    const QString user = root + QStringLiteral("/Library/LaunchAgents");
    systemAgents = root + QStringLiteral("/System/LaunchAgents");
    systemDaemons = root + QStringLiteral("/System/LaunchDaemons");
    static const char* const vendors[] = {"com.apple",  "com.google", "org.mozilla", "com.microsoft",
                                          "io.example", "net.vendor", "com.adobe",   "org.python"};
    for (int i = 0; i < count; ++i) {
        const QString folder = i % 10 == 0 ? user : (i % 10 < 5 ? systemAgents : systemDaemons);
        const QString label = QStringLiteral("%1.service%2").arg(QLatin1String(vendors[i % 8])).arg(i);
        const QString path = folder + QLatin1Char('/') + label + QStringLiteral(".plist");
        writeFile(path, xmlAgent(label, i));
        if (i % 2 == 1 && QProcess::execute(QStringLiteral("plistutil"),
                                            {QStringLiteral("-i"), path, QStringLiteral("-o"), path,
                                             QStringLiteral("-f"), QStringLiteral("bin")}) != 0) {
            std::fprintf(stderr, "plistutil failed (apt-get install libplist-utils)\n");
            std::exit(2);
        }
    }
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double worst() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double best() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
};

// The longest gap between ticks of a 1 ms timer, in milliseconds, from `start()` until `done()` holds.
template <typename Start, typename Done> double longestGap(Start start, Done done)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    bool started = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (!started) {
            started = true;
            start();
        } else if (done()) {
            QCoreApplication::exit(0);
        }
    });
    clock.start();
    timer.start();
    QCoreApplication::exec();
    return longest / 1e6;
}

double pythonPeerMs(const QString& folders, int runs)
{
    const QString script =
        QStringLiteral("import os, plistlib, sys, time\n"
                       "folders = sys.argv[1].split(':'); runs = int(sys.argv[2]); best = []\n"
                       "for _ in range(runs):\n"
                       "    t = time.perf_counter(); found = []\n"
                       "    for d in folders:\n"
                       "        for n in os.listdir(d):\n"
                       "            if n.startswith('.') or not n.endswith('.plist'): continue\n"
                       "            label, program = n[:-6], None\n"
                       "            try:\n"
                       "                with open(os.path.join(d, n), 'rb') as f: p = plistlib.load(f)\n"
                       "                if isinstance(p.get('Label'), str): label = p['Label']\n"
                       "                if isinstance(p.get('Program'), str): program = p['Program']\n"
                       "                else:\n"
                       "                    a = p.get('ProgramArguments')\n"
                       "                    if isinstance(a, list) and a and all(isinstance(x, str) for x in "
                       "a): program = a[0]\n"
                       "            except Exception: pass\n"
                       "            found.append((label, program))\n"
                       "    found.sort(key=lambda r: r[0].casefold())\n"
                       "    best.append((time.perf_counter() - t) * 1000)\n"
                       "best.sort(); print(best[len(best) // 2])\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, folders, QString::number(runs)});
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

long peakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rootPath = bench::makeScreenBenchRoot("maint");
    QApplication app(argc, argv);
    Theme::applyApplicationLook();
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const QString root = QString::fromStdString(rootPath);
    QString systemAgents;
    QString systemDaemons;
    makeAgents(root, count, systemAgents, systemDaemons);
    const LaunchAgentsScanner scanner(systemAgents, systemDaemons);

    // A script runner that takes 300 ms and fails with a message, as a declined prompt does.
    const QString runner = root + QStringLiteral("/tools/osascript");
    writeFile(runner, "#!/bin/sh\nsleep 0.3\necho 'User canceled.' >&2\nexit 1\n", true);
    const QString launchctl = root + QStringLiteral("/tools/launchctl");
    writeFile(launchctl, "#!/bin/sh\nexit 3\n", true);

    std::printf(
        "%d launch agents (half binary, half XML), %d runs each, offscreen, device pixel ratio %.0f\n\n",
        count, runs, app.devicePixelRatio());

    Figures scan;
    qsizetype listed = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        listed = scanner.scan().size();
        scan.add(t.nsecsElapsed() / 1e6);
    }
    const double peer = pythonPeerMs(root + QStringLiteral("/Library/LaunchAgents:") + systemAgents +
                                         QLatin1Char(':') + systemDaemons,
                                     runs);
    std::printf("%-52s %9s %9s %9s\n", "", "best ms", "median ms", "worst ms");
    std::printf("%-52s %9.2f %9.2f %9.2f   (%lld agents)\n", "LaunchAgentsScanner::scan", scan.best(),
                scan.median(), scan.worst(), static_cast<long long>(listed));
    std::printf("%-52s %9s %9.2f %9s   ours / peer %.2f\n", "peer: python3 plistlib, same files and sort", "",
                peer, "", peer > 0 ? scan.median() / peer : 0.0);

    Figures firstPaint;
    Figures listingGap;
    Figures relistGap;
    Figures repaintOnly;
    Figures taskGap;
    Figures removalGap;
    for (int i = 0; i < runs; ++i) {
        auto viewModel = std::make_unique<MaintenanceViewModel>(runner, launchctl, scanner);
        MaintenanceViewModel& model = *viewModel;
        // Connected before the screen's own handlers, so the figure includes the list model's reset.
        QElapsedTimer paint;
        bool measuring = false;
        QObject::connect(&model, &MaintenanceViewModel::agentsChanged, [&] {
            if (!measuring || model.agents().isEmpty())
                return;
            paint.start();
        });
        MaintenanceView view(std::move(viewModel));
        view.resize(880, 720);
        measuring = true;
        QFuture<void> listing;
        double painted = 0;
        // Shown while the gap meter runs: the screen lists the agents on showing, as it does in the app.
        listingGap.add(longestGap([&] { view.show(); },
                                  [&] {
                                      if (painted == 0 && paint.isValid()) {
                                          QCoreApplication::sendPostedEvents();
                                          (void)view.grab();
                                          painted = paint.nsecsElapsed() / 1e6;
                                      }
                                      return painted > 0;
                                  }));
        firstPaint.add(painted);
        measuring = false;

        // The paint alone (into a pixmap, as every paint here), nothing changed: what the screen costs to
        // draw.
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer t;
            t.start();
            (void)view.grab();
            repaintOnly.add(t.nsecsElapsed() / 1e6);
        }

        // A listing of the shown screen, as when the user comes back to the window: relisted and repainted.
        QFuture<void> relisting;
        relistGap.add(longestGap([&] { relisting = model.loadAgents(); },
                                 [&] {
                                     if (!relisting.isFinished())
                                         return false;
                                     (void)view.grab();
                                     return true;
                                 }));

        TaskCard* card = view.taskCard(MaintenanceTask::freeRAM);
        taskGap.add(longestGap([&] { model.run(MaintenanceTask::freeRAM); },
                               [&] { return card->shownStatus() == TaskCard::Status::Failed; }));

        const LaunchAgent* user = nullptr;
        for (const LaunchAgent& agent : model.agents())
            if (agent.removable()) {
                user = &agent;
                break;
            }
        QFuture<void> removal;
        const LaunchAgent target = *user;
        removalGap.add(
            longestGap([&] { removal = model.remove(target); }, [&] { return removal.isFinished(); }));
    }
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "first paint: 2 000 rows published -> screen painted",
                firstPaint.best(), firstPaint.median(), firstPaint.worst());
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "one full paint of the shown screen, nothing changed",
                repaintOnly.best(), repaintOnly.median(), repaintOnly.worst());
    std::printf("\nlongest hold of the GUI thread (budget 16 ms)\n");
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "  screen built, shown, listed and painted", listingGap.best(),
                listingGap.median(), listingGap.worst());
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "  shown screen lists the agents again", relistGap.best(),
                relistGap.median(), relistGap.worst());
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "  while a task runs (300 ms fake script runner)",
                taskGap.best(), taskGap.median(), taskGap.worst());
    std::printf("%-52s %9.2f %9.2f %9.2f\n", "  while a user agent is removed and relisted",
                removalGap.best(), removalGap.median(), removalGap.worst());
    std::printf("\npeak resident memory %ld MiB\n", peakMiB());

    QDir(root).removeRecursively();
    std::fflush(stdout);
    std::_Exit(0);
}
