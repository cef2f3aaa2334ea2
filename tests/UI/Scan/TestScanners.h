#pragma once

// Scanners written for the view model tests. Each is shared between the test and the scan it runs in.

#include "Core/Scanning/ScanModel.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kelvora::test {

// Returns its findings at once, after one progress report.
class ImmediateScanner final : public JunkScanner {
public:
    explicit ImmediateScanner(QList<ScanItem> findings) : m_findings(std::move(findings)) {}
    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token) const override
    {
        progress(ScanProgress{QStringLiteral("/immediate"), m_findings.size(), 0});
        return m_findings;
    }

private:
    QList<ScanItem> m_findings;
};

// Reports `firstReport`, then blocks until released or stopped. Released, it returns its findings. Stopped,
// it either throws Cancelled (the well-behaved way) or, in the `finishesWhenStopped` variant, reports once
// more and returns its findings anyway: a scanner that completed just as it was cancelled.
class BlockingScanner final : public JunkScanner {
public:
    enum class OnStop { Throw, Finish };

    BlockingScanner(QList<ScanItem> findings, OnStop onStop,
                    ScanProgress firstReport = {QStringLiteral("/first"), 1, 1})
        : m_findings(std::move(findings)), m_onStop(onStop), m_firstReport(std::move(firstReport))
    {
    }

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override
    {
        progress(m_firstReport);
        m_started = true;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, stop, [this] { return m_released; });
        }
        if (stop.stop_requested()) {
            if (m_onStop == OnStop::Throw)
                throw Cancelled{};
            progress(ScanProgress{QStringLiteral("/late"), 99, 99});
        }
        return m_findings;
    }

    bool started() const { return m_started; }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    QList<ScanItem> m_findings;
    OnStop m_onStop;
    ScanProgress m_firstReport;
    mutable std::atomic<bool> m_started = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_wake;
    bool m_released = false;
};

// Reports `count` times as fast as it can, report i carrying itemsFound == i, then returns nothing.
class FloodingScanner final : public JunkScanner {
public:
    explicit FloodingScanner(qint64 count) : m_count(count) {}
    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override
    {
        ScanProgress report{QStringLiteral("/flood"), 0, 0};
        for (qint64 i = 0; i < m_count; ++i) {
            throwIfCancelled(stop);
            report.itemsFound = i;
            progress(report);
        }
        return {};
    }

private:
    qint64 m_count;
};

} // namespace kelvora::test
