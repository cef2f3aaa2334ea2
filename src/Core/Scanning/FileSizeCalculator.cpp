#include "Core/Scanning/ScanModel.h"

#include "Platform/FileSystem.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::FileSizeCalculator {
namespace {

// A size walk has no order to keep, so its folders are spread over a few threads: the caller's own and
// helpers from the file walks' private pool. The caller alone can finish any walk, so a helper that never
// gets a thread delays nothing but itself.

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// One measurement. Folders waiting to be read are kept as paths, so that no descriptor is held for them;
// the list is used last in, first out, which keeps it as small as the tree is deep and wide, not as big as
// the tree.
class SizeWalk final : public std::enable_shared_from_this<SizeWalk> {
public:
    explicit SizeWalk(QByteArray root) { m_pending.push_back(std::move(root)); }

    qint64 run()
    {
        work();
        return m_total.load(std::memory_order_relaxed);
    }

private:
    void work()
    {
        std::vector<QByteArray> found;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_pending.empty()) {
                QByteArray folder = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_busy;
                lock.unlock();
                m_total.fetch_add(sumFolder(folder, found), std::memory_order_relaxed);
                lock.lock();
                --m_busy;
                for (QByteArray& child : found)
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
    static qint64 sumFolder(const QByteArray& folder, std::vector<QByteArray>& subfolders)
    {
        const int fd = FileSystem::openFolder(folder);
        if (fd < 0)
            return 0;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return 0;
        }
        qint64 total = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (isDotOrDotDot(name))
                continue;
            bool isFolder = false;
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN) // glibc says so; the BSDs always have it
            const unsigned char type = entry->d_type;
            if (type == DT_DIR)
                isFolder = true;
            else if (type != DT_REG && type != DT_UNKNOWN)
                continue; // links, devices, sockets: nothing to count
#endif
            if (!isFolder) {
                struct stat st {};
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISREG(st.st_mode)) {
                    total += static_cast<qint64>(st.st_blocks) * 512;
                    continue;
                }
                isFolder = S_ISDIR(st.st_mode);
            }
            if (isFolder) {
                QByteArray child;
                const size_t length = std::strlen(name);
                child.reserve(folder.size() + 1 + qsizetype(length));
                child.append(folder);
                if (!folder.endsWith('/'))
                    child.append('/');
                child.append(name, qsizetype(length));
                subfolders.push_back(std::move(child));
            }
        }
        ::closedir(dir);
        return total;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<QByteArray> m_pending;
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
    return std::make_shared<SizeWalk>(native)->run();
}

} // namespace kelvora::FileSizeCalculator
