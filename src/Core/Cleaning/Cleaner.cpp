#include "Core/Cleaning/Cleaner.h"

#include "Core/Cleaning/Removal.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"

#include <QDir>

namespace kelvora::Cleaner {
namespace {

// Removes the folder's direct children (hidden ones included) and keeps the folder. A folder that cannot
// be listed counts as emptied. Stops at the first child that fails, with that child's error.
std::optional<QString> emptyFolder(const QString& folder, bool moveToTrash)
{
    if (!moveToTrash)
        return Removal::removeContentsForGood(folder);
    const auto children = FileSystem::listDirectory(folder, /*skipHidden=*/false);
    if (!children)
        return std::nullopt;
    for (const QString& child : *children) {
        if (auto error = Trash::moveToTrash(child))
            return error;
    }
    return std::nullopt;
}

} // namespace

Result clean(const QList<ScanItem>& items, bool moveToTrash)
{
    const QString trash = Paths::trashFolder();
    const std::optional<QString> temporary = Paths::temporaryFolder();
    Result result;
    for (const ScanItem& item : items) {
        const QString path = QDir::cleanPath(item.url);
        std::optional<QString> error;
        if (path == trash)
            error = emptyFolder(trash, /*moveToTrash=*/false);
        else if (path.startsWith(trash + QLatin1Char('/')))
            error = Removal::removeForGood(path);
        else if (temporary && path == *temporary)
            // Other programs are using the folder itself: only what is in it goes.
            error = emptyFolder(path, moveToTrash);
        else
            error = moveToTrash ? Trash::moveToTrash(path) : Removal::removeForGood(path);

        if (error) {
            result.failures.append(Failure{item.url, *error});
        } else {
            result.cleanedBytes += item.sizeInBytes;
            ++result.cleanedCount;
        }
    }
    return result;
}

} // namespace kelvora::Cleaner
