#include "Core/Scanning/DuplicatesScanner.h"

#include "Platform/Paths.h"

namespace kelvora {

DuplicatesScanner::DuplicatesScanner() : root(Paths::home()) {}

DuplicatesScanner::DuplicatesScanner(QString root_) : root(std::move(root_)) {}

QList<ScanItem> DuplicatesScanner::scan(const ProgressCallback&, std::stop_token stop) const
{
    throwIfCancelled(stop);
    return {};
}

} // namespace kelvora
