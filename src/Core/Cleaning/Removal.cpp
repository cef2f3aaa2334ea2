#include "Core/Cleaning/Removal.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::Removal {
namespace {

int removeEntryAt(int parent, const char* name);

// Empties the folder open as `folder` and closes it. Names stay bytes, so a name that would not survive
// decoding is still removed exactly. Returns 0 or the errno of the first failure.
int removeChildren(int folder)
{
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        const int error = errno;
        ::close(folder);
        return error;
    }
    // Read the whole listing first: removing while reading may make readdir skip entries.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    int error = errno;
    for (auto it = names.begin(); error == 0 && it != names.end(); ++it)
        error = removeEntryAt(::dirfd(listing), it->c_str());
    ::closedir(listing);
    return error;
}

// Everything is resolved relative to the parent's descriptor without following the last component, so a
// link swapped in for a folder while we work is unlinked, never entered.
int removeEntryAt(int parent, const char* name)
{
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno;
    if (const int error = removeChildren(folder))
        return error;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace

std::optional<QString> removeForGood(const QString& path)
{
    if (path.isEmpty())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    const QByteArray native = QFile::encodeName(path);
    if (const int error = removeEntryAt(AT_FDCWD, native.constData()))
        return QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

std::optional<QString> removeContentsForGood(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (const int error = removeChildren(fd))
        return QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

} // namespace kelvora::Removal
