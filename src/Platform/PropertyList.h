#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelvora::PropertyList {

// Reads an XML or binary property list into a tree of QVariantMap, QVariantList, QString, qint64, double,
// bool, QDateTime (UTC) and QByteArray, so that callers can tell value kinds apart. Anything else (the old
// text format, a truncated or hostile file, a file over 64 MiB, nesting deeper than 128 levels, XML that
// is not well-formed or holds characters XML forbids, a binary list with a text that holds a NUL
// character) gives nothing. Keyed-archive references are read as {"CF$UID": number}, as the XML form
// writes them. Time and memory grow linearly with the document. Thread-safe.
std::optional<QVariant> fromBytes(const QByteArray& bytes);
std::optional<QVariant> readFile(const QString& path);
// The same, reading an XML file `blockSize` bytes at a time (the form above: a mebibyte), so that the
// file is never held whole beside its tree.
std::optional<QVariant> readFile(const QString& path, qsizetype blockSize);

} // namespace kelvora::PropertyList
