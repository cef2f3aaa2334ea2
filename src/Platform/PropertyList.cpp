#include "Platform/PropertyList.h"

#include <QBuffer>
#include <QDateTime>
#include <QSet>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kelvora::PropertyList {
namespace {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
// Deep enough for any real list, shallow enough for a worker thread's stack (512 KiB on macOS).
constexpr int kMaxDepth = 128;
// Far more objects than any real binary list holds; libplist keeps a node of some hundred bytes for each.
constexpr quint64 kMaxObjects = 4'000'000;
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
            m_objectCount > (quint64(m_trailer) - m_table) / quint64(m_offsetWidth) || top >= m_objectCount ||
            m_objectCount > kMaxObjects)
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

// XML is read here rather than by libplist, whose reader recurses once per element and builds dictionaries
// and arrays in quadratic time. One pass over the stream, an explicit stack of open containers, and each
// container's value built in place: time and memory grow with the document.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes)
    {
        // Through a device, the reader decodes a small block at a time instead of the whole document.
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_xml.setDevice(&m_buffer);
    }

    std::optional<QVariant> read()
    {
        bool inPlist = false;
        bool plistClosed = false;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (plistClosed || m_root)
                    return std::nullopt;
                if (!inPlist && m_stack.empty() && m_xml.name() == QLatin1String("plist")) {
                    inPlist = true;
                } else if (!startValue()) {
                    return std::nullopt;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (m_stack.empty()) { // only </plist> closes with no container open
                    if (!inPlist || plistClosed)
                        return std::nullopt;
                    plistClosed = true;
                } else if (!finish(std::move(m_stack.back().value))) {
                    return std::nullopt;
                }
                break;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace())
                    return std::nullopt;
                break;
            case QXmlStreamReader::Invalid:
                return std::nullopt;
            default: // declaration, document type, comments, processing instructions
                break;
            }
        }
        if (m_xml.hasError() || !m_root || (inPlist && !plistClosed))
            return std::nullopt;
        return std::move(m_root);
    }

private:
    struct Frame {
        QVariant value; // a QVariantMap or QVariantList, filled in place
        bool dictionary = false;
        std::optional<QString> key; // a dictionary's key waiting for its value
    };

    // Handles an element that opens a value: a container is pushed, a leaf read whole.
    bool startValue()
    {
        // Copied: reading the element's text moves the reader past the name it points into.
        const QString name = m_xml.name().toString();
        if (!m_stack.empty() && m_stack.back().dictionary) {
            Frame& frame = m_stack.back();
            if (name == QLatin1String("key")) {
                if (frame.key)
                    return false;
                frame.key = readText();
                if (!frame.key)
                    return false;
                // Lists repeat the same few keys in every entry: one shared copy of each is kept.
                const auto known = m_keys.constFind(*frame.key);
                if (known != m_keys.constEnd())
                    frame.key = *known;
                else
                    m_keys.insert(*frame.key);
                return true;
            }
            if (!frame.key)
                return false;
        }
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            if (m_stack.size() >= size_t(kMaxDepth))
                return false;
            const bool dictionary = name == QLatin1String("dict");
            m_stack.push_back({dictionary ? QVariant(QVariantMap()) : QVariant(QVariantList()), dictionary, {}});
            return true;
        }
        auto leaf = readLeaf(name);
        return leaf && add(std::move(*leaf));
    }

    // The container on top of the stack is complete: pops it and adds it to its parent.
    bool finish(QVariant value)
    {
        if (m_stack.back().key)
            return false; // a key without a value
        m_stack.pop_back();
        return add(std::move(value));
    }

    bool add(QVariant value)
    {
        if (m_stack.empty()) {
            if (m_root)
                return false;
            m_root = std::move(value);
            return true;
        }
        Frame& frame = m_stack.back();
        if (frame.dictionary) {
            // QVariant's map accessor would detach a copy; the data is reached in place instead.
            static_cast<QVariantMap*>(frame.value.data())->insert(*frame.key, std::move(value));
            frame.key.reset();
        } else {
            static_cast<QVariantList*>(frame.value.data())->append(std::move(value));
        }
        return true;
    }

    std::optional<QString> readText()
    {
        QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return std::nullopt;
        return text;
    }

    std::optional<QVariant> readLeaf(const QString& name)
    {
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            const auto text = readText();
            if (!text || !text->trimmed().isEmpty())
                return std::nullopt;
            return QVariant(value);
        }
        const auto text = readText();
        if (!text)
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(*text);
        if (name == QLatin1String("integer"))
            return integer(text->trimmed());
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double value = text->trimmed().toDouble(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == QLatin1String("data"))
            return QVariant(QByteArray::fromBase64(text->toLatin1()));
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            return date.isValid() ? std::optional<QVariant>(date.toUTC()) : std::nullopt;
        }
        return std::nullopt; // not a property-list element
    }

    // Decimal or 0x-prefixed hexadecimal; values past qint64 are kept as their unsigned bits, as the
    // binary form stores them.
    static std::optional<QVariant> integer(const QString& text)
    {
        bool ok = false;
        qint64 value = 0;
        const bool negative = text.startsWith(QLatin1Char('-'));
        const QString digits = negative ? text.mid(1) : text;
        const bool hex = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        if (negative) {
            value = hex ? -digits.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
        } else {
            value = qint64(hex ? digits.mid(2).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10));
        }
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }

    QBuffer m_buffer;
    QXmlStreamReader m_xml;
    QSet<QString> m_keys;
    std::vector<Frame> m_stack;
    std::optional<QVariant> m_root;
};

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
            map.insert(name, std::move(*converted));
        }
        std::free(it);
        return map;
    }
    case PLIST_ARRAY: {
        // Walked with an iterator: reaching an item by its index walks the list from its start.
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        if (!it)
            return list;
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            auto converted = convert(item, depth + 1);
            if (!converted) {
                std::free(it);
                return std::nullopt;
            }
            list.append(std::move(*converted));
        }
        std::free(it);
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
        return XmlReader(bytes).read();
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
