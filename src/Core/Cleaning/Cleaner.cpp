#include "Core/Cleaning/Cleaner.h"

#include "Core/Cleaning/Removal.h"
#include "Platform/Directory.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>

namespace kelvora::Cleaner {
namespace {

QStringList componentsOf(const QString& path)
{
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    components.removeAll(QStringLiteral("."));
    return components;
}

QString joined(const QStringList& components, qsizetype count)
{
    return QLatin1Char('/') + components.first(count).join(QLatin1Char('/'));
}

// A folder the scan started at. Every item is reached from the deepest one it lies in, one component at
// a time, so a component swapped for a link since the scan stops the clean instead of leading elsewhere.
struct Root {
    QStringList components;
    FileSystem::Links lastComponent; // the Trash and the temporary folder must be folders themselves
};

// The item's parent folder, open, and the item's name in it.
struct Reached {
    Directory parent;
    QByteArray name;
};

class Reacher final {
public:
    Reacher(const QString& trash, const std::optional<QString>& temporary)
    {
        m_roots.push_back(Root{componentsOf(trash), FileSystem::Links::DoNotFollow});
        if (temporary)
            m_roots.push_back(Root{componentsOf(*temporary), FileSystem::Links::DoNotFollow});
        m_roots.push_back(Root{componentsOf(Paths::home()), FileSystem::Links::Follow});
    }

    // Reaches the item at `path`, its own path as given, resolving ".." as the kernel would but never
    // following a link below the root it lies in.
    Outcome reach(const QString& path, Reached& reached) const
    {
        const QStringList components = componentsOf(path);
        if (components.isEmpty())
            return Outcome::failure(EBUSY); // the root folder itself
        // The deepest root holding the item, else the file system's root.
        const Root* root = nullptr;
        for (const Root& candidate : m_roots) {
            if (candidate.components.size() <= components.size() &&
                components.first(candidate.components.size()) == candidate.components &&
                (!root || candidate.components.size() > root->components.size()))
                root = &candidate;
        }
        qsizetype depth = 0;
        FileSystem::Links last = FileSystem::Links::Follow;
        if (root && root->components.size() < components.size()) {
            depth = root->components.size();
            last = root->lastComponent;
        } else if (root) {
            depth = components.size() - 1; // the root itself: reached as the scan reached it
        }
        Directory folder = Directory::open(QFile::encodeName(joined(components, depth)), last);
        if (!folder)
            return openFailure(folder, components, depth);
        for (; depth < components.size() - 1; ++depth) {
            const QByteArray name = QFile::encodeName(components[depth]);
            Directory child = folder.openChild(name.constData());
            if (!child)
                return openFailure(child, components, depth + 1, &folder);
            folder = std::move(child);
        }
        reached.parent = std::move(folder);
        reached.name = QFile::encodeName(components.last());
        return Outcome::success();
    }

    // Opens the folder at `path` itself (the Trash or the temporary folder to be emptied).
    Outcome reachFolder(const QString& path, Directory& folder) const
    {
        Reached reached;
        if (auto outcome = reach(path, reached); outcome.failed())
            return outcome;
        folder = reached.parent.openChild(reached.name.constData());
        if (!folder)
            return openFailure(folder, componentsOf(path), componentsOf(path).size(), &reached.parent);
        return Outcome::success();
    }

private:
    // Why the first `depth` components could not be opened as a folder; a link is named as such.
    static Outcome openFailure(const Directory& failed, const QStringList& components, qsizetype depth,
                               const Directory* parent = nullptr)
    {
        const QString path = joined(components, depth);
        const auto status = parent ? parent->statusAt(QFile::encodeName(components[depth - 1]).constData())
                            : depth > 0 ? FileSystem::statusAt(AT_FDCWD, QFile::encodeName(path).constData())
                                        : std::nullopt;
        if (status && status->type == FileSystem::FileStatus::Type::SymbolicLink)
            return Outcome::failure(
                QStringLiteral("%1 is a symbolic link now; it was not followed.").arg(path));
        return Outcome::failure(failed.error());
    }

    std::vector<Root> m_roots;
};

// Removes the folder's direct children (hidden ones included, names as their own bytes) and keeps the
// folder. Stops at the first child that fails, with that child's error.
Outcome emptyFolder(Directory& folder, const QString& path, bool moveToTrash)
{
    if (!moveToTrash)
        return Removal::removeContents(folder, path);
    const auto children = folder.read();
    if (!children)
        return Outcome::failure(folder.error());
    const QByteArray prefix = QFile::encodeName(path) + '/';
    for (const Directory::Entry child : *children) {
        if (auto moved = Trash::moveToTrash(folder, child.name, prefix + child.bytes().toByteArray());
            moved.failed())
            return moved;
    }
    return Outcome::success();
}

Outcome cleanItem(const Reacher& reacher, const QString& path, const QString& trash,
                  const std::optional<QString>& temporary, bool moveToTrash)
{
    // Compared in cleaned form, acted on as given.
    const QString cleaned = QDir::cleanPath(path);
    const bool isTrash = cleaned == trash;
    if (isTrash || (temporary && cleaned == *temporary)) {
        // Other programs are using the temporary folder itself, and the Trash stays: only what is in them
        // goes; the Trash's content always for good.
        Directory folder;
        if (auto opened = reacher.reachFolder(path, folder); opened.failed())
            return opened;
        return emptyFolder(folder, cleaned, moveToTrash && !isTrash);
    }
    Reached item;
    if (auto reached = reacher.reach(path, item); reached.failed())
        return reached;
    if (moveToTrash && !cleaned.startsWith(trash + QLatin1Char('/')))
        return Trash::moveToTrash(item.parent, item.name.constData(), QFile::encodeName(cleaned));
    return Removal::removeAt(item.parent, item.name.constData(), cleaned);
}

} // namespace

Result clean(const QList<ScanItem>& items, bool moveToTrash)
{
    const QString trash = Paths::trashFolder();
    const std::optional<QString> temporary = Paths::temporaryFolder();
    const Reacher reacher(trash, temporary);
    Result result;
    for (const ScanItem& item : items) {
        const Outcome outcome = cleanItem(reacher, item.url, trash, temporary, moveToTrash);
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
