#pragma once

#include "Core/Scanning/ScanModel.h"

namespace kelvora {

// Finds the files of the home folder that occupy at least `thresholdBytes` on disk (allocated size, never
// the logical length), biggest first, at most `maxResults`. Hidden entries, package contents, the home
// folder's Library and the dependency folders of ScanExclusions are never entered. Nothing inside a file is
// read. Progress: the folder of the last sampled entry, the qualifying files so far and their bytes.
class LargeFilesScanner final : public JunkScanner {
public:
    static constexpr qint64 defaultThresholdBytes = 100 * 1048576LL;
    static constexpr qint64 defaultMaxResults = 300;

    LargeFilesScanner() = default;
    LargeFilesScanner(qint64 thresholdBytes, qint64 maxResults);

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override;

    qint64 thresholdBytes = defaultThresholdBytes;
    // Must not be negative.
    qint64 maxResults = defaultMaxResults;
};

} // namespace kelvora
