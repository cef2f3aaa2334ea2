#pragma once

#include <QString>
#include <QVariantMap>

namespace kelvora::Bundle {

// The running program's own bundle: the ".app" folder whose Contents/MacOS holds the executable, or, for
// an executable outside any bundle, the folder that holds it. Cleaned (no trailing "/"). Thread-safe.
QString location();
// The bundle location for a given executable path, by the rule location() applies to the running one.
QString locationOfExecutable(const QString& executablePath);

// The program's information dictionary ("CFBundleIdentifier", "CFBundleShortVersionString",
// "CFBundleVersion", ...): the bundle's own Contents/Info.plist when there is one, else the copy compiled
// into the program. Read once; thread-safe.
QVariantMap infoDictionary();

} // namespace kelvora::Bundle
