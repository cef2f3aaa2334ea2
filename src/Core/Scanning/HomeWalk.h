#pragma once

#include "Platform/FileWalker.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace kelvora {

// The walk that both walking scanners share: a recursive enumeration below `root` that skips hidden entries
// and package contents, never enters the home folder's Library or a folder named in ScanExclusions, and
// passes over unreadable entries. At every 512th entry, the first included, it checks for cancellation
// (throwing Cancelled) and then calls `onSample` with the folder that holds the entry. `onFile` gets every
// regular file the walk keeps whose path can be acted on (a name that does not round-trip never becomes a
// finding). A root that cannot be enumerated calls neither.
namespace HomeWalk {

using SampleCallback = std::function<void(const QString& folder)>;
using FileCallback =
    std::function<void(const FileWalker::Entry& entry, const FileSystem::FileStatus& status)>;

void run(const QString& root, const std::stop_token& stop, const SampleCallback& onSample,
         const FileCallback& onFile);

} // namespace HomeWalk
} // namespace kelvora
