/*
 * Turns the shared home walk into a list of big files: one callback keeps the progress path
 * current, the other filters by allocated size and appends findings, and both send the same report
 * object. Sorting and cutting wait until the walk ends, so progress may count more files than are
 * returned. A cancelled walk throws through `scan`, and the partial list is lost.
 */
#include "Core/Scanning/LargeFilesScanner.h"

#include "Core/Scanning/HomeWalk.h"
#include "Platform/Paths.h"

#include <QFile>

#include <algorithm>

namespace kelvora {

LargeFilesScanner::LargeFilesScanner(qint64 threshold, qint64 max)
    : thresholdBytes(threshold), maxResults(max)
{
}

QList<ScanItem> LargeFilesScanner::scan(const ProgressCallback& progress, std::stop_token stop) const
{
    const QString category = QStringLiteral("Large Files");
    QList<ScanItem> found;
    ScanProgress report;
    auto emitProgress = [&] {
        if (progress)
            progress(report);
    };
    HomeWalk::run(
        Paths::home(), stop,
        [&](const QString& folder) {
            report.currentPath = folder;
            emitProgress();
        },
        [&](const FileWalker::Entry& entry, const FileSystem::FileStatus& status) {
            if (status.allocatedSize < thresholdBytes)
                return;
            found.append(ScanItem(entry.path(), QFile::decodeName(entry.name().toByteArray()), category,
                                  status.allocatedSize, false));
            ++report.itemsFound;
            report.bytesFound += status.allocatedSize;
            emitProgress(); // with the sampled folder, not the file's own path
        });
    std::stable_sort(found.begin(), found.end(),
                     [](const ScanItem& a, const ScanItem& b) { return a.sizeInBytes > b.sizeInBytes; });
    // With 5 files found, a limit of 300 keeps 5 and a limit of -1 keeps 0.
    const qsizetype keep = qsizetype(std::clamp<qint64>(maxResults, 0, found.size()));
    found.erase(found.begin() + keep, found.end());
    return found;
}

} // namespace kelvora
