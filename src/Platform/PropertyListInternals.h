#pragma once

#include <QByteArrayView>
#include <QVariant>

#include <functional>
#include <optional>

// The two readers behind PropertyList::fromBytes. Both make one pass with an explicit stack, so that time
// and memory grow with the document and a worker thread's small stack is never at risk.
namespace kelvora::PropertyList::detail {

// Deep enough for any real list, shallow enough to refuse what only an attacker writes.
constexpr int maxDepth = 128;
// Property-list dates count seconds from 2001-01-01.
constexpr qint64 referenceDateOffset = 978307200;

// An XML document, in UTF-8 or in the encoding its declaration names.
std::optional<QVariant> readXml(QByteArrayView document);
// Where the rest of a document read a block at a time comes from: fills `room` bytes at `into` (fewer only
// at the end) and returns how many it filled, or -1 when reading failed.
using ReadMore = std::function<qint64(char* into, qint64 room)>;
// An XML document in UTF-8 whose first bytes are `start`, read `block` bytes at a time from `more`, at most
// `limit` bytes in all. When the declaration names another encoding, gives nothing and sets
// `otherEncoding`: such a document is read whole with readXml.
std::optional<QVariant> readXmlBlockwise(QByteArray start, const ReadMore& more, qint64 limit,
                                         qsizetype block, bool& otherEncoding);
// A document starting with "bplist00".
std::optional<QVariant> readBinary(QByteArrayView document);

} // namespace kelvora::PropertyList::detail
