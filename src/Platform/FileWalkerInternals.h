#pragma once

// The walker's own parts, shared by FileWalker.cpp and FileWalkerReadAhead.cpp: one folder's listing and
// the jobs that read folders ahead on the walker's private pool. Nothing else includes this.

#include "Platform/FileWalker.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>

namespace kelvora {

// Folders read ahead and not yet taken up; each holds a listing, never a descriptor.
inline constexpr size_t readAheadBudget = 512;

#ifdef Q_OS_MACOS
// Launch Services' answer for a folder (FileWalkerPackagesMac.mm). Thread-safe.
bool systemTreatsAsPackage(const QByteArray& nativePath);
#endif

// One listing on the way down.
struct FileWalker::Folder {
    struct Slot {
        quint32 nameOffset = 0;
        quint64 inode = 0; // from the listing
        quint8 type = DT_UNKNOWN;
        bool statRead = false;
        std::optional<FileSystem::FileStatus> status;
    };

    State* state = nullptr;
    QByteArray path; // native, absolute, no trailing "/" (except the root "/")
    bool pathRoundTrips = true;
    int depth = 0;
    int fd = -1;
    bool reopenFailed = false;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray names; // every name followed by a NUL
    std::vector<Slot> slots;
    size_t next = 0;
    // Read ahead: the sub-folders to be entered, in listing order, and the jobs made so far for the first
    // of them (null once taken up or passed).
    bool planned = false;
    std::vector<quint32> candidates;
    std::vector<std::shared_ptr<ReadAheadJob>> jobs;

    Folder() = default;
    ~Folder();

    QByteArrayView name(quint32 index) const
    {
        const char* start = names.constData() + slots[index].nameOffset;
        return QByteArrayView(start, qsizetype(std::strlen(start)));
    }

    QByteArray childPath(quint32 index) const
    {
        const QByteArrayView child = name(index);
        QByteArray result;
        result.reserve(path.size() + 1 + child.size());
        result.append(path);
        if (!path.endsWith('/'))
            result.append('/');
        result.append(child);
        return result;
    }

    bool isHidden(quint32 index)
    {
        if (FileSystem::isHiddenName(name(index).toByteArray()))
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

    // One readdir pass over the open folder `dirFd` (which stays open). Statuses are read now when asked to,
    // except for folders the listing already names as such and for hidden names that will be skipped.
    bool read(int dirFd, bool statInAdvance, bool skipHidden);
};

// Shared by a walker and its jobs, which may outlive it by the time of one folder read.
struct FileWalker::ReadAheadControl {
    bool skipHidden = false;
    bool skipPackageDescendants = false;
    bool statInAdvance = false;
    DescendFilter shouldDescend;
    std::atomic<size_t> live{0}; // job objects in existence: the budget

    // A job calls the filter only between begin() and end(); stop() waits for those to end, so the filter
    // (which may refer to the walker's caller) is never called once the walker is gone.
    bool begin()
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return false;
        ++m_running;
        return true;
    }
    void end()
    {
        std::lock_guard lock(m_mutex);
        if (--m_running == 0)
            m_idle.notify_all();
    }
    void stop()
    {
        std::unique_lock lock(m_mutex);
        m_stopped = true;
        m_idle.wait(lock, [this] { return m_running == 0; });
    }

    // The sub-folders of a listing that the walk will enter unless told to skip them, from the listing
    // alone: folders whose kind the listing does not tell are read when met.
    void plan(Folder& folder) const;

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
    bool m_stopped = false;
};

struct FileWalker::ReadAheadJob {
    enum : int { Queued, Running, Done, Taken };
    std::atomic<int> phase{Queued};
    std::mutex mutex;
    std::condition_variable done;
    std::shared_ptr<ReadAheadControl> control;
    QByteArray path;
    quint64 device = 0;
    quint64 inode = 0;
    bool pathRoundTrips = true;
    int depth = 0;
    std::unique_ptr<Folder> result; // null when it could not be read, or is not the folder listed

    ReadAheadJob(std::shared_ptr<ReadAheadControl> control, const Folder& parent, quint32 index);
    ~ReadAheadJob();

    // Makes jobs for the next sub-folders of `folder` while the budget lasts; the walker makes the rest.
    static void submit(const std::shared_ptr<ReadAheadControl>& control, Folder& folder);
    void run();
};

} // namespace kelvora
