#include "Platform/FileWalkerInternals.h"

#include "Platform/BackgroundPool.h"

#include <algorithm>

#include <limits.h>

namespace kelvora {

using FileSystem::FileStatus;

bool FileWalker::Folder::read(Directory& dir, bool statInAdvance, bool skipHidden)
{
    const auto own = dir.status();
    if (!own)
        return false;
    device = own->device;
    inode = own->inode;
    if (!dir.read(listing) && listing.isEmpty())
        return false; // a listing cut short by an error keeps what it read
    slots.resize(size_t(listing.size()));
    if (statInAdvance) {
        for (quint32 i = 0; i < slots.size(); ++i) {
            const Directory::Entry entry = listing[qsizetype(i)];
#ifndef Q_OS_MACOS
            if (skipHidden && entry.name[0] == '.')
                continue;
            if (entry.kind == Directory::Kind::Folder)
                continue; // the listing said enough
#else
            Q_UNUSED(skipHidden)
#endif
            slots[i].statRead = true;
            slots[i].status = dir.statusAt(entry.name);
        }
    }
    return true;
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

void FileWalker::ReadAheadControl::stop()
{
    m_stopped.store(true);
    {
        std::lock_guard lock(m_mutex);
        for (auto& job : m_queue) {
            int expected = ReadAheadJob::Queued;
            job->phase.compare_exchange_strong(expected, ReadAheadJob::Taken);
        }
        m_queue.clear();
    }
    for (int users = m_filterUsers.load(); users != 0; users = m_filterUsers.load())
        m_filterUsers.wait(users);
}

bool FileWalker::Folder::readsAhead() const
{
    return path().size() + NAME_MAX + 2 < PATH_MAX;
}

bool FileWalker::ReadAheadControl::Earlier::operator()(const std::shared_ptr<ReadAheadJob>& a,
                                                       const std::shared_ptr<ReadAheadJob>& b) const
{
    // A heap keeps its greatest on top: the greatest here is the folder that comes first in the walk.
    return std::lexicographical_compare(b->order.begin(), b->order.end(), a->order.begin(), a->order.end());
}

void FileWalker::ReadAheadControl::plan(const std::shared_ptr<ReadAheadControl>& self, Folder& folder)
{
    folder.planned = true;
    folder.plannedEvery = true;
    Entry probe;
    probe.m_folder = &folder;
    for (quint32 i = 0; i < folder.slots.size(); ++i) {
        if (folder.kind(i) != Directory::Kind::Folder)
            continue;
#ifdef Q_OS_MACOS
        if (skipHidden && !folder.state && !folder.slots[i].statRead) {
            folder.plannedEvery = false;
            continue; // its hidden flag is not known on this thread: the walker decides when it gets
                      // there
        }
#endif
        if ((skipHidden && folder.isHidden(i)) || (skipPackageDescendants && folder.isPackage(i)))
            continue;
        probe.m_index = i;
        if (shouldDescend && !shouldDescend(probe))
            continue;
        folder.candidates.push_back(i);
    }
    if (folder.candidates.empty() || !folder.readsAhead())
        return;
    folder.jobs.reserve(folder.candidates.size());
    for (const quint32 index : folder.candidates)
        folder.jobs.push_back(std::make_shared<ReadAheadJob>(self, folder, index));
    {
        std::lock_guard lock(m_mutex);
        for (const auto& job : folder.jobs) {
            m_queue.push_back(job);
            std::push_heap(m_queue.begin(), m_queue.end(), Earlier{});
        }
    }
    queued.fetch_add(int(folder.jobs.size()));
    wake(self);
}

void FileWalker::ReadAheadControl::wake(const std::shared_ptr<ReadAheadControl>& self)
{
    int running = workers.load();
    do {
        if (running >= maxWorkers || running >= queued.load() || inFlight.load() >= readAheadBudget ||
            m_stopped.load())
            return;
    } while (!workers.compare_exchange_weak(running, running + 1));
    FileSystem::runInBackground([self] { work(self); });
}

// A pool task: reads the queued folders the walk will meet first, while the budget lasts.
void FileWalker::ReadAheadControl::work(const std::shared_ptr<ReadAheadControl>& self)
{
    for (;;) {
        std::shared_ptr<ReadAheadJob> job;
        if (self->inFlight.load() < readAheadBudget && !self->m_stopped.load()) {
            std::lock_guard lock(self->m_mutex);
            if (!self->m_queue.empty()) {
                std::pop_heap(self->m_queue.begin(), self->m_queue.end(), Earlier{});
                job = std::move(self->m_queue.back());
                self->m_queue.pop_back();
            }
        }
        if (!job) {
            self->workers.fetch_sub(1);
            // Work may have come, or budget freed, between the last look and now.
            self->wake(self);
            return;
        }
        self->queued.fetch_sub(1);
        job->run(self);
        // Another worker for the sub-folders this one found, while there is room.
        self->wake(self);
    }
}

FileWalker::ReadAheadJob::ReadAheadJob(std::shared_ptr<ReadAheadControl> c, const Folder& parent,
                                       quint32 index)
    : control(std::move(c)), path(parent.childPath(index)), order(parent.order), device(parent.device),
      inode(parent.listing[qsizetype(index)].inode),
      pathRoundTrips(parent.pathRoundTrips && FileSystem::roundTrips(parent.name(index).toByteArray())),
      depth(parent.depth + 1)
{
    order.push_back(index);
}

FileWalker::ReadAheadJob::~ReadAheadJob()
{
    if (result)
        control->inFlight.fetch_sub(1);
}

std::unique_ptr<FileWalker::Folder> FileWalker::ReadAheadJob::take()
{
    std::unique_ptr<Folder> folder = std::move(result);
    if (folder)
        control->inFlight.fetch_sub(1);
    return folder;
}

void FileWalker::ReadAheadJob::run(const std::shared_ptr<ReadAheadControl>& c)
{
    int expected = Queued;
    if (!phase.compare_exchange_strong(expected, Running))
        return; // taken up or given up before it started
    std::unique_ptr<Folder> folder;
    if (c->begin()) {
        folder = std::make_unique<Folder>();
        folder->ownPath = path;
        folder->pathRoundTrips = pathRoundTrips;
        folder->depth = depth;
        folder->order = std::move(order);
        // By path, so the identity check decides: a folder swapped since the listing is not this one.
        Directory dir = Directory::open(path);
        const bool ok = dir && folder->read(dir, c->statInAdvance, c->skipHidden) &&
                        folder->device == device && folder->inode == inode;
        if (ok)
            c->plan(c, *folder);
        else
            folder.reset();
        c->end();
    }
    if (folder)
        c->inFlight.fetch_add(1);
    result = std::move(folder);
    phase.store(Done);
    phase.notify_all();
}

} // namespace kelvora
