#pragma once

#include <QString>

#include <optional>

namespace kelvora::Removal {

// Deletes the item at `path` for good: a file or a symbolic link itself, or a folder with everything in
// it. Links met anywhere are unlinked, their targets untouched. Stops at the first entry that cannot be
// removed. Nothing on success, else the platform's description of that error. Thread-safe; blocks.
std::optional<QString> removeForGood(const QString& path);

} // namespace kelvora::Removal
