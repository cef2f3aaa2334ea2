#include "Platform/Trash.h"

#include "Platform/Paths.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::Trash {
namespace {

#ifndef Q_OS_MACOS

constexpr char recordSuffix[] = ".trashinfo";
constexpr qsizetype recordSuffixLength = sizeof recordSuffix - 1;
// Free names tried before giving up: enough for any real Trash, and never an endless loop.
constexpr int maxAttempts = 10000;

// The name under which an item is stored: its own, or with ".N" for the Nth attempt, shortened (at a
// character boundary) so that the record's name still fits the file system's limit.
QByteArray storedName(QByteArrayView original, int attempt)
{
    const QByteArray suffix = attempt == 0 ? QByteArray() : "." + QByteArray::number(attempt);
    const qsizetype room = NAME_MAX - recordSuffixLength - suffix.size();
    qsizetype length = original.size();
    if (length > room) {
        length = room;
        while (length > 0 && (static_cast<unsigned char>(original[length]) & 0xC0) == 0x80)
            --length; // the cut would fall inside a UTF-8 character
    }
    return original.first(length).toByteArray() + suffix;
}

QByteArray recordText(const QByteArray& nativePath)
{
    // Percent-encoded: a line feed or "%" in a name must not record another place to restore to.
    return "[Trash Info]\nPath=" + nativePath.toPercentEncoding("/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Renames without replacing anything that took the name meanwhile; EEXIST when something did.
int renameWithoutReplacing(int fromFd, const char* from, int toFd, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    struct stat st {};
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
}

// The Trash's files/ and info/ folders, made when missing. The Trash and both folders must be folders
// themselves, not links.
Outcome openTrash(Directory& files, Directory& info)
{
    const QByteArray trash = QFile::encodeName(Paths::trashFolder());
    const qsizetype slash = trash.lastIndexOf('/');
    const QByteArray above = slash > 0 ? trash.left(slash) : QByteArray("/");
    const QByteArray name = trash.mid(slash + 1);
    std::error_code error;
    std::filesystem::create_directories(above.toStdString(), error);
    if (error)
        return Outcome::failure(QString::fromLocal8Bit(error.message()));
    const Directory parent = Directory::open(above, FileSystem::Links::Follow);
    if (!parent)
        return Outcome::failure(parent.error());
    if (::mkdirat(parent.fd(), name.constData(), 0700) != 0 && errno != EEXIST)
        return Outcome::failure(errno);
    const Directory folder = parent.openChild(name.constData());
    if (!folder)
        return Outcome::failure(folder.error());
    for (const char* sub : {"files", "info"}) {
        if (::mkdirat(folder.fd(), sub, 0700) != 0 && errno != EEXIST)
            return Outcome::failure(errno);
    }
    files = folder.openChild("files");
    info = folder.openChild("info");
    if (!files || !info)
        return Outcome::failure(files ? info.error() : files.error());
    return Outcome::success();
}

#endif

} // namespace

Outcome moveToTrash(const Directory& parent, const char* name, const QByteArray& nativePath)
{
    const auto item = parent.statusAt(name);
    if (!item)
        return Outcome::failure(errno);
    // A folder whose device differs from its parent's is where another file system is mounted: moving it
    // would move, or copy, that whole volume.
    const auto above = parent.status();
    if (!above)
        return Outcome::failure(errno);
    if (item->isDirectory() && item->device != above->device) {
        return Outcome::failure(
            QStringLiteral("Another file system is mounted at %1; it was left where it is.")
                .arg(QFile::decodeName(nativePath)));
    }
#ifdef Q_OS_MACOS
    // The system's own Trash (Qt asks NSFileManager), which works by path; the caller has reached the
    // parent without following a link.
    QFile file(QFile::decodeName(nativePath));
    return file.moveToTrash() ? Outcome::success() : Outcome::failure(file.errorString());
#else
    Directory files;
    Directory info;
    if (auto opened = openTrash(files, info); opened.failed())
        return opened;
    const auto trash = files.status();
    if (!trash)
        return Outcome::failure(errno);
    if (item->device != trash->device) {
        return Outcome::failure(
            QStringLiteral("It lies on another file system than the Trash, so it was left where it is."));
    }
    const QByteArray record = recordText(nativePath);
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QByteArray stored = storedName(QByteArrayView(name), attempt);
        const QByteArray recordName = stored + recordSuffix;
        // The record first, so that nothing lies in files/ without saying where it came from.
        const int fd = ::openat(info.fd(), recordName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Outcome::failure(errno);
        const bool written = writeAll(fd, record);
        const int writeError = written ? 0 : (errno ? errno : EIO);
        const int closeError = ::close(fd) == 0 ? 0 : errno;
        if (writeError || closeError) {
            ::unlinkat(info.fd(), recordName.constData(), 0);
            return Outcome::failure(writeError ? writeError : closeError);
        }
        const int renamed = renameWithoutReplacing(parent.fd(), name, files.fd(), stored.constData());
        if (renamed == 0)
            return Outcome::success();
        ::unlinkat(info.fd(), recordName.constData(), 0);
        if (renamed != EEXIST)
            return Outcome::failure(renamed);
    }
    return Outcome::failure(EEXIST);
#endif
}

Outcome moveToTrash(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0 || slash == native.size() - 1)
        return Outcome::failure(ENOENT);
    const Directory parent =
        Directory::open(slash == 0 ? QByteArray("/") : native.left(slash), FileSystem::Links::Follow);
    if (!parent)
        return Outcome::failure(parent.error());
    return moveToTrash(parent, native.mid(slash + 1).constData(), native);
}

} // namespace kelvora::Trash
