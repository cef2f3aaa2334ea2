#pragma once

#include <QString>

#include <optional>

namespace kelvora::Removal {

// Deletes the item at `path` for good: a file or a symbolic link itself, or a folder with everything in
// it. Links met anywhere are unlinked, their targets untouched. Stops at the first entry that cannot be
// removed. Nothing on success, else the platform's description of that error. Thread-safe; blocks.
std::optional<QString> removeForGood(const QString& path);

// Deletes for good everything inside the folder and keeps the folder, in listing order, working on the
// names' own bytes (so a name that does not decode is removed too, exactly). Stops at the first child
// that cannot be removed, with its error. A folder that cannot be opened counts as emptied.
std::optional<QString> removeContentsForGood(const QString& folder);

} // namespace kelvora::Removal
