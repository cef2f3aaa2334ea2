#include "Platform/FileSystem.h"

#include <QFile>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::FileSystem {
namespace {

bool statPath(const QString& path, Links links, struct stat& st)
{
    const QByteArray native = QFile::encodeName(path);
    return (links == Links::Follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

} // namespace

bool exists(const QString& path, Links links)
{
    struct stat st {};
    return !path.isEmpty() && statPath(path, links, st);
}

bool isDirectory(const QString& path, Links links)
{
    struct stat st {};
    return !path.isEmpty() && statPath(path, links, st) && S_ISDIR(st.st_mode);
}

bool isSymbolicLink(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && statPath(path, Links::DoNotFollow, st) && S_ISLNK(st.st_mode);
}

bool isExecutableFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && statPath(path, Links::Follow, st) && S_ISREG(st.st_mode) &&
           ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

qint64 allocatedSize(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || !statPath(path, Links::DoNotFollow, st))
        return 0;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool isHiddenName(const QByteArray& name) { return name.startsWith('.'); }

bool roundTrips(const QByteArray& nativeName) { return QFile::encodeName(QFile::decodeName(nativeName)) == nativeName; }

std::optional<QStringList> listDirectory(const QString& path, bool skipHidden)
{
    const QByteArray native = QFile::encodeName(path);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.constData()), ::closedir);
    if (!dir)
        return std::nullopt;
    QStringList children;
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (skipHidden && isHiddenName(name))
            continue;
#ifdef Q_OS_MACOS
        if (skipHidden) {
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                (st.st_flags & UF_HIDDEN))
                continue;
        }
#endif
        if (!roundTrips(name))
            continue;
        children.append(prefix + QFile::decodeName(name));
    }
    return children;
}

} // namespace kelvora::FileSystem
