#pragma once

#include <QString>

#include <optional>

namespace kelvora::Paths {

// The current user's home folder (HOME), cleaned: no trailing "/". Every module uses this one.
QString home();
// home() + "/Library".
QString library();
// The user's own temporary folder: TMPDIR when set and not world-writable, else the system's per-user
// temporary folder (macOS). A system whose only temporary folder is shared (Linux's /tmp) has none.
std::optional<QString> temporaryFolder();
// The Downloads folder.
QString downloads();
// Where items moved to the Trash go: ~/.Trash on macOS, the freedesktop Trash elsewhere
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
QString trashFolder();

} // namespace kelvora::Paths
