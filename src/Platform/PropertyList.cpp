#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kelvora::PropertyList {
namespace {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
// Deep enough for any real list, shallow enough for a worker thread's stack (512 KiB on macOS).
constexpr int kMaxDepth = 128;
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

// The object table of a binary list, checked before libplist sees it. libplist recurses once per level of
// nesting (a few thousand levels exhaust a worker thread's stack), copies an object once for every
// reference to it (a few hundred bytes that share containers expand to billions of nodes), and aborts the
// process (a failed assertion) on a text, key or value, holding a NUL character. A list is let through
// only when what libplist would build from it is nested at most kMaxDepth deep, has no more nodes than the
// list has bytes (as every list does whose containers are not shared), and holds no such text.
class BinaryGuard {
public:
    explicit BinaryGuard(const QByteArray& bytes) : m_bytes(bytes) {}

    bool safe()
    {
        constexpr qint64 kHeader = 8;
        constexpr qint64 kTrailer = 32;
        if (m_bytes.size() < kHeader + kTrailer)
            return false;
        m_trailer = m_bytes.size() - kTrailer;
        m_offsetWidth = static_cast<uchar>(m_bytes[m_trailer + 6]);
        m_refWidth = static_cast<uchar>(m_bytes[m_trailer + 7]);
        quint64 top = 0;
        if (!readNumber(m_bytes, m_trailer + 8, 8, m_objectCount) ||
            !readNumber(m_bytes, m_trailer + 16, 8, top) ||
            !readNumber(m_bytes, m_trailer + 24, 8, m_table) || m_offsetWidth < 1 || m_offsetWidth > 8 ||
            m_refWidth < 1 || m_refWidth > 8 || m_table < kHeader || m_table >= quint64(m_trailer) ||
            m_objectCount > (quint64(m_trailer) - m_table) / quint64(m_offsetWidth) || top >= m_objectCount)
            return false;
        return walk(top);
    }

private:
    struct Object {
        int kind = 0;
        quint64 count = 0; // texts: characters; containers: entries
        qint64 payload = 0;
    };
    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;
        quint64 nodes = 1;
    };
    enum : uchar { Unvisited, Open, Done };

    bool object(quint64 index, Object& out) const
    {
        quint64 offset = 0;
        if (!readNumber(m_bytes, qint64(m_table + index * quint64(m_offsetWidth)), m_offsetWidth, offset) ||
            offset < 8 || offset >= m_table)
            return false;
        qint64 at = qint64(offset);
        const uchar marker = uchar(m_bytes[at++]);
        out.kind = marker >> 4;
        out.count = marker & 0x0f;
        const bool sized = out.kind == 0x4 || out.kind == 0x5 || out.kind == 0x6 || out.kind == 0xa ||
                           out.kind == 0xc || out.kind == 0xd;
        if (sized && out.count == 0x0f) { // the length follows as an integer object
            const uchar lengthMarker = at < m_trailer ? uchar(m_bytes[at]) : 0;
            const int width = 1 << (lengthMarker & 0x0f);
            if ((lengthMarker >> 4) != 0x1 || !readNumber(m_bytes, at + 1, width, out.count))
                return false;
            at += 1 + width;
        }
        out.payload = at;
        return at <= m_trailer;
    }

    static quint64 references(const Object& o) { return o.kind == 0xd ? o.count * 2 : o.count; }
    static bool isContainer(const Object& o) { return o.kind == 0xa || o.kind == 0xc || o.kind == 0xd; }

    bool holdsNul(const Object& o) const
    {
        const int unit = o.kind == 0x5 ? 1 : 2;
        if (o.count > quint64(m_trailer - o.payload) / quint64(unit))
            return false; // cut short: libplist refuses it
        for (qint64 i = 0; i < qint64(o.count); ++i) {
            const qint64 at = o.payload + i * unit;
            if (m_bytes[at] == 0 && (unit == 1 || m_bytes[at + 1] == 0))
                return true;
        }
        return false;
    }

    // Depth-first over what libplist would build, each object examined once.
    bool walk(quint64 top)
    {
        const quint64 maxNodes = quint64(m_bytes.size());
        std::vector<uchar> state(m_objectCount, Unvisited);
        std::vector<quint64> nodes(m_objectCount, 0);
        std::vector<Frame> stack;
        const auto enter = [&](quint64 index) {
            Object o;
            if (!object(index, o))
                return false;
            if ((o.kind == 0x5 || o.kind == 0x6) && holdsNul(o))
                return false;
            const quint64 room = quint64(m_trailer - o.payload) / quint64(m_refWidth);
            if (isContainer(o) && (o.count > room || references(o) > room))
                return false;
            if (stack.size() >= size_t(kMaxDepth))
                return false;
            state[index] = Open;
            stack.push_back({index, o});
            return true;
        };
        if (!enter(top))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (isContainer(frame.object) && frame.next < references(frame.object)) {
                quint64 child = 0;
                readNumber(m_bytes, frame.object.payload + qint64(frame.next * quint64(m_refWidth)),
                           m_refWidth, child);
                ++frame.next;
                if (child >= m_objectCount || state[child] == Open) // out of range, or a loop
                    return false;
                if (state[child] == Done) {
                    frame.nodes += nodes[child];
                } else if (!enter(child)) {
                    return false;
                }
                if (stack.back().nodes > maxNodes)
                    return false;
                continue;
            }
            const Frame finished = frame;
            stack.pop_back();
            state[finished.index] = Done;
            nodes[finished.index] = finished.nodes;
            if (!stack.empty()) {
                stack.back().nodes += finished.nodes;
                if (stack.back().nodes > maxNodes)
                    return false;
            }
        }
        return true;
    }

    const QByteArray& m_bytes;
    qint64 m_trailer = 0;
    int m_offsetWidth = 0;
    int m_refWidth = 0;
    quint64 m_objectCount = 0;
    quint64 m_table = 0;
};

// libplist's XML reader recurses once per open element, too. Elements are matched here as a well-formed
// document nests them; a document that does not nest well is refused, as the reader would refuse it.
bool xmlNestingBounded(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    std::vector<QByteArray> open;
    const auto nameAt = [&](qsizetype from) {
        qsizetype end = from;
        while (end < size && !std::isspace(uchar(bytes[end])) && bytes[end] != '/' && bytes[end] != '>')
            ++end;
        return bytes.mid(from, end - from);
    };
    for (qsizetype i = bytes.indexOf('<'); i >= 0; i = bytes.indexOf('<', i)) {
        const auto skipPast = [&](const char* end) {
            const qsizetype found = bytes.indexOf(end, i);
            return found < 0 ? size : found + qsizetype(qstrlen(end));
        };
        if (bytes.mid(i, 4) == "<!--") {
            i = skipPast("-->");
        } else if (bytes.mid(i, 9) == "<![CDATA[") {
            i = skipPast("]]>");
        } else if (i + 1 < size && (bytes[i + 1] == '?' || bytes[i + 1] == '!')) {
            i = skipPast(">");
        } else if (i + 1 < size && bytes[i + 1] == '/') {
            if (open.empty() || open.back() != nameAt(i + 2))
                return false;
            open.pop_back();
            i = skipPast(">");
        } else {
            // An opening tag: its end lies outside quoted attribute values.
            qsizetype j = i + 1;
            for (char quote = 0; j < size && (quote || bytes[j] != '>'); ++j) {
                if (quote && bytes[j] == quote)
                    quote = 0;
                else if (!quote && (bytes[j] == '"' || bytes[j] == '\''))
                    quote = bytes[j];
            }
            if (j >= size)
                return false;
            if (bytes[j - 1] != '/')
                open.push_back(nameAt(i + 1));
            // The <plist> element and one leaf stand beyond the containers.
            if (open.size() > size_t(kMaxDepth) + 2)
                return false;
            i = j + 1;
        }
    }
    return true;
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
        if (!BinaryGuard(bytes).safe())
            return std::nullopt;
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    } else if (bytes.contains("<plist") || bytes.contains("<?xml")) {
        if (!xmlNestingBounded(bytes))
            return std::nullopt;
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (!root)
        return std::nullopt;
    std::unique_ptr<void, void (*)(plist_t)> guard(root, plist_free);
    return convert(root, 0);
}

std::optional<QVariant> readFile(const QString& path)
{
    // Only a regular file is read (links followed): opening a FIFO would block until some writer came,
    // and a device such as /dev/zero never ends. Opening without blocking lets the kind be checked first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxBytes)
        return std::nullopt;
    return fromBytes(file.read(kMaxBytes + 1));
}

} // namespace kelvora::PropertyList
