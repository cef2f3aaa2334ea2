// Property-list reading, run by hand:
//     bench_PlistParse              [measure both]
//     bench_PlistParse --write DIR  [only write the two samples, e.g. to profile --parse FILE on them]
// Writes a 50 MB XML and a 5 MB binary property list into a private temporary folder, then reads each five
// times, each time in a fresh child process (so that its peak resident size is the read's alone), and
// prints the median and best time and the peak memory against the file's size, whole and less what the
// same process holds when it reads a tiny list.

#include "Platform/PropertyList.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;

namespace {

// Entries shaped like an application's information list, repeated until the document reaches `bytes`.
QByteArray xmlDocument(qsizetype bytes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (qint64 i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "<key>com.example.app" + n + "</key>\n<dict>\n"
               "\t<key>CFBundleName</key><string>Example Application " + n + "</string>\n"
               "\t<key>CFBundleIdentifier</key><string>com.example.app" + n + "</string>\n"
               "\t<key>Size</key><integer>" + QByteArray::number(i * 4096) + "</integer>\n"
               "\t<key>Ratio</key><real>0." + n + "</real>\n"
               "\t<key>Enabled</key><true/>\n"
               "\t<key>Modified</key><date>2024-02-29T12:34:56Z</date>\n"
               "\t<key>Icon</key><data>AAECAwQFBgcICQoLDA0ODw==</data>\n"
               "\t<key>Paths</key><array><string>/Applications/Example " + n +
               ".app</string><string>~/Library/Caches/com.example.app" + n + "</string></array>\n"
               "</dict>\n";
    }
    return out + "</dict>\n</plist>\n";
}

// The same shape in the binary form, built and written by libplist until it reaches `bytes`.
QByteArray binaryDocument(qsizetype bytes)
{
    plist_t root = plist_new_dict();
    QByteArray out;
    for (qint64 i = 0;; ++i) {
        const std::string n = std::to_string(i);
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "CFBundleName", plist_new_string(("Example Application " + n).c_str()));
        plist_dict_set_item(entry, "CFBundleIdentifier", plist_new_string(("com.example.app" + n).c_str()));
        plist_dict_set_item(entry, "Size", plist_new_uint(uint64_t(i) * 4096));
        plist_dict_set_item(entry, "Enabled", plist_new_bool(1));
        plist_t paths = plist_new_array();
        plist_array_append_item(paths, plist_new_string(("/Applications/Example " + n + ".app").c_str()));
        plist_dict_set_item(entry, "Paths", paths);
        plist_dict_set_item(root, ("com.example.app" + n).c_str(), entry);
        // About 150 bytes an entry: written out now and then to see how far it has come.
        if (i % 4096 == 4095) {
            char* data = nullptr;
            uint32_t length = 0;
            plist_to_bin(root, &data, &length);
            out = QByteArray(data, length);
            std::free(data);
            if (out.size() >= bytes)
                break;
        }
    }
    plist_free(root);
    return out;
}

// The highest resident size this process reached since it was started (exec'd): on Linux the mapping's
// own high-water mark, which unlike getrusage leaves out what the forking parent had resident.
double peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
        }
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return double(usage.ru_maxrss);
#else
    return double(usage.ru_maxrss) * 1024;
#endif
}

int parseOnly(const char* path)
{
    QElapsedTimer timer;
    timer.start();
    const auto root = PropertyList::readFile(QString::fromLocal8Bit(path));
    const qint64 ns = timer.nsecsElapsed();
    if (!root)
        return 2;
    std::printf("%.4f %lld %.0f\n", double(ns) / 1e9, qlonglong(root->toMap().size()), peakResidentBytes());
    return 0;
}

struct Run {
    double seconds = 0;
    long long entries = 0;
    double peak = 0;
};

// Reads the file in a fresh child process, so that its peak is the read's alone.
std::optional<Run> runChild(const char* self, const QString& path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(self, self, "--parse", QFile::encodeName(path).constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[160] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(buffer, "%lf %lld %lf", &run.seconds, &run.entries, &run.peak) != 3)
        return std::nullopt;
    return run;
}

void measure(const char* self, const char* label, const QString& path, double idle)
{
    constexpr int rounds = 5;
    const qint64 size = QFileInfo(path).size();
    std::vector<double> times;
    Run last;
    double peak = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto run = runChild(self, path);
        if (!run) {
            std::printf("%-8s %8.1f MB  failed to read\n", label, double(size) / 1e6);
            return;
        }
        times.push_back(run->seconds);
        peak = std::max(peak, run->peak);
        last = *run;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-8s %8.1f MB %9lld %9.3f s %9.3f s %9.1f MB %9.2fx %9.2fx\n", label, double(size) / 1e6,
                last.entries, times[rounds / 2], times.front(), peak / 1e6, peak / double(size),
                (peak - idle) / double(size));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--parse")
        return parseOnly(argv[2]);
    const bool writeOnly = argc == 3 && QByteArray(argv[1]) == "--write";
    QTemporaryDir temporary; // made with mode 700
    if (!writeOnly && !temporary.isValid())
        return 1;
    const QDir dir(writeOnly ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    const QString xml = dir.filePath(QStringLiteral("large.plist"));
    const QString binary = dir.filePath(QStringLiteral("large-binary.plist"));
    for (const auto& [path, bytes] :
         {std::pair{xml, xmlDocument(50'000'000)}, {binary, binaryDocument(5'000'000)}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    if (writeOnly)
        return 0;
    // What a process that reads a list of a few bytes holds: the libraries' pages and the heap's start.
    const QString tiny = dir.filePath(QStringLiteral("tiny.plist"));
    {
        QFile file(tiny);
        if (!file.open(QIODevice::WriteOnly) || file.write("<plist><dict/></plist>") < 0)
            return 1;
    }
    const auto idle = runChild(argv[0], tiny);
    if (!idle)
        return 1;
    std::printf(
        "5 rounds each; peak resident size of the reading process, %.1f MB when it reads a tiny list\n",
        idle->peak / 1e6);
    std::printf("%-8s %11s %9s %11s %11s %12s %10s %10s\n", "format", "file", "entries", "median", "best",
                "peak RSS", "÷ file", "(−idle)÷");
    measure(argv[0], "XML", xml, idle->peak);
    measure(argv[0], "binary", binary, idle->peak);
    return 0;
}
