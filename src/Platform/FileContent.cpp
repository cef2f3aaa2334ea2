#include "Platform/FileContent.h"

#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace kelvora::FileContent {
namespace {

constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Runs `use(folderFd, name)` for the file's folder: the current folder and the whole path when it fits in
// one call, else the folder opened one component at a time and the last name.
template <typename Use> auto atFolder(const QByteArray& nativePath, Use use) -> decltype(use(0, ""))
{
    if (nativePath.size() < PATH_MAX)
        return use(AT_FDCWD, nativePath.constData());
    const qsizetype slash = nativePath.lastIndexOf('/');
    if (slash <= 0)
        return use(-1, "");
    const int folder = FileSystem::openFolder(nativePath.left(slash));
    if (folder < 0)
        return use(-1, "");
    const QByteArray name = nativePath.mid(slash + 1);
    auto result = use(folder, name.constData());
    ::close(folder);
    return result;
}

} // namespace

bool sameFile(const FileSystem::FileStatus& now, const FileSystem::FileStatus& expected)
{
    return now.isRegularFile() && !now.dataless && now.device == expected.device &&
           now.inode == expected.inode && now.size == expected.size &&
           now.modifiedNanoseconds == expected.modifiedNanoseconds &&
           now.changedNanoseconds == expected.changedNanoseconds;
}

std::optional<FileSystem::FileStatus> status(const QByteArray& nativePath)
{
    return atFolder(nativePath, [](int folder, const char* name) -> std::optional<FileSystem::FileStatus> {
        if (folder == -1)
            return std::nullopt;
        return FileSystem::statusAt(folder, name);
    });
}

Outcome addToDigest(const QByteArray& nativePath, const FileSystem::FileStatus& expected, qint64 offset,
                    qint64 length, ContentDigest& digest, std::vector<char>& buffer,
                    const std::stop_token& stop)
{
    const int fd = atFolder(nativePath, [](int folder, const char* name) {
        return folder == -1 ? -1 : ::openat(folder, name, fileFlags);
    });
    if (fd < 0)
        return Outcome::Unreadable;
    auto unchanged = [&] {
        const auto now = FileSystem::statusOf(fd);
        return now && sameFile(*now, expected);
    };
    if (!unchanged()) {
        ::close(fd);
        return Outcome::Changed;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, offset, length, POSIX_FADV_SEQUENTIAL);
#endif
    Outcome outcome = Outcome::Read;
    qint64 at = offset;
    const qint64 end = offset + length;
    while (at < end) {
        if (at > offset && stop.stop_requested()) {
            outcome = Outcome::Cancelled;
            break;
        }
        const ssize_t got =
            ::pread(fd, buffer.data(), size_t(std::min<qint64>(end - at, qint64(buffer.size()))), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            outcome = got == 0 ? Outcome::Changed : Outcome::Unreadable; // ended early: it shrank
            break;
        }
        digest.add(buffer.data(), size_t(got));
        at += got;
    }
    if (outcome == Outcome::Read && !unchanged())
        outcome = Outcome::Changed;
    ::close(fd);
    return outcome;
}

} // namespace kelvora::FileContent
