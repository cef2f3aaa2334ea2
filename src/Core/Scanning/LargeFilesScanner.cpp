#include "Core/Scanning/LargeFilesScanner.h"

namespace kelvora {

LargeFilesScanner::LargeFilesScanner(qint64 threshold, qint64 max)
    : thresholdBytes(threshold), maxResults(max)
{
}

QList<ScanItem> LargeFilesScanner::scan(const ProgressCallback&, std::stop_token stop) const
{
    throwIfCancelled(stop);
    return {};
}

} // namespace kelvora
