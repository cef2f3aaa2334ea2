#pragma once

#include "Core/Scanning/ScanModel.h"

namespace kelvora {

// Finds groups of identical files below `root`: equal length first, then the SHA-256 digest of the first
// `hashPrefixBytes` bytes, and, for files longer than that, the rest of the content (compared byte for
// byte, or by digests where several files must be told apart), so that two files are only ever offered
// as copies when every byte agrees. A file that changed while it was read, or
// since, is left out. Two names of one file (hard links) are one candidate, the name met first. The oldest
// file of a group is its original (unselected); every other file is pre-selected. Groups come largest
// saving first, equal savings in walk order; each group's label is its own. Files whose content is not on
// this disk (evicted to cloud storage) are never read. Progress counts only the copies and their bytes.
//
// Files are read on a few background threads while the walk goes on, a large file in several pieces at
// once; what is found and reported is what the one-thread finder gives. Cancellation is checked at the walk's samples, before each length group and
// between the chunks of a file being read.
class DuplicatesScanner final : public JunkScanner {
public:
    static constexpr qint64 defaultMinimumFileSize = 1048576;
    static constexpr qint64 defaultHashPrefixBytes = 4 * 1048576LL;

    // Walks the current user's home folder.
    DuplicatesScanner();
    explicit DuplicatesScanner(QString root);

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override;

    qint64 minimumFileSize = defaultMinimumFileSize;
    // Must be positive.
    qint64 hashPrefixBytes = defaultHashPrefixBytes;
    QString root;
};

} // namespace kelvora
