/*
 * Answers questions about files and folders through stat calls, mostly as small stateless
 * functions. The path queries go through statPath, which encodes the name and chooses whether a
 * link is followed, while statusAt and statusOf work from descriptors and share fromStat to fill a
 * FileStatus. listDirectory reads a folder once and filters its names through isHiddenName and
 * roundTrips. Failures come back as false, 0, -1 or an empty optional, without the reason.
 */
#include "Platform/FileSystem.h"

#include "Platform/Directory.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::FileSystem {
namespace {

// `st` is meaningful only when this returns true, so callers test the result before looking at the
// mode.
bool statPath(const QString& path, Links links, struct stat& st)
{
    const QByteArray native = QFile::encodeName(path);
    return (links == Links::Follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

FileStatus fromStat(const struct stat& st)
{
    FileStatus status;
    // Sockets, FIFOs and devices match no branch and keep the default type Other.
    if (S_ISREG(st.st_mode))
        status.type = FileStatus::Type::Regular;
    else if (S_ISDIR(st.st_mode))
        status.type = FileStatus::Type::Directory;
    else if (S_ISLNK(st.st_mode))
        status.type = FileStatus::Type::SymbolicLink;
    status.size = static_cast<qint64>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks are
    // 4096 bytes. A sparse file can therefore have less here than in `size`.
    status.allocatedSize = static_cast<qint64>(st.st_blocks) * 512;
#ifdef Q_OS_MACOS
    status.modifiedNanoseconds = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
    status.changedNanoseconds = qint64(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
    status.hiddenFlag = (st.st_flags & UF_HIDDEN) != 0;
#ifdef SF_DATALESS
    status.dataless = (st.st_flags & SF_DATALESS) != 0;
#endif
#else
    // Widened before multiplying so that a narrower time type cannot overflow; 2 s and 5 ns become
    // 2000000005.
    status.modifiedNanoseconds = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.changedNanoseconds = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
    status.device = static_cast<quint64>(st.st_dev);
    status.inode = static_cast<quint64>(st.st_ino);
    status.linkCount = static_cast<quint64>(st.st_nlink);
    return status;
}

} // namespace

// `dirFd` may also be AT_FDCWD with a whole path as `name`, which is how FileContent::status()
// asks for short paths.
std::optional<FileStatus> statusAt(int dirFd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileStatus> statusOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

int openFolder(const QByteArray& nativePath)
{
    // The descriptor passes to the caller, who must close it, as atFolder in FileContent.cpp does.
    return Directory::open(nativePath).release();
}

bool exists(const QString& path, Links links)
{
    struct stat st {};
    // False also when the path cannot be looked up, for instance for lack of search permission on
    // a parent folder.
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
    // The regular-file test is needed because X_OK on a folder means permission to search it.
    // access() checks against the real user, not the effective one.
    return !path.isEmpty() && statPath(path, Links::Follow, st) && S_ISREG(st.st_mode) &&
           ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

qint64 allocatedSize(const QString& path)
{
    struct stat st {};
    // A result of 0 can also mean an item that takes up no blocks.
    if (path.isEmpty() || !statPath(path, Links::DoNotFollow, st))
        return 0;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool isHiddenName(const QByteArray& name)
{
    return name.startsWith('.');
}

bool roundTrips(const QByteArray& nativeName)
{
    // Plain ASCII always survives; only other names pay for the conversion.
    bool ascii = true;
    for (const char c : nativeName)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    // In a UTF-8 locale a lone byte 0xFF decodes to the replacement character, which encodes to
    // three other bytes, so the comparison fails.
    return ascii || QFile::encodeName(QFile::decodeName(nativeName)) == nativeName;
}

std::optional<QStringList> listDirectory(const QString& path, bool skipHidden)
{
    // A link given as `path` itself is followed; links among the children are listed as they are.
    Directory folder = Directory::open(QFile::encodeName(path), Links::Follow);
    const auto listing = folder.read();
    if (!listing)
        return std::nullopt;
    QStringList children;
    children.reserve(listing->size());
    // "/" stays "/", while "/a" becomes "/a/", so no child path gets a double slash.
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const Directory::Entry entry : *listing) {
        const QByteArray name = entry.bytes().toByteArray();
        if (skipHidden && isHiddenName(name))
            continue;
#ifdef Q_OS_MACOS
        if (skipHidden) {
            // Costs a status read per name, so names beginning with a dot are dropped before it.
            // An entry whose status cannot be read stays in the list.
            const auto status = folder.statusAt(entry.name);
            if (status && status->hiddenFlag)
                continue;
        }
#endif
        if (!roundTrips(name))
            continue;
        children.append(prefix + QFile::decodeName(name));
    }
    // An empty folder gives an empty list, distinct from the nullopt of a failed listing.
    return children;
}

} // namespace kelvora::FileSystem
