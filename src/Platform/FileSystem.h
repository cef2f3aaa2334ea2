#pragma once

#include "Platform/BackgroundPool.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kelvora::FileSystem {

enum class Links { Follow, DoNotFollow };

// What the walkers need to know of one item, read without following a link.
struct FileStatus {
    enum class Type : quint8 { Regular, Directory, SymbolicLink, Other };
    Type type = Type::Other;
    qint64 size = 0;                // logical length
    qint64 allocatedSize = 0;       // st_blocks x 512
    qint64 modifiedNanoseconds = 0; // content modification, since the epoch
    qint64 changedNanoseconds = 0;  // status change (any write, rename or permission change)
    quint64 device = 0;
    quint64 inode = 0;
    quint64 linkCount = 1;
    bool hiddenFlag = false; // macOS UF_HIDDEN
    bool dataless = false;   // macOS SF_DATALESS: the content lives elsewhere and reading it downloads it

    bool isRegularFile() const { return type == Type::Regular; }
    bool isDirectory() const { return type == Type::Directory; }
};

// The status of `name` inside the open folder `dirFd` (never following a link), or of an open descriptor.
std::optional<FileStatus> statusAt(int dirFd, const char* name);
std::optional<FileStatus> statusOf(int fd);

// Whether something exists at the path. With Links::Follow a dangling link does not count.
bool exists(const QString& path, Links links = Links::Follow);
bool isDirectory(const QString& path, Links links = Links::Follow);
bool isSymbolicLink(const QString& path);
// An existing regular file (links followed) that the user may execute.
bool isExecutableFile(const QString& path);
// st_blocks x 512 of the item itself (never following a link); 0 when it cannot be read.
qint64 allocatedSize(const QString& path);

// Opens a folder for reading its entries without following a link in its last component. Works for
// paths longer than the system's limit by descending one component at a time. -1 on failure.
int openFolder(const QByteArray& nativePath);

// Hidden: the name begins with "." (on macOS also the UF_HIDDEN flag, checked by the listing).
bool isHiddenName(const QByteArray& name);
// Whether a name read from disk survives the decode/encode round trip. A name that does not must never
// become a path anything acts on: its lossy decoding could name another file.
bool roundTrips(const QByteArray& nativeName);

// The direct children of a folder as absolute paths, in the file system's order, without "." and "..".
// Names that do not round-trip are left out. Nothing when the folder cannot be listed.
std::optional<QStringList> listDirectory(const QString& path, bool skipHidden);

} // namespace kelvora::FileSystem
