/*
 * Reads byte ranges of files on the condition that each file is still the one an earlier status
 * described. atFolder turns a path into a folder descriptor and a name, so status() and SameFile
 * work the same way for short and over-long paths. SameFile opens the file and compares its
 * status; addToDigest and compareRanges then read chunk by chunk and ask unchanged() again after
 * the last byte. That second check is what makes the bytes count, so a result from a partly
 * finished run must be dropped.
 */
#include "Platform/FileContent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace kelvora::FileContent {
namespace {

// O_NOFOLLOW makes the open fail on a link in the last component. O_NONBLOCK lets a FIFO without a
// writer open at once, after which sameFile() rejects it as not regular.
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Runs `use(folderFd, name)` for the file's folder: the current folder and the whole path when it fits in
// one call, else the folder opened one component at a time and the last name.
template <typename Use> auto atFolder(const QByteArray& nativePath, Use use) -> decltype(use(0, ""))
{
    // PATH_MAX counts the terminating null, so the longest path passed whole has PATH_MAX - 1
    // bytes.
    if (nativePath.size() < PATH_MAX)
        return use(AT_FDCWD, nativePath.constData());
    const qsizetype slash = nativePath.lastIndexOf('/');
    // No folder part to open ahead of the last name, so the lookup fails.
    if (slash <= 0)
        return use(-1, "");
    const int folder = FileSystem::openFolder(nativePath.left(slash));
    if (folder < 0)
        return use(-1, "");
    const QByteArray name = nativePath.mid(slash + 1);
    // `use` must finish with the folder descriptor before it is closed; a file descriptor it
    // opened from there stays valid afterwards.
    auto result = use(folder, name.constData());
    ::close(folder);
    return result;
}

} // namespace

bool sameFile(const FileSystem::FileStatus& now, const FileSystem::FileStatus& expected)
{
    // The change time also catches a rewrite of equal length whose modification time was set back.
    // It moves on a permission change or a new hard link too, so those count as changes. Reading
    // moves only the access time, which is not compared.
    return now.isRegularFile() && !now.dataless && now.device == expected.device &&
           now.inode == expected.inode && now.size == expected.size &&
           now.modifiedNanoseconds == expected.modifiedNanoseconds &&
           now.changedNanoseconds == expected.changedNanoseconds;
}

std::optional<FileSystem::FileStatus> status(const QByteArray& nativePath)
{
    return atFolder(nativePath, [](int folder, const char* name) -> std::optional<FileSystem::FileStatus> {
        // Compared with -1 exactly, because AT_FDCWD is a negative number as well and means the
        // current folder.
        if (folder == -1)
            return std::nullopt;
        return FileSystem::statusAt(folder, name);
    });
}

namespace {

// A file opened for reading only while it is the file an earlier status described.
class SameFile final {
public:
    // Keeps a reference to `expected`, so the caller's status must outlive this object.
    SameFile(const QByteArray& nativePath, const FileSystem::FileStatus& expected) : m_expected(expected)
    {
        m_fd = atFolder(nativePath, [](int folder, const char* name) {
            return folder == -1 ? -1 : ::openat(folder, name, fileFlags);
        });
        // m_fd must be set before this, as unchanged() reads it. A link fails to open and gives
        // Unreadable; a folder or FIFO opens and gives Changed.
        m_outcome = m_fd < 0 ? Outcome::Unreadable : unchanged() ? Outcome::Read : Outcome::Changed;
    }
    ~SameFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    SameFile(const SameFile&) = delete;
    SameFile& operator=(const SameFile&) = delete;

    // Read when it opened as the expected file; else why not.
    Outcome outcome() const { return m_outcome; }
    bool unchanged() const
    {
        // Asks the descriptor, not the path, so the answer concerns the file whose bytes are being
        // read.
        const auto now = FileSystem::statusOf(m_fd);
        return now && sameFile(*now, m_expected);
    }
    void adviseSequential(qint64 offset, qint64 length) const
    {
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(m_fd, offset, length, POSIX_FADV_SEQUENTIAL);
#else
        Q_UNUSED(offset)
        Q_UNUSED(length)
#endif
    }
    // Exactly `length` bytes at `offset` (fewer only at a read error or the end of a file that shrank).
    qint64 read(char* into, qint64 length, qint64 offset) const
    {
        qint64 got = 0;
        while (got < length) {
            // pread may return less than asked, so the loop goes on from what it has: with 10
            // wanted and 6 received, it asks for 4 more at offset + 6. A signal only repeats the
            // call.
            const ssize_t n = ::pread(m_fd, into + got, size_t(length - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        return got;
    }

private:
    const FileSystem::FileStatus& m_expected;
    int m_fd = -1;
    Outcome m_outcome = Outcome::Unreadable;
};

} // namespace

Outcome addToDigest(const QByteArray& nativePath, const FileSystem::FileStatus& expected, qint64 offset,
                    qint64 length, ContentDigest& digest, std::vector<char>& buffer,
                    const std::stop_token& stop)
{
    const SameFile file(nativePath, expected);
    if (file.outcome() != Outcome::Read)
        return file.outcome();
    file.adviseSequential(offset, length);
    // With offset 0, length 10 and a buffer of 4, the chunks are 4, 4 and 2 bytes. The buffer must
    // not be empty, since its size is what moves `at` forward. A length of 0 reads nothing but
    // still goes through the closing check.
    for (qint64 at = offset, end = offset + length; at < end;) {
        // The first chunk is read even when a stop was already requested.
        if (at > offset && stop.stop_requested())
            return Outcome::Cancelled;
        const qint64 wanted = std::min<qint64>(end - at, qint64(buffer.size()));
        const qint64 got = file.read(buffer.data(), wanted, at);
        // Earlier chunks may already be in `digest`, which the caller must then discard.
        if (got != wanted)
            return Outcome::Changed; // ended early: it shrank, or cannot be read to its end
        digest.add(buffer.data(), size_t(got));
        at += got;
    }
    return file.unchanged() ? Outcome::Read : Outcome::Changed;
}

Comparison compareRanges(const QByteArray& firstPath, const FileSystem::FileStatus& first,
                         const QByteArray& secondPath, const FileSystem::FileStatus& second, qint64 offset,
                         qint64 length, std::vector<char>& firstBuffer, std::vector<char>& secondBuffer,
                         const std::stop_token& stop)
{
    const SameFile a(firstPath, first);
    if (a.outcome() != Outcome::Read)
        return Comparison::FirstChanged;
    const SameFile b(secondPath, second);
    if (b.outcome() != Outcome::Read)
        return Comparison::SecondChanged;
    a.adviseSequential(offset, length);
    b.adviseSequential(offset, length);
    // Both files advance in step, so the smaller buffer sets the chunk; neither may be empty.
    const qint64 chunk = qint64(std::min(firstBuffer.size(), secondBuffer.size()));
    for (qint64 at = offset, end = offset + length; at < end;) {
        if (at > offset && stop.stop_requested())
            return Comparison::Cancelled;
        const qint64 wanted = std::min(end - at, chunk);
        if (a.read(firstBuffer.data(), wanted, at) != wanted)
            return Comparison::FirstChanged;
        if (b.read(secondBuffer.data(), wanted, at) != wanted)
            return Comparison::SecondChanged;
        // Returned without the closing status check, which guards only Equal.
        if (std::memcmp(firstBuffer.data(), secondBuffer.data(), size_t(wanted)) != 0)
            return Comparison::Different;
        at += wanted;
    }
    // Equal needs both files unchanged after the last chunk; when both changed, the first is the
    // one reported.
    if (!a.unchanged())
        return Comparison::FirstChanged;
    return b.unchanged() ? Comparison::Equal : Comparison::SecondChanged;
}

} // namespace kelvora::FileContent
