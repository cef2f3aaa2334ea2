#include "Platform/RunningApplications.h"

#include "Platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <limits.h>
#include <unistd.h>

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <vector>
#else
#include <dirent.h>
#include <memory>
#endif

namespace kelvora::RunningApplications {
namespace {

// The innermost ".app" folder that holds the path, or nothing.
std::optional<QString> enclosingBundle(const QString& executablePath)
{
    QString folder = QDir::cleanPath(executablePath);
    for (qsizetype slash = folder.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = folder.lastIndexOf(QLatin1Char('/'))) {
        folder.truncate(slash);
        if (folder.endsWith(QLatin1String(".app")))
            return folder;
    }
    return std::nullopt;
}

// Applications without an identifier are left out; an empty one counts as none.
std::optional<QString> identifierOf(const QString& bundle)
{
    auto identifier = Bundle::identifierOfBundle(bundle);
    if (identifier && identifier->isEmpty())
        return std::nullopt;
    return identifier;
}

QStringList runningExecutables()
{
    QStringList paths;
#ifdef Q_OS_MACOS
    // Both calls give a count of processes, not of bytes.
    const int expected = ::proc_listallpids(nullptr, 0);
    if (expected <= 0)
        return paths;
    // Room for processes started between the two calls.
    std::vector<pid_t> pids(static_cast<size_t>(expected) + 64);
    const int count = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    for (int i = 0; i < count && i < static_cast<int>(pids.size()); ++i) {
        char buffer[PROC_PIDPATHINFO_MAXSIZE];
        if (::proc_pidpath(pids[static_cast<size_t>(i)], buffer, sizeof buffer) > 0)
            paths.append(QFile::decodeName(buffer));
    }
#else
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return paths;
    while (const dirent* entry = ::readdir(proc.get())) {
        const QByteArray name(entry->d_name);
        bool isPid = false;
        name.toLongLong(&isPid);
        if (!isPid)
            continue;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(("/proc/" + name + "/exe").constData(), buffer, sizeof buffer);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer))
            continue; // a kernel thread, another user's process, or a process that just ended
        QByteArray target(buffer, length);
        // An executable replaced on disk while running still belongs to its bundle.
        if (target.endsWith(" (deleted)"))
            target.chop(10);
        paths.append(QFile::decodeName(target));
    }
#endif
    return paths;
}

} // namespace

std::optional<QString> bundleIdentifierOfExecutable(const QString& executablePath)
{
    const auto bundle = enclosingBundle(executablePath);
    return bundle ? identifierOf(*bundle) : std::nullopt;
}

QSet<QString> bundleIdentifiers()
{
    QSet<QString> identifiers;
    // Many processes share one bundle (helpers, several windows): read each Info.plist once.
    QHash<QString, std::optional<QString>> byBundle;
    for (const QString& executable : runningExecutables()) {
        const auto bundle = enclosingBundle(executable);
        if (!bundle)
            continue;
        auto known = byBundle.constFind(*bundle);
        if (known == byBundle.constEnd())
            known = byBundle.insert(*bundle, identifierOf(*bundle));
        if (*known)
            identifiers.insert(**known);
    }
    return identifiers;
}

} // namespace kelvora::RunningApplications
