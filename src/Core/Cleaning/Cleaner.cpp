#include "Core/Cleaning/Cleaner.h"

#include "Core/Cleaning/Removal.h"
#include "Platform/Directory.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvora::Cleaner {
namespace {

Outcome removeForGood(const QString& path)
{
    const QFileInfo info(path);
    const Directory parent = Directory::open(QFile::encodeName(info.path()), FileSystem::Links::Follow);
    if (!parent)
        return Outcome::failure(parent.error());
    return Removal::removeAt(parent, QFile::encodeName(info.fileName()).constData(), path);
}

// Removes the folder's direct children (hidden ones included) and keeps the folder. A folder that cannot
// be listed is a failure. Stops at the first child that fails, with that child's error.
Outcome emptyFolder(const QString& folder, bool moveToTrash)
{
    Directory open = Directory::open(QFile::encodeName(folder));
    if (!open)
        return Outcome::failure(open.error());
    if (!moveToTrash)
        return Removal::removeContents(open, folder);
    const auto children = FileSystem::listDirectory(folder, /*skipHidden=*/false);
    if (!children)
        return Outcome::failure(errno);
    for (const QString& child : *children) {
        if (auto moved = Trash::moveToTrash(child); moved.failed())
            return moved;
    }
    return Outcome::success();
}

} // namespace

Result clean(const QList<ScanItem>& items, bool moveToTrash)
{
    const QString trash = Paths::trashFolder();
    const std::optional<QString> temporary = Paths::temporaryFolder();
    Result result;
    for (const ScanItem& item : items) {
        const QString path = QDir::cleanPath(item.url);
        Outcome outcome = Outcome::success();
        if (path == trash)
            outcome = emptyFolder(trash, /*moveToTrash=*/false);
        else if (path.startsWith(trash + QLatin1Char('/')))
            outcome = removeForGood(path);
        else if (temporary && path == *temporary)
            // Other programs are using the folder itself: only what is in it goes.
            outcome = emptyFolder(path, moveToTrash);
        else
            outcome = moveToTrash ? Trash::moveToTrash(path) : removeForGood(path);

        if (outcome.failed()) {
            result.failures.append(Failure{item.url, outcome.reason()});
        } else {
            result.cleanedBytes += item.sizeInBytes;
            ++result.cleanedCount;
        }
    }
    return result;
}

} // namespace kelvora::Cleaner
