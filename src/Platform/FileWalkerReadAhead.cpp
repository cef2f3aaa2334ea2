#include "Platform/FileWalkerInternals.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora {

using FileSystem::FileStatus;

bool FileWalker::Folder::read(int dirFd, bool statInAdvance, bool skipHidden)
{
    const auto own = FileSystem::statusOf(dirFd);
    if (!own)
        return false;
    device = own->device;
    inode = own->inode;
    const int listingFd = ::dup(dirFd);
    if (listingFd < 0)
        return false;
    DIR* dir = ::fdopendir(listingFd);
    if (!dir) {
        ::close(listingFd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        Slot slot;
        slot.nameOffset = quint32(names.size());
        slot.inode = quint64(entry->d_ino);
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN) // glibc says so; the BSDs always have it
        slot.type = entry->d_type;
#endif
        names.append(n, qsizetype(std::strlen(n)) + 1);
        slots.push_back(std::move(slot));
    }
    ::closedir(dir);
    if (statInAdvance) {
        for (quint32 i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
#ifndef Q_OS_MACOS
            if (skipHidden && names.at(slot.nameOffset) == '.')
                continue;
#else
            Q_UNUSED(skipHidden)
#endif
#ifndef Q_OS_MACOS
            if (slot.type == DT_DIR)
                continue; // the listing said enough
#endif
            slot.statRead = true;
            slot.status = FileSystem::statusAt(dirFd, names.constData() + slot.nameOffset);
        }
    }
    return true;
}

void FileWalker::ReadAheadControl::plan(Folder& folder) const
{
    folder.planned = true;
    Entry probe;
    probe.m_folder = &folder;
    for (quint32 i = 0; i < folder.slots.size(); ++i) {
        if (folder.slots[i].type != DT_DIR)
            continue;
#ifdef Q_OS_MACOS
        if (skipHidden && !folder.state && !folder.slots[i].statRead)
            continue; // its hidden flag is not known on this thread: the walker decides when it gets
                      // there
#endif
        if ((skipHidden && folder.isHidden(i)) || (skipPackageDescendants && folder.isPackage(i)))
            continue;
        probe.m_index = i;
        if (shouldDescend && !shouldDescend(probe))
            continue;
        folder.candidates.push_back(i);
    }
}

FileWalker::ReadAheadJob::ReadAheadJob(std::shared_ptr<ReadAheadControl> c, const Folder& parent,
                                       quint32 index)
    : control(std::move(c)), path(parent.childPath(index)), device(parent.device),
      inode(parent.slots[index].inode),
      pathRoundTrips(parent.pathRoundTrips && FileSystem::roundTrips(parent.name(index).toByteArray())),
      depth(parent.depth + 1)
{
    control->live.fetch_add(1);
}
FileWalker::ReadAheadJob::~ReadAheadJob()
{
    control->live.fetch_sub(1);
}

void FileWalker::ReadAheadJob::submit(const std::shared_ptr<ReadAheadControl>& control, Folder& folder)
{
    while (folder.jobs.size() < folder.candidates.size() && control->live.load() < readAheadBudget) {
        const quint32 index = folder.candidates[folder.jobs.size()];
        if (index < folder.next) {
            folder.jobs.push_back(nullptr); // already passed
            continue;
        }
        auto job = std::make_shared<ReadAheadJob>(control, folder, index);
        folder.jobs.push_back(job);
        // Deeper first: the walk enters those soonest; equal depths keep listing order.
        FileSystem::runInBackground([job] { job->run(); }, job->depth);
    }
}

void FileWalker::ReadAheadJob::run()
{
    int expected = Queued;
    if (!phase.compare_exchange_strong(expected, Running))
        return; // taken up or given up before it started
    std::unique_ptr<Folder> folder;
    if (control->begin()) {
        folder = std::make_unique<Folder>();
        folder->path = path;
        folder->pathRoundTrips = pathRoundTrips;
        folder->depth = depth;
        // By path, so the identity check decides: a folder swapped since the listing is not this one.
        const int fd = FileSystem::openFolder(path);
        const bool ok = fd >= 0 && folder->read(fd, control->statInAdvance, control->skipHidden) &&
                        folder->device == device && folder->inode == inode;
        if (fd >= 0)
            ::close(fd);
        if (ok) {
            control->plan(*folder);
            submit(control, *folder);
        } else {
            folder.reset();
        }
        control->end();
    }
    std::lock_guard lock(mutex);
    result = std::move(folder);
    phase.store(Done);
    done.notify_all();
}

FileWalker::Folder::~Folder()
{
    // Sub-folders read ahead for a listing that is gone will not be wanted.
    for (auto& job : jobs) {
        int expected = ReadAheadJob::Queued;
        if (job)
            job->phase.compare_exchange_strong(expected, ReadAheadJob::Taken);
    }
}

} // namespace kelvora
