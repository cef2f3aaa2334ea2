#pragma once

// The shared scan model: one shape for findings and progress, the scanner interface, the folder names the
// walking scanners never enter, size measurement, progress throttling and byte formatting.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

namespace kelvora {

// One finding of a scan (or one file or folder of an uninstall). Identified by `id`; equality covers all
// six fields, so two scans of the same file give two different, unequal items.
struct ScanItem {
    QUuid id;
    QString url;
    QString displayName;
    QString category;
    qint64 sizeInBytes = 0;
    bool selectableByDefault = false;

    ScanItem(QString url, std::optional<QString> displayName, QString category, qint64 sizeInBytes,
             bool selectableByDefault);

    friend bool operator==(const ScanItem&, const ScanItem&) = default;
};

size_t qHash(const ScanItem& item, size_t seed = 0) noexcept;

struct ScanProgress {
    QString currentPath;
    qint64 itemsFound = 0;
    qint64 bytesFound = 0;

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

// May be called from any thread; a scanner calls it sequentially.
using ProgressCallback = std::function<void(const ScanProgress&)>;

// Thrown by a scanner whose stop token was triggered. It is the only failure a scan has.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// A disk scanner. `scan` blocks, runs off the GUI thread, checks `stop` as it works and throws Cancelled
// once it is requested; the result is in the scanner's own order.
class JunkScanner {
public:
    virtual ~JunkScanner() = default;
    virtual QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const = 0;
};

// Throws Cancelled when a stop was requested.
inline void throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled{};
}

namespace ScanExclusions {
// The fifteen dependency and build folder names that the walking scanners never enter.
const QSet<QString>& dependencyDirNames();
// Exact, case-sensitive membership.
bool shouldSkip(QStringView directoryName);
} // namespace ScanExclusions

// Lets an update through when at least `interval` has passed since the last one let through; the first
// always passes. Not thread-safe: one instance belongs to one scan, which calls it sequentially.
class ProgressThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ProgressThrottle(double intervalSeconds, Clock now = std::chrono::steady_clock::now);
    bool shouldEmit();

private:
    Clock m_now;
    std::chrono::duration<double> m_interval;
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

// The one rendering of every byte count on screen: decimal multiples, unit by magnitude ("Zero KB",
// "1 byte", "999 bytes", "1 KB", "1.5 MB", "1.23 GB").
QString formattedBytes(qint64 bytes);

} // namespace kelvora
