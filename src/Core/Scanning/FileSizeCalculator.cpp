#include "Core/Scanning/ScanModel.h"

#include "Platform/FileSystem.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::FileSizeCalculator {
namespace {

// Sums the regular files below an open folder. The descriptor is consumed.
qint64 sumFolder(int dirFd)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    qint64 total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            total += static_cast<qint64>(st.st_blocks) * 512;
        } else if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += sumFolder(child);
        }
    }
    ::closedir(dir);
    return total;
}

} // namespace

qint64 totalSize(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return static_cast<qint64>(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode))
        return 0;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? 0 : sumFolder(fd);
}

} // namespace kelvora::FileSizeCalculator
