#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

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

// The bundle identifier of any bundle folder: the text value of CFBundleIdentifier in its
// Contents/Info.plist, exactly as declared (possibly empty). Nothing when the path is no bundle, has no
// readable information dictionary, or declares no text identifier. Thread-safe.
std::optional<QString> identifierOfBundle(const QString& bundlePath);

} // namespace kelvora::Bundle
