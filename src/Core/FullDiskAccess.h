#pragma once

// Whether the application may read the folders the system protects behind Full Disk Access, and the way to
// the system settings where the user grants it. No state of its own; GUI thread (the probe is a handful of
// synchronous file-system calls, cheap enough for the moment a window or tab appears).

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace kelvora::FullDiskAccess {

// The folders probed, in order: home + "/Library/Safari" and home + "/Library/Application
// Support/com.apple.TCC".
QStringList probeFolders();

// True when a probe folder exists and can be listed, or when neither exists (nothing to probe); false when a
// protected item is there but could not be listed (a folder without access, or a plain file).
bool isGranted();

// The system settings link to the Full Disk Access list of Privacy & Security.
QUrl settingsUrl();

// Opens a link; what opening means belongs to the GUI layer, which installs it at start.
using UrlOpener = std::function<void(const QUrl&)>;
// Replaces the opener used by openSettings(). Until one is installed, openSettings() opens nothing, so that
// no test or tool starts the desktop's link handler by accident.
void setUrlOpener(UrlOpener opener);

// Asks the installed opener to open settingsUrl(); whether that succeeds is not reported.
void openSettings();

} // namespace kelvora::FullDiskAccess
