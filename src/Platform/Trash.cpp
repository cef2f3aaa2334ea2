#include "Platform/Trash.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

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
std::optional<QString> prepareTrash(const QString& trash)
{
    for (const char* sub : {"/files", "/info"}) {
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(trash + QLatin1String(sub)).toStdString(),
                                            error);
        if (error)
            return QString::fromLocal8Bit(error.message());
    }
    return std::nullopt;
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

std::optional<QString> moveToTrash(const QString& path)
{
    const QString trash = Paths::trashFolder();
#ifndef Q_OS_MACOS
    if (auto error = prepareTrash(trash))
        return error;
#endif
    QFile file(path);
    if (!file.moveToTrash())
        return file.errorString();
#ifndef Q_OS_MACOS
    // Only a move into the Trash that Paths names is a move to the Trash.
    const QString landed = QDir::cleanPath(QFileInfo(file.fileName()).absoluteFilePath());
    if (!liesInside(landed, trash)) {
        undoStrayMove(path, file.fileName());
        return QStringLiteral("The item could not be moved to the Trash folder %1.").arg(trash);
    }
#endif
    return std::nullopt;
}

} // namespace kelvora::Trash
