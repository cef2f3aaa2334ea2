/*
 * Opens folders as descriptors and lists their entries through a directory stream made on the
 * first read. The descriptor belongs to the object until that stream exists and to the stream
 * afterwards, and close(), release() and the moves all depend on this. Failures are kept as errno
 * values in the object instead of being thrown.
 */
#include "Platform/Directory.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {
namespace {

// With O_NOFOLLOW the open fails when the last component is a link, and O_CLOEXEC keeps the
// descriptor from programs started later.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

Directory::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Directory::Kind::Regular;
    if (S_ISDIR(mode))
        return Directory::Kind::Folder;
    if (S_ISLNK(mode))
        return Directory::Kind::SymbolicLink;
    return Directory::Kind::Other;
}

} // namespace

void Directory::Listing::append(const char* name, size_t length, Kind kind, quint64 inode)
{
    // The record must be added before the name, since its offset is the buffer's size at that
    // moment. Adding "ab" and then "c" gives offsets 0 and 3. Offsets stay right when the buffer
    // grows and moves; pointers would not.
    m_records.push_back(Record{m_names.size(), quint32(length), kind, inode});
    m_names.append(name, qsizetype(length));
    m_names.append('\0');
}

Directory::~Directory()
{
    close();
}

Directory::Directory(Directory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error),
      m_stream(std::exchange(other.m_stream, nullptr))
{
}

Directory& Directory::operator=(Directory&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_stream = std::exchange(other.m_stream, nullptr);
    }
    return *this;
}

void Directory::close()
{
    // Closing both the stream and the descriptor would close the number twice, and by then another
    // thread may have been given it.
    if (m_stream)
        ::closedir(m_stream); // closes m_fd too
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
}

int Directory::release()
{
    if (m_stream) {
        // The stream owns the descriptor: hand out a copy of it.
        const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        // Closes the stream with the original descriptor; the copy stays open for the caller. It
        // is -1 if the duplication failed, and this object is closed either way.
        close();
        return copy;
    }
    return std::exchange(m_fd, -1);
}

Directory Directory::open(const QByteArray& nativePath, FileSystem::Links links)
{
    if (nativePath.isEmpty())
        return Directory(-1, ENOENT);
    // PATH_MAX counts the closing NUL, so a path of exactly that many bytes is already too long.
    if (nativePath.size() < PATH_MAX) {
        const int flags = links == FileSystem::Links::Follow ? folderFlags & ~O_NOFOLLOW : folderFlags;
        const int fd = ::open(nativePath.constData(), flags);
        return Directory(fd, fd < 0 ? errno : 0);
    }
    // Too long for one call: open the longest prefix that fits (as a short path would be opened), then go
    // down one component at a time, never following a link on the way.
    qsizetype start = nativePath.lastIndexOf('/', PATH_MAX - 1);
    if (start < 0)
        return Directory(-1, ENAMETOOLONG);
    // The slash lies at index PATH_MAX - 1 at most, so the prefix before it fits with its NUL. A
    // slash at index 0 would leave an empty prefix, so the root is opened by name.
    const int first = start == 0
                          ? ::open("/", folderFlags)
                          : ::open(nativePath.left(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Directory current(first, first < 0 ? errno : 0);
    ++start;
    while (current && start < nativePath.size()) {
        qsizetype end = nativePath.indexOf('/', start);
        if (end < 0)
            end = nativePath.size();
        // The child is opened relative to the current folder before the assignment closes that
        // folder. Doubled or trailing slashes give an empty component, which is skipped. A failed
        // step ends the loop and its errno is returned in the closed object.
        if (end > start)
            current = current.openChild(nativePath.mid(start, end - start).constData());
        start = end + 1;
    }
    return current;
}

Directory Directory::openAt(int parentFd, const char* name)
{
    if (parentFd < 0)
        return Directory(-1, EBADF);
    const int fd = ::openat(parentFd, name, folderFlags);
    return Directory(fd, fd < 0 ? errno : 0);
}

std::optional<FileSystem::FileStatus> Directory::status() const
{
    return m_fd >= 0 ? FileSystem::statusOf(m_fd) : std::nullopt;
}

std::optional<FileSystem::FileStatus> Directory::statusAt(const char* name) const
{
    return m_fd >= 0 ? FileSystem::statusAt(m_fd, name) : std::nullopt;
}

bool Directory::read(Listing& listing)
{
    listing.clear();
    if (m_fd < 0) {
        // Keeps the errno of a failed open; an object that was never opened reports EBADF.
        m_error = m_error ? m_error : EBADF;
        return false;
    }
    if (m_stream) {
        ::rewinddir(m_stream);
    } else {
        m_stream = ::fdopendir(m_fd);
        // On failure fdopendir leaves the descriptor with this object, so close() still closes it.
        if (!m_stream) {
            m_error = errno;
            return false;
        }
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each pass because the fstatat below may have set it.
        errno = 0;
        const dirent* entry = ::readdir(m_stream);
        if (!entry) {
            m_error = errno;
            return m_error == 0;
        }
        const char* name = entry->d_name;
        if (isDotOrDotDot(name))
            continue;
        Kind kind = Kind::Unknown;
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN) // glibc says so; the BSDs always have it
        switch (entry->d_type) {
        case DT_REG:
            kind = Kind::Regular;
            break;
        case DT_DIR:
            kind = Kind::Folder;
            break;
        case DT_LNK:
            kind = Kind::SymbolicLink;
            break;
        case DT_UNKNOWN:
            break;
        default:
            kind = Kind::Other;
            break;
        }
#endif
        if (kind == Kind::Unknown) {
            struct stat st {};
            // AT_SYMLINK_NOFOLLOW makes a link report itself and not its target. A failure other
            // than ENOENT keeps the entry, with its kind Unknown.
            if (::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = kindOf(st.st_mode);
            else if (errno == ENOENT)
                continue; // gone since the listing was read
        }
        listing.append(name, std::strlen(name), kind, quint64(entry->d_ino));
    }
}

std::optional<Directory::Listing> Directory::read()
{
    Listing listing;
    // Unlike the other overload, this one drops a partly read listing on error.
    if (!read(listing))
        return std::nullopt;
    return listing;
}

} // namespace kelvora
