// Property-list reading, run by hand:
//     bench_PlistParse
// Writes a 50 MB XML and a 5 MB binary property list into a private temporary folder, then reads each in
// a fresh child process (so that its peak resident size is the read's alone) and prints the time and the
// peak memory against the file's size.

#include "Platform/PropertyList.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>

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

int parseOnly(const char* path)
{
    QElapsedTimer timer;
    timer.start();
    const auto root = PropertyList::readFile(QString::fromLocal8Bit(path));
    const qint64 ns = timer.nsecsElapsed();
    if (!root)
        return 2;
    std::printf("%.3f %lld\n", double(ns) / 1e9, qlonglong(root->toMap().size()));
    return 0;
}

void measure(const char* self, const char* label, const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(self, self, "--parse", QFile::encodeName(path).constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[128] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    double seconds = 0;
    long long entries = 0;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(buffer, "%lf %lld", &seconds, &entries) != 2) {
        std::printf("%-8s %10.1f MB  failed to read\n", label, double(size) / 1e6);
        return;
    }
    const double peak = double(usage.ru_maxrss) * 1024; // kilobytes on Linux
    std::printf("%-8s %10.1f MB %10lld %9.3f s %10.1f MB %7.2fx\n", label, double(size) / 1e6, entries, seconds,
                peak / 1e6, peak / double(size));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--parse")
        return parseOnly(argv[2]);
    QTemporaryDir dir; // made with mode 700
    if (!dir.isValid())
        return 1;
    const QString xml = dir.filePath(QStringLiteral("large.plist"));
    const QString binary = dir.filePath(QStringLiteral("large-binary.plist"));
    for (const auto& [path, bytes] : {std::pair{xml, xmlDocument(50'000'000)}, {binary, binaryDocument(5'000'000)}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("%-8s %13s %10s %11s %13s %8s\n", "format", "file", "entries", "time", "peak RSS", "ratio");
    measure(argv[0], "XML", xml);
    measure(argv[0], "binary", binary);
    return 0;
}
