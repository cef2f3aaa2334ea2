#pragma once

// The walker's own parts, shared by FileWalker.cpp and FileWalkerReadAhead.cpp: one folder's listing and
// the jobs that read folders ahead on the walks' pool. Nothing else includes this.

#include "Platform/Directory.h"
#include "Platform/FileWalker.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvora {

// Folders read ahead and not yet taken up; each holds a listing, never a descriptor.
inline constexpr int readAheadBudget = 2048;

#ifdef Q_OS_MACOS
// Launch Services' answer for a folder (FileWalkerPackagesMac.mm). Thread-safe.
bool systemTreatsAsPackage(const QByteArray& nativePath);
#endif

// One listing on the way down. A folder read ahead carries its own path until the walk adopts it; from
// then on its path is the leading part of the walk's one path buffer, so that going down a deep tree
// never copies the path per level.
struct FileWalker::Folder {
    struct Slot {
        bool statRead = false;
        std::optional<FileSystem::FileStatus> status;
    };

    State* state = nullptr; // the walk, once adopted
    QByteArray ownPath;     // native, absolute, no trailing "/" (except the root "/"), until adopted
    qsizetype pathLength = 0;
    bool pathRoundTrips = true;
    int depth = 0;
    Directory directory; // open while on the walk's stack, unless closed to bound the descriptors
    bool reopenFailed = false;
    quint64 device = 0;
    quint64 inode = 0;
    Directory::Listing listing;
    std::vector<Slot> slots;
    qsizetype next = 0;
    // Read ahead: the position in the walk's order (child indices from the root), the sub-folders the walk
    // will enter unless told to skip them, in listing order, and a job for each (null once passed).
    std::vector<quint32> order;
    bool planned = false;
    bool plannedEvery = false; // every sub-folder decided by the plan, so the walk can take its answer
    std::vector<quint32> candidates;
    std::vector<std::shared_ptr<ReadAheadJob>> jobs;

    Folder() = default;
    ~Folder();

    QByteArrayView path() const;
    // Whether its sub-folders are read ahead: beyond the path limit a folder is opened from its parent's
    // descriptor by the walk itself, since reading it by path would cost a descent from the top each time.
    bool readsAhead() const;

    QByteArrayView name(quint32 index) const { return listing[qsizetype(index)].bytes(); }
    const char* cName(quint32 index) const { return listing[qsizetype(index)].name; }
    Directory::Kind kind(quint32 index) const { return listing[qsizetype(index)].kind; }

    QByteArray childPath(quint32 index) const
    {
        const QByteArrayView parent = path();
        const QByteArrayView child = name(index);
        QByteArray result;
        result.reserve(parent.size() + 1 + child.size());
        result.append(parent);
        if (!parent.endsWith('/'))
            result.append('/');
        result.append(child);
        return result;
    }

    bool isHidden(quint32 index)
    {
        if (name(index).startsWith('.'))
            return true;
#ifdef Q_OS_MACOS
        const auto& st = statusOf(index);
        return st && st->hiddenFlag;
#else
        return false;
#endif
    }

    // A package kind of the table or, on macOS, one the system declares (only folders with an extension
    // are asked, the answer depending on the name alone).
    bool isPackage(quint32 index) const
    {
        if (isPackageName(name(index)))
            return true;
#ifdef Q_OS_MACOS
        return name(index).lastIndexOf('.') > 0 && systemTreatsAsPackage(childPath(index));
#else
        return false;
#endif
    }

    const std::optional<FileSystem::FileStatus>& statusOf(quint32 index);

    // One listing of the open folder `dir`, which stays open. Statuses are read now when asked to, except
    // for folders the listing already names as such and for hidden names that will be skipped.
    bool read(Directory& dir, bool statInAdvance, bool skipHidden);
};

// What the jobs of one walk share with it. Jobs may outlive the walker by the time of one folder read.
struct FileWalker::ReadAheadControl {
    bool skipHidden = false;
    bool skipPackageDescendants = false;
    bool statInAdvance = false;
    DescendFilter shouldDescend;
    int maxWorkers = 1;

    // Folders read (or being read) and not yet taken up or given up: the budget.
    std::atomic<int> inFlight{0};
    std::atomic<int> queued{0};
    std::atomic<int> workers{0};

    // A job calls the filter only while counted here; stop() waits for those to end, so the filter (which
    // may refer to the walker's caller) is never called once the walker is gone.
    bool begin()
    {
        m_filterUsers.fetch_add(1);
        if (!m_stopped.load())
            return true;
        end();
        return false;
    }
    void end()
    {
        if (m_filterUsers.fetch_sub(1) == 1)
            m_filterUsers.notify_all();
    }
    void stop();

    // The sub-folders of a listing that the walk will enter unless told to skip them, from the listing
    // alone, each with a job in the queue.
    void plan(const std::shared_ptr<ReadAheadControl>& self, Folder& folder);
    // Starts pool workers while there are queued jobs, budget and room for another worker.
    void wake(const std::shared_ptr<ReadAheadControl>& self);

private:
    struct Earlier {
        bool operator()(const std::shared_ptr<ReadAheadJob>& a, const std::shared_ptr<ReadAheadJob>& b) const;
    };
    static void work(const std::shared_ptr<ReadAheadControl>& self);

    std::atomic<int> m_filterUsers{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;                                 // guards the queue
    std::vector<std::shared_ptr<ReadAheadJob>> m_queue; // a heap: the folder the walk meets first on top
};

// One folder to read ahead. Claimed once, by a worker (Running) or by the walk itself (Taken); the walk
// waits for a running job on the phase itself, without a lock.
struct FileWalker::ReadAheadJob {
    enum : int { Queued, Running, Done, Taken };
    std::atomic<int> phase{Queued};
    std::shared_ptr<ReadAheadControl> control;
    QByteArray path;
    std::vector<quint32> order;
    quint64 device = 0;
    quint64 inode = 0;
    bool pathRoundTrips = true;
    int depth = 0;
    std::unique_ptr<Folder> result; // null when it could not be read, or is not the folder listed

    ReadAheadJob(std::shared_ptr<ReadAheadControl> control, const Folder& parent, quint32 index);
    ~ReadAheadJob();

    void run(const std::shared_ptr<ReadAheadControl>& control);
    // The result, once Done; gives its place in the budget back.
    std::unique_ptr<Folder> take();
};

} // namespace kelvora
