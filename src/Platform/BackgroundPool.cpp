#include "Platform/BackgroundPool.h"

#include <QtGlobal>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>

namespace kelvora::FileSystem {
namespace {

// Plain threads, so that every hand-over is visible to the thread sanitizer; idle threads sleep.
class BackgroundPool final {
public:
    void start(std::function<void()> task, int priority)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push(Task{priority, m_sequence++, std::move(task)});
        if (m_idle == 0 && m_threads < backgroundThreadCount()) {
            ++m_threads;
            std::thread([this] { work(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    struct Task {
        int priority;
        quint64 sequence;
        std::function<void()> run;
        bool operator<(const Task& other) const
        {
            return priority != other.priority ? priority < other.priority : sequence > other.sequence;
        }
    };

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_tasks.empty(); });
            --m_idle;
            std::function<void()> task = std::move(const_cast<Task&>(m_tasks.top()).run);
            m_tasks.pop();
            lock.unlock();
            task();
            task = nullptr; // release what it holds before sleeping
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Task> m_tasks;
    quint64 m_sequence = 0;
    int m_threads = 0;
    int m_idle = 0;
};

} // namespace

int backgroundThreadCount()
{
    static const int count = std::clamp(QThread::idealThreadCount() - 1, 1, 15);
    return count;
}

void runInBackground(std::function<void()> task, int priority)
{
    // Never destroyed, so that quitting does not wait for a walk that is still running.
    static BackgroundPool* const pool = new BackgroundPool;
    pool->start(std::move(task), priority);
}

} // namespace kelvora::FileSystem
