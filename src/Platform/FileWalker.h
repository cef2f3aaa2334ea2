#pragma once

#include "Platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kelvora {

// Recursive enumeration of a folder tree, pre-order, in each folder's own listing order. Each folder is read
// with one readdir pass; an item's status is read (no-follow, relative to its folder) only when asked for,
// or in advance when `statInAdvance` is set. Symbolic links are yielded as entries and never followed;
// unreadable folders and entries that vanish are passed over. Names stay bytes until a path is asked for.
//
// The root itself is not yielded; a root that is a link to a folder is entered (it was named on purpose).
// Memory holds the listings of the folders on the way down, never the whole tree, and only a bounded number
// of descriptors is open at any depth. Going down costs the same at every depth, also past PATH_MAX: paths
// share one buffer, and a folder is reached from its parent's (or, on the way back up, its child's)
// descriptor.
//
// Not thread-safe: one walker belongs to one thread.
class FileWalker final {
    struct Folder;
    struct ReadAheadControl;
    struct ReadAheadJob;
    struct State;

public:
    class Entry;
    // Decides from the parent's listing whether a folder is entered, before it is opened. It may be called
    // more than once for one folder and, when reading ahead, on the pool's threads (never after the walker
    // is destroyed), so it must be thread-safe and depend on the entry's name and path alone.
    using DescendFilter = std::function<bool(const Entry&)>;

    struct Options {
        bool skipHidden = false;
        bool skipPackageDescendants = false;
        bool statInAdvance = false;
        // Read folders ahead on the file walks' pool, the folders the walk meets first first, a bounded
        // number at a time. What the caller sees (entries, order, statuses) is exactly what the one-thread
        // walk gives, and a folder that the options or `shouldDescend` refuse is never opened; a folder
        // refused only by skipDescendants() may have been read, and a listing may be older than the
        // moment the walk reaches it. Set statInAdvance too, or every status costs a reopening of its
        // folder. Folders beyond the path limit are read by the walk itself, from their parent.
        bool readAhead = false;
        DescendFilter shouldDescend;
    };

    class Entry final {
    public:
        QByteArrayView name() const;
        // The absolute path as bytes, as the file system knows it.
        QByteArray nativePath() const;
        // The absolute path for showing and acting on. Act on it only when roundTrips() is true.
        QString path() const;
        // The folder that holds the entry (the root for the root's own entries).
        QString folderPath() const;
        // Whether the whole path survives the decode/encode round trip.
        bool roundTrips() const;
        // From the listing when it says so, else from the status.
        bool isDirectory() const;
        // False when the listing already says it is something else (a link, a folder, a device), so that
        // a caller that wants regular files only need not read its status.
        bool mayBeRegularFile() const;
        // The no-follow status; nothing when it cannot be read (vanished, unreadable).
        const std::optional<FileSystem::FileStatus>& status() const;
        int depth() const;

    private:
        friend class FileWalker;
        Entry() = default;
        Folder* m_folder = nullptr;
        quint32 m_index = 0;
    };

    explicit FileWalker(const QString& root);
    FileWalker(const QString& root, Options options);
    ~FileWalker();
    FileWalker(const FileWalker&) = delete;
    FileWalker& operator=(const FileWalker&) = delete;

    // Whether the root could be opened. A walker that is not valid yields nothing.
    bool isValid() const;
    // The next entry, or nullptr at the end. The entry stays valid until the next call.
    const Entry* next();
    // Do not enter the entry just yielded.
    void skipDescendants();

    static bool isPackageName(QByteArrayView name);

private:
    std::unique_ptr<State> m_state;
};

} // namespace kelvora
