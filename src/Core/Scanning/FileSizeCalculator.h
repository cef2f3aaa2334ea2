#pragma once

#include <QString>

namespace kelvora::FileSizeCalculator {

// The space a file, or the regular files of a whole folder tree (hidden files and package contents
// included), occupy on disk. 0 for a missing path; what cannot be read counts 0. Symbolic links count 0
// wherever they stand and are never followed. Thread-safe.
qint64 totalSize(const QString& path);

} // namespace kelvora::FileSizeCalculator
