#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvora::FileSystem {

enum class Links { Follow, DoNotFollow };

// Whether something exists at the path. With Links::Follow a dangling link does not count.
bool exists(const QString& path, Links links = Links::Follow);
bool isDirectory(const QString& path, Links links = Links::Follow);
bool isSymbolicLink(const QString& path);
// An existing regular file (links followed) that the user may execute.
bool isExecutableFile(const QString& path);
// st_blocks x 512 of the item itself (never following a link); 0 when it cannot be read.
qint64 allocatedSize(const QString& path);

// Hidden: the name begins with "." (on macOS also the UF_HIDDEN flag, checked by the listing).
bool isHiddenName(const QByteArray& name);
// Whether a name read from disk survives the decode/encode round trip. A name that does not must never
// become a path anything acts on: its lossy decoding could name another file.
bool roundTrips(const QByteArray& nativeName);

// The direct children of a folder as absolute paths, in the file system's order, without "." and "..".
// Names that do not round-trip are left out. Nothing when the folder cannot be listed.
std::optional<QStringList> listDirectory(const QString& path, bool skipHidden);

} // namespace kelvora::FileSystem
