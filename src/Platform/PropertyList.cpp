#include "Platform/PropertyList.h"

#include "Platform/PropertyListInternals.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::PropertyList {
namespace {

constexpr qint64 maxBytes = 64 * 1024 * 1024;

// Fills `room` bytes at `into`, fewer only at the end of the file. Returns how many, or -1 when reading
// fails.
qint64 readFully(int fd, char* into, qint64 room)
{
    qint64 filled = 0;
    while (filled < room) {
        const ssize_t got = ::read(fd, into + filled, size_t(room - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

// Appends to `buffer` until it holds `size` bytes or the file ends. False when reading fails.
bool fill(int fd, QByteArray& buffer, qsizetype size)
{
    const qsizetype filled = buffer.size();
    buffer.resize(size);
    const qint64 got = readFully(fd, buffer.data() + filled, size - filled);
    buffer.truncate(got < 0 ? filled : filled + qsizetype(got));
    return got >= 0;
}

} // namespace

std::optional<QVariant> fromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    if (bytes.startsWith("bplist00"))
        return detail::readBinary(bytes);
    return detail::readXml(bytes);
}

std::optional<QVariant> readFile(const QString& path)
{
    return readFile(path, 1024 * 1024);
}

std::optional<QVariant> readFile(const QString& path, qsizetype blockSize)
{
    // Only a regular file is read (links followed): opening a FIFO would block until some writer came,
    // and a device such as /dev/zero never ends. Opening without blocking lets the kind be checked first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    const auto closeOnReturn = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;
    // Buffers are sized by the file, and a byte more: a file that grew meanwhile is read cut short, which
    // neither reader accepts.
    const qsizetype size = qsizetype(st.st_size) + 1;
    QByteArray bytes;
    if (!fill(fd, bytes, std::min(size, std::max<qsizetype>(blockSize, 8))) || bytes.isEmpty())
        return std::nullopt;
    if (bytes.startsWith("bplist00")) {
        // Objects refer to each other anywhere in the file: the binary form is read whole.
        bytes.reserve(size);
        if (!fill(fd, bytes, size))
            return std::nullopt;
        return fromBytes(bytes);
    }
    // XML is read a block at a time: the whole file is never in memory beside its tree.
    bool otherEncoding = false;
    const detail::ReadMore more = [fd](char* into, qint64 room) { return readFully(fd, into, room); };
    auto value = detail::readXmlBlockwise(std::move(bytes), more, maxBytes, blockSize, otherEncoding);
    if (value || !otherEncoding)
        return value;
    QByteArray whole;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !fill(fd, whole, size))
        return std::nullopt;
    return fromBytes(whole);
}

} // namespace kelvora::PropertyList
