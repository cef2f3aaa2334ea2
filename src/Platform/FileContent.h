#pragma once

#include "Platform/ContentDigest.h"
#include "Platform/FileSystem.h"

#include <QByteArray>

#include <stop_token>
#include <vector>

namespace kelvora::FileContent {

// Whether a file is still exactly what an earlier status said: the same regular file (device, inode), the
// same length, modification and status-change time. Any write, truncation, rename over it or replacement
// moves one of them.
bool sameFile(const FileSystem::FileStatus& now, const FileSystem::FileStatus& expected);

// The no-follow status of the file at `nativePath`, also beyond the system's path length limit (the file
// is then looked up relative to its folder's descriptor).
std::optional<FileSystem::FileStatus> status(const QByteArray& nativePath);

enum class Outcome { Read, Changed, Unreadable, Cancelled };

// Adds `length` bytes of the file, from `offset` on, to `digest`, in large sequential reads through
// `buffer` (its size is the chunk size). The file must be `expected` when opened and still be it after the
// last byte; a file that changed, ends early, is not a regular file or whose content is not on this disk
// gives Changed, and nothing it gave counts. A stop request is honoured between chunks. Never follows a
// link and never blocks on a FIFO or device put in the file's place.
Outcome addToDigest(const QByteArray& nativePath, const FileSystem::FileStatus& expected, qint64 offset,
                    qint64 length, ContentDigest& digest, std::vector<char>& buffer,
                    const std::stop_token& stop);

enum class Comparison { Equal, Different, FirstChanged, SecondChanged, Cancelled };

// Compares `length` bytes of two files from `offset` on, in large sequential reads through the two
// buffers, each file checked against its status as addToDigest checks it (a file that cannot be read
// counts as changed). A stop request is honoured between chunks. A difference ends the comparison at once.
Comparison compareRanges(const QByteArray& firstPath, const FileSystem::FileStatus& first,
                         const QByteArray& secondPath, const FileSystem::FileStatus& second, qint64 offset,
                         qint64 length, std::vector<char>& firstBuffer, std::vector<char>& secondBuffer,
                         const std::stop_token& stop);

} // namespace kelvora::FileContent
