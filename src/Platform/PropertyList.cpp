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
        char* value = nullptr;
        plist_get_string_val(node, &value);
        QString text = value ? QString::fromUtf8(value) : QString();
        std::free(value);
        return QVariant(text);
    }
    case PLIST_KEY: {
        char* value = nullptr;
        plist_get_key_val(node, &value);
        QString text = value ? QString::fromUtf8(value) : QString();
        std::free(value);
        return QVariant(text);
    }
    case PLIST_DATA: {
        char* value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        QByteArray data(value, static_cast<qsizetype>(length));
        std::free(value);
        return QVariant(data);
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
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> fromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00"))
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    else if (bytes.contains("<plist") || bytes.contains("<?xml"))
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
