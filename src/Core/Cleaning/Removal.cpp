#include "Core/Cleaning/Removal.h"

#include <QFile>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora::Removal {
namespace {

// Folders kept open on the way down; those above are closed and found again through ".." on the way up.
constexpr size_t maxOpenFolders = 16;

Outcome mountPoint(const QString& displayPath, const std::vector<QByteArray>& below)
{
    QString path = displayPath;
    for (const QByteArray& name : below)
        path += QLatin1Char('/') + QFile::decodeName(name);
    return Outcome::failure(
        QStringLiteral("Another file system is mounted at %1; it was not entered.").arg(path));
}

// One folder being emptied.
struct Frame {
    Directory folder; // closed while it is far above the folder being worked on
    QByteArray name;  // in its parent
    quint64 device = 0;
    quint64 inode = 0;
    Directory::Listing listing;
    qsizetype next = 0;
};

class TreeRemoval final {
public:
    TreeRemoval(const Directory& parent, const QString& displayPath)
        : m_parent(parent), m_displayPath(displayPath)
    {
    }

    // Empties `folder` (the entry `name` of the parent, or the parent's own folder when `keep`), then
    // removes it unless `keep`.
    Outcome run(Directory folder, QByteArray name, bool keep)
    {
        const auto parentStatus = keep ? folder.status() : m_parent.status();
        if (!parentStatus)
            return Outcome::failure(errno);
        if (auto pushed = push(std::move(folder), std::move(name), parentStatus->device); pushed.failed())
            return pushed;
        for (;;) {
            Frame& top = m_frames.back();
            if (top.next < top.listing.size()) {
                const Directory::Entry entry = top.listing[top.next++];
                if (auto removed = removeEntry(top, entry); removed.failed())
                    return removed;
                continue;
            }
            // Empty now: remove it from its parent, which may have to be opened again first.
            if (keep && m_frames.size() == 1)
                return Outcome::success();
            const Frame done = std::move(m_frames.back());
            m_frames.pop_back();
            int parentFd = m_parent.fd();
            if (!m_frames.empty()) {
                if (auto reopened = reopenTop(done.folder); reopened.failed())
                    return reopened;
                parentFd = m_frames.back().folder.fd();
            }
            if (::unlinkat(parentFd, done.name.constData(), AT_REMOVEDIR) != 0)
                return Outcome::failure(errno);
            if (m_frames.empty())
                return Outcome::success();
        }
    }

private:
    Outcome removeEntry(Frame& top, const Directory::Entry& entry)
    {
        if (entry.kind == Directory::Kind::Folder || entry.kind == Directory::Kind::Unknown) {
            Directory child = top.folder.openChild(entry.name);
            if (child)
                return push(std::move(child), entry.bytes().toByteArray(), top.device);
            // Not a folder (any more): a link or a file took its name, and goes itself.
            if (child.error() != ENOTDIR && child.error() != ELOOP)
                return Outcome::failure(child.error());
        }
        if (::unlinkat(top.folder.fd(), entry.name, 0) != 0 && errno != ENOENT)
            return Outcome::failure(errno);
        return Outcome::success();
    }

    Outcome push(Directory folder, QByteArray name, quint64 parentDevice)
    {
        const auto status = folder.status();
        if (!status)
            return Outcome::failure(errno);
        if (status->device != parentDevice) {
            std::vector<QByteArray> below;
            for (size_t i = 1; i < m_frames.size(); ++i)
                below.push_back(m_frames[i].name);
            if (!m_frames.empty())
                below.push_back(name);
            return mountPoint(m_displayPath, below);
        }
        Frame frame;
        frame.name = std::move(name);
        frame.device = status->device;
        frame.inode = status->inode;
        // The whole listing first: removing while reading may make readdir skip entries.
        if (!folder.read(frame.listing))
            return Outcome::failure(folder.error());
        frame.folder = std::move(folder);
        m_frames.push_back(std::move(frame));
        if (m_frames.size() - m_firstOpen > maxOpenFolders)
            m_frames[m_firstOpen++].folder = Directory();
        return Outcome::success();
    }

    // Opens the new top folder again from its child, if it was closed, and makes sure it is the folder
    // that was listed and not one moved into its place.
    Outcome reopenTop(const Directory& child)
    {
        const size_t top = m_frames.size() - 1;
        if (top >= m_firstOpen)
            return Outcome::success();
        Frame& frame = m_frames[top];
        frame.folder = child.openChild("..");
        const auto status = frame.folder.status();
        if (!status || status->device != frame.device || status->inode != frame.inode)
            return Outcome::failure(QStringLiteral("A folder was moved while it was being deleted."));
        m_firstOpen = top;
        return Outcome::success();
    }

    const Directory& m_parent;
    const QString& m_displayPath;
    std::vector<Frame> m_frames;
    size_t m_firstOpen = 0; // the frames from here up are open
};

} // namespace

Outcome removeAt(const Directory& parent, const char* name, const QString& displayPath)
{
    const auto status = parent.statusAt(name);
    if (!status)
        return Outcome::failure(errno);
    if (!status->isDirectory())
        return ::unlinkat(parent.fd(), name, 0) == 0 ? Outcome::success() : Outcome::failure(errno);
    Directory folder = parent.openChild(name);
    if (!folder) {
        if (folder.error() != ENOTDIR && folder.error() != ELOOP)
            return Outcome::failure(folder.error());
        // Swapped for a link or a file since the look: that goes itself.
        return ::unlinkat(parent.fd(), name, 0) == 0 ? Outcome::success() : Outcome::failure(errno);
    }
    return TreeRemoval(parent, displayPath).run(std::move(folder), QByteArray(name), /*keep=*/false);
}

Outcome removeContents(const Directory& folder, const QString& displayPath)
{
    Directory own = folder.openChild(".");
    if (!own)
        return Outcome::failure(own.error());
    return TreeRemoval(folder, displayPath).run(std::move(own), QByteArray(), /*keep=*/true);
}

} // namespace kelvora::Removal
