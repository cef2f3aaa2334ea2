#include "Core/Scanning/FileSizeCalculator.h"

#include "Platform/Directory.h"
#include "Platform/FileSystem.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace kelvora::FileSizeCalculator {
namespace {

// A size walk has no order to keep, so its folders are spread over a few threads: the caller's own and
// helpers from the file walks' private pool. The caller alone can finish any walk, so a helper that never
// gets a thread delays nothing but itself.

// A folder waiting to be read: its path and the identity its parent's listing gave it. It is opened by
// path, so no descriptor is held while it waits, and read only if it is still that folder: a folder swapped
// for a link (anywhere in its path) since its parent was read is not measured.
struct PendingFolder {
    QByteArray path;
    quint64 device = 0;
    quint64 inode = 0;
};

// One measurement. The pending list is used last in, first out, which keeps it as small as the tree is deep
// and wide, not as big as the tree.
class SizeWalk final : public std::enable_shared_from_this<SizeWalk> {
public:
    explicit SizeWalk(PendingFolder root) { m_pending.push_back(std::move(root)); }

    qint64 run()
    {
        work();
        return m_total.load(std::memory_order_relaxed);
    }

private:
    void work()
    {
        std::vector<PendingFolder> found;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_pending.empty()) {
                PendingFolder folder = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_busy;
                lock.unlock();
                m_total.fetch_add(sumFolder(folder, found), std::memory_order_relaxed);
                lock.lock();
                --m_busy;
                for (PendingFolder& child : found)
                    m_pending.push_back(std::move(child));
                found.clear();
                const size_t waiting = m_waiting;
                if (m_pending.size() > 1 && waiting > 0)
                    m_wake.notify_all();
                startHelpers(lock);
                continue;
            }
            if (m_busy == 0) {
                m_finished = true;
                m_wake.notify_all();
                return;
            }
            ++m_waiting;
            m_wake.wait(lock, [this] { return m_finished || !m_pending.empty() || m_busy == 0; });
            --m_waiting;
            if (m_finished)
                return;
        }
    }

    // Called with the lock held: one more helper for each folder that nobody is free to take.
    void startHelpers(std::unique_lock<std::mutex>& lock)
    {
        const size_t idle = m_waiting;
        const size_t capacity = size_t(FileSystem::backgroundThreadCount());
        int wanted = 0;
        while (m_helpers < capacity && m_pending.size() > idle + size_t(wanted)) {
            ++m_helpers;
            ++wanted;
        }
        if (wanted == 0)
            return;
        lock.unlock();
        for (int i = 0; i < wanted; ++i) {
            // The helper keeps the walk alive; it finds nothing left to do if it starts late.
            FileSystem::runInBackground([self = shared_from_this()] { self->work(); });
        }
        lock.lock();
    }

    // The regular files directly in `folder`; its sub-folders go to `subfolders`. Links and other kinds
    // add nothing; what cannot be read counts 0.
    static qint64 sumFolder(const PendingFolder& folder, std::vector<PendingFolder>& subfolders)
    {
        thread_local Directory::Listing listing;
        Directory open = Directory::open(folder.path);
        const auto self = open.status();
        if (!self || self->device != folder.device || self->inode != folder.inode)
            return 0;
        open.read(listing); // what could be read counts, even if the rest could not
        qint64 total = 0;
        for (const Directory::Entry entry : listing) {
            if (entry.kind != Directory::Kind::Regular && entry.kind != Directory::Kind::Folder)
                continue;
            const auto status = open.statusAt(entry.name);
            if (!status)
                continue;
            if (status->isRegularFile()) {
                total += status->allocatedSize;
            } else if (status->isDirectory()) {
                PendingFolder child{QByteArray(), status->device, status->inode};
                child.path.reserve(folder.path.size() + 1 + entry.length);
                child.path.append(folder.path);
                if (!folder.path.endsWith('/'))
                    child.path.append('/');
                child.path.append(entry.bytes());
                subfolders.push_back(std::move(child));
            }
        }
        return total;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<PendingFolder> m_pending;
    size_t m_busy = 0;
    size_t m_waiting = 0;
    size_t m_helpers = 0;
    bool m_finished = false;
    std::atomic<qint64> m_total{0};
};

} // namespace

qint64 totalSize(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return static_cast<qint64>(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode))
        return 0; // a link measures nothing, wherever it stands
    return std::make_shared<SizeWalk>(PendingFolder{native, quint64(st.st_dev), quint64(st.st_ino)})->run();
}

} // namespace kelvora::FileSizeCalculator
