#pragma once

#include <QString>

#include <optional>

namespace kelvora::Trash {

// Moves the file, folder or symbolic link at `path` (the link itself, never its target) into the Trash
// folder that Paths::trashFolder() names. Nothing on success; on failure the platform's own description
// of the error, with the item left where it was. Thread-safe; blocks.
std::optional<QString> moveToTrash(const QString& path);

} // namespace kelvora::Trash
