/*
 * Works out the user's folders afresh on each call, from environment variables with fallbacks from
 * Qt or the system. Paths built on home() follow HOME when it changes. Only candidates for the
 * temporary folder are checked on disk; the other paths may name folders that do not exist.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::Paths {
namespace {

std::optional<QString> privateFolder(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st {};
    // stat follows links, so a link to a folder is judged by its target's mode.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // A folder everybody may write to is shared, not the user's own.
    if (st.st_mode & S_IWOTH)
        return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace

QString home()
{
    const QString fromEnvironment = qEnvironmentVariable("HOME");
    return QDir::cleanPath(fromEnvironment.isEmpty() ? QDir::homePath() : fromEnvironment);
}

QString library()
{
    return home() + QStringLiteral("/Library");
}

std::optional<QString> temporaryFolder()
{
    if (auto fromEnvironment = privateFolder(qEnvironmentVariable("TMPDIR")))
        return fromEnvironment;
#ifdef Q_OS_MACOS
    char buffer[1024];
    const size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
    // confstr returns the size needed with the final NUL, or 0 on failure; above 1024 the path was
    // cut short.
    if (length > 0 && length <= sizeof buffer)
        return privateFolder(QFile::decodeName(buffer));
#endif
    return std::nullopt;
}

QString downloads()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QDir::cleanPath(location.isEmpty() ? home() + QStringLiteral("/Downloads") : location);
}

QString trashFolder()
{
#ifdef Q_OS_MACOS
    return home() + QStringLiteral("/.Trash");
#else
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG specification asks; "/data" gives "/data/Trash".
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
    return home() + QStringLiteral("/.local/share/Trash");
#endif
}

} // namespace kelvora::Paths
