#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace kelvora::RunningApplications {

// The bundle identifiers of the running applications: every process whose executable lies inside an ".app"
// bundle contributes the CFBundleIdentifier of the innermost such bundle's Contents/Info.plist. Processes
// without a readable bundle identifier are left out. Thread-safe; reads the process table each call.
QSet<QString> bundleIdentifiers();

// The bundle identifier for one executable path, found as bundleIdentifiers() finds it; nothing when the
// path lies in no ".app" bundle or that bundle has no text identifier.
std::optional<QString> bundleIdentifierOfExecutable(const QString& executablePath);

} // namespace kelvora::RunningApplications
