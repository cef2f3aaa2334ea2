#pragma once

#include "Platform/Outcome.h"

#include <QString>

namespace kelvora::Trash {

// Moves the file, folder or symbolic link at `path` (the link itself, never its target) into the Trash
// folder that Paths::trashFolder() names. On failure the reason is the platform's own description of the
// error, with the item left where it was. Thread-safe; blocks.
Outcome moveToTrash(const QString& path);

} // namespace kelvora::Trash
