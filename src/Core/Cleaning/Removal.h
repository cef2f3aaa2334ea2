#pragma once

// Deleting for good, relative to an open parent folder and never following a link: a link is removed
// itself, its target untouched. The deletion is iterative and holds a bounded number of descriptors, so
// depth costs neither stack nor open files. It never crosses into another file system: a folder whose
// device differs from its parent's is a mount point, is not entered, and fails the removal.

#include "Platform/Directory.h"
#include "Platform/Outcome.h"

#include <QByteArray>
#include <QString>

namespace kelvora::Removal {

// Deletes the entry `name` of the open folder `parent`: a file or a link itself, or a folder with
// everything in it. Stops at the first entry that cannot be removed, with the platform's description of
// its error. `displayPath` is the entry's path, used only to name a mount point in a failure.
Outcome removeAt(const Directory& parent, const char* name, const QString& displayPath);

// Deletes for good everything inside the open folder and keeps the folder, in listing order, working on
// the names' own bytes (so a name that does not decode is removed too, exactly). Stops at the first child
// that cannot be removed, with its error. A folder that cannot be listed is a failure.
Outcome removeContents(const Directory& folder, const QString& displayPath);

} // namespace kelvora::Removal
