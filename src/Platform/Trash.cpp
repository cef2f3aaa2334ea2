#include "Platform/Trash.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora::Trash {
namespace {

#ifndef Q_OS_MACOS
bool liesInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// Qt 6.4 on Linux, when it cannot establish the home Trash (its data folder missing), moves the item into
// "files" under the current working directory and reports success. Making the Trash's two folders first
// keeps it on the right road.
Outcome prepareTrash(const QString& trash)
{
    for (const char* sub : {"/files", "/info"}) {
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(trash + QLatin1String(sub)).toStdString(),
                                            error);
        if (error)
            return Outcome::failure(QString::fromLocal8Bit(error.message()));
    }
    return Outcome::success();
}

// Qt tests that the item exists by following it, so it refuses a link whose target is gone. Such a link is
// moved the freedesktop way: a record in info/ claimed exclusively under a free name, then the rename.
Outcome moveDanglingLink(const QString& path, const QString& trash)
{
    const QFileInfo link(path);
    const QByteArray source = QFile::encodeName(link.absoluteFilePath());
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name =
            attempt == 0 ? link.fileName() : QStringLiteral("%1.%2").arg(link.fileName()).arg(attempt);
        const QByteArray record =
            QFile::encodeName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const QByteArray target = QFile::encodeName(trash + QStringLiteral("/files/") + name);
        const int fd = ::open(record.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Outcome::failure(errno);
        const QByteArray text =
            "[Trash Info]\nPath=" + source.toPercentEncoding("/") + "\nDeletionDate=" +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(record.constData());
            return Outcome::failure(writeError);
        }
        if (FileSystem::exists(QFile::decodeName(target), FileSystem::Links::DoNotFollow)) {
            ::unlink(record.constData());
            continue;
        }
        if (::rename(source.constData(), target.constData()) != 0) {
            const int renameError = errno;
            ::unlink(record.constData());
            return Outcome::failure(renameError);
        }
        return Outcome::success();
    }
    return Outcome::failure(EEXIST);
}

// Puts back an item that Qt moved somewhere other than the Trash, with the record it wrote beside it.
void undoStrayMove(const QString& original, const QString& strayPath)
{
    const QFileInfo stray(strayPath);
    if (!QFile::rename(stray.absoluteFilePath(), original))
        return;
    const QString record = stray.absoluteDir().absoluteFilePath(
        QStringLiteral("../info/") + stray.fileName() + QStringLiteral(".trashinfo"));
    if (QFileInfo(record).isFile())
        QFile::remove(record);
}
#endif

} // namespace

Outcome moveToTrash(const QString& path)
{
    const QString trash = Paths::trashFolder();
#ifndef Q_OS_MACOS
    if (auto prepared = prepareTrash(trash); prepared.failed())
        return prepared;
    if (FileSystem::isSymbolicLink(path) && !FileSystem::exists(path, FileSystem::Links::Follow))
        return moveDanglingLink(path, trash);
#endif
    QFile file(path);
    if (!file.moveToTrash())
        return Outcome::failure(file.errorString());
#ifndef Q_OS_MACOS
    // Only a move into the Trash that Paths names is a move to the Trash.
    const QString landed = QDir::cleanPath(QFileInfo(file.fileName()).absoluteFilePath());
    if (!liesInside(landed, trash)) {
        undoStrayMove(path, file.fileName());
        return Outcome::failure(
            QStringLiteral("The item could not be moved to the Trash folder %1.").arg(trash));
    }
#endif
    return Outcome::success();
}

} // namespace kelvora::Trash
