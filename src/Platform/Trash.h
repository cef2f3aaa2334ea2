#pragma once

#include "Platform/Directory.h"
#include "Platform/Outcome.h"

#include <QByteArray>
#include <QString>

namespace kelvora::Trash {

// Moves the entry `name` of the open folder `parent` (a file, a folder with everything in it, or a
// symbolic link itself, never its target) into the Trash folder that Paths::trashFolder() names.
// `nativePath` is the entry's absolute path, recorded so that it can be put back. On failure the reason
// is the platform's own description of the error where there is one, and the item is left where it was.
//
// On macOS this is the system's own Trash. Elsewhere it is the freedesktop home Trash, written here: the
// record in info/ (percent-encoded Path=, DeletionDate) is claimed under a free name with O_EXCL before
// the item is renamed into files/; a name too long to leave room for ".trashinfo" is stored shortened.
// An item on another file system than the Trash is never copied: the move fails and nothing is written
// anywhere. Thread-safe; blocks.
Outcome moveToTrash(const Directory& parent, const char* name, const QByteArray& nativePath);

// The same for the item at the absolute `path`, reached as the kernel resolves it.
Outcome moveToTrash(const QString& path);

} // namespace kelvora::Trash
