#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace kelvora::PropertyList {
namespace {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 512;
// Property-list dates count seconds from 2001-01-01.
constexpr qint64 kReferenceDateOffset = 978307200;

// Reads a big-endian unsigned number of `width` bytes at `offset`; false when it does not fit.
bool readNumber(const QByteArray& bytes, qint64 offset, int width, quint64& value)
{
    if (width < 1 || width > 8 || offset < 0 || offset > bytes.size() - width)
        return false;
    value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<uchar>(bytes[offset + i]);
    return true;
}

// libplist aborts the process (a failed assertion) when it is asked for a text, key or value, that holds a
// NUL character, which only the binary format can carry. Such a list is refused before it is parsed: every
// object of the offset table that is a text is checked. Whatever does not add up is left to the parser,
// which refuses it.
bool binaryHoldsNulInText(const QByteArray& bytes)
{
    constexpr qint64 kHeader = 8;
    constexpr qint64 kTrailer = 32;
    const qint64 size = bytes.size();
    if (size < kHeader + kTrailer)
        return false;
    const qint64 trailer = size - kTrailer;
    const int offsetWidth = static_cast<uchar>(bytes[trailer + 6]);
    quint64 objectCount = 0;
    quint64 tableOffset = 0;
    if (!readNumber(bytes, trailer + 8, 8, objectCount) || !readNumber(bytes, trailer + 24, 8, tableOffset) ||
        offsetWidth < 1 || offsetWidth > 8 || tableOffset >= static_cast<quint64>(trailer) ||
        objectCount > (static_cast<quint64>(trailer) - tableOffset) / static_cast<quint64>(offsetWidth))
        return false;
    for (quint64 i = 0; i < objectCount; ++i) {
        quint64 offset = 0;
        if (!readNumber(bytes, static_cast<qint64>(tableOffset + i * static_cast<quint64>(offsetWidth)),
                        offsetWidth, offset) ||
            offset >= static_cast<quint64>(trailer))
            continue;
        qint64 at = static_cast<qint64>(offset);
        const uchar marker = static_cast<uchar>(bytes[at++]);
        const int kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) // ASCII and UTF-16 texts
            continue;
        quint64 count = marker & 0x0f;
        if (count == 0x0f) { // the length follows as an integer object
            const uchar lengthMarker = at < trailer ? static_cast<uchar>(bytes[at]) : 0;
            const int width = 1 << (lengthMarker & 0x0f);
            if ((lengthMarker >> 4) != 0x1 || !readNumber(bytes, at + 1, width, count))
                continue;
            at += 1 + width;
        }
        const int unit = kind == 0x5 ? 1 : 2;
        if (count > static_cast<quint64>(trailer - at) / static_cast<quint64>(unit))
            continue;
        for (qint64 j = 0; j < static_cast<qint64>(count); ++j) {
            const qint64 position = at + j * unit;
            if (bytes[position] == 0 && (unit == 1 || bytes[position + 1] == 0))
                return true;
        }
    }
    return false;
}

std::optional<QVariant> convert(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return map;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            auto converted = convert(value, depth + 1);
            const QString name = QString::fromUtf8(key);
            std::free(key);
            if (!converted) {
                std::free(it);
                return std::nullopt;
            }
            map.insert(name, *converted);
        }
        std::free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i) {
            auto converted = convert(plist_array_get_item(node, i), depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(*converted);
        }
        return list;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // By pointer and length: the copying accessor aborts on a string holding a NUL character.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        if (!value || length > static_cast<uint64_t>(kMaxBytes))
            return std::nullopt;
        return QVariant(QString::fromUtf8(value, static_cast<qsizetype>(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* value = plist_get_data_ptr(node, &length);
        if (length > static_cast<uint64_t>(kMaxBytes) || (!value && length > 0))
            return std::nullopt;
        return QVariant(QByteArray(value, static_cast<qsizetype>(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        const qint64 ms = (static_cast<qint64>(seconds) + kReferenceDateOffset) * 1000 + microseconds / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // A keyed-archive reference, kept apart from integers as the XML form writes it.
        return QVariant(QVariantMap{{QStringLiteral("CF$UID"), static_cast<qint64>(value)}});
    }
    default:
        // Key nodes stand only in dictionaries, read above; anything else is not a property-list value.
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> fromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        if (binaryHoldsNulInText(bytes))
            return std::nullopt;
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    } else if (bytes.contains("<plist") || bytes.contains("<?xml"))
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    std::unique_ptr<void, void (*)(plist_t)> guard(root, plist_free);
    return convert(root, 0);
}

std::optional<QVariant> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return std::nullopt;
    return fromBytes(file.read(kMaxBytes + 1));
}

} // namespace kelvora::PropertyList
