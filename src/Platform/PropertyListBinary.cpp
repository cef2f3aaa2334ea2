#include "Platform/PropertyListInternals.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// The binary form: a header, the objects, a table of their offsets and a 32-byte trailer naming the top
// object. Containers hold references (indexes into the offset table), so one object can stand in many
// places, or, in a hostile file, inside itself. Each object is read once: one that is referenced again is
// kept until its last reference has taken its value, so that a shared value is one implicitly shared copy.

namespace kelvora::PropertyList::detail {
namespace {

// Far more objects than any real list holds; the reader keeps two bytes of bookkeeping for each.
constexpr quint64 maxObjects = 4'000'000;

class BinaryReader {
public:
    explicit BinaryReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<QVariant> read()
    {
        constexpr qint64 header = 8;
        constexpr qint64 trailerSize = 32;
        if (m_bytes.size() < header + trailerSize)
            return std::nullopt;
        const qint64 trailer = m_bytes.size() - trailerSize;
        m_offsetWidth = uchar(m_bytes[trailer + 6]);
        m_refWidth = uchar(m_bytes[trailer + 7]);
        quint64 top = 0;
        quint64 table = 0;
        if (!number(trailer + 8, 8, m_objectCount) || !number(trailer + 16, 8, top) ||
            !number(trailer + 24, 8, table) || m_offsetWidth < 1 || m_offsetWidth > 8 || m_refWidth < 1 ||
            m_refWidth > 8 || table < quint64(header) || table >= quint64(trailer) ||
            m_objectCount > (quint64(trailer) - table) / quint64(m_offsetWidth) || top >= m_objectCount ||
            m_objectCount > maxObjects)
            return std::nullopt;
        m_table = qint64(table);
        countReferences();
        return walk(top);
    }

private:
    struct Object {
        int kind = 0;
        int low = 0;       // the marker's low nibble
        quint64 count = 0; // data and texts: bytes or characters; containers: entries
        qint64 payload = 0;
    };
    struct Frame {
        quint64 index;
        Object object;
        quint64 next = 0;  // the next reference to take
        quint64 nodes = 1; // values and keys in the tree built so far
        QVariantMap map;
        QVariantList list;
        QString key;
    };
    struct Kept {
        QVariant value;
        quint64 nodes;
    };
    enum : uchar { Unvisited, Open, Done };
    static constexpr uchar manyReferences = 255;

    // A big-endian unsigned number of `width` bytes at `offset`; false when it does not fit.
    bool number(qint64 offset, int width, quint64& value) const
    {
        if (width < 1 || width > 8 || offset < 0 || offset > m_bytes.size() - width)
            return false;
        value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | uchar(m_bytes[offset + i]);
        return true;
    }

    static bool isContainer(const Object& o) { return o.kind == 0xa || o.kind == 0xc || o.kind == 0xd; }
    static quint64 references(const Object& o) { return o.kind == 0xd ? o.count * 2 : o.count; }
    // Bytes between the payload and the offset table, where every object must end.
    qint64 room(const Object& o) const { return m_table - o.payload; }

    bool object(quint64 index, Object& out) const
    {
        quint64 offset = 0;
        if (!number(qint64(quint64(m_table) + index * quint64(m_offsetWidth)), m_offsetWidth, offset) ||
            offset < 8 || offset >= quint64(m_table))
            return false;
        qint64 at = qint64(offset);
        const uchar marker = uchar(m_bytes[at++]);
        out.kind = marker >> 4;
        out.low = marker & 0x0f;
        out.count = quint64(out.low);
        const bool sized = out.kind == 0x4 || out.kind == 0x5 || out.kind == 0x6 || isContainer(out);
        if (sized && out.low == 0x0f) { // the length follows as an integer object
            const uchar lengthMarker = at < m_table ? uchar(m_bytes[at]) : 0;
            const int width = 1 << (lengthMarker & 0x0f);
            if ((lengthMarker >> 4) != 0x1 || !number(at + 1, width, out.count))
                return false;
            at += 1 + width;
        }
        out.payload = at;
        if (at > m_table)
            return false;
        if (isContainer(out)) {
            const quint64 slots = quint64(room(out)) / quint64(m_refWidth);
            return out.count <= slots && references(out) <= slots;
        }
        return true;
    }

    quint64 reference(const Object& container, quint64 slot) const
    {
        quint64 index = 0;
        number(container.payload + qint64(slot * quint64(m_refWidth)), m_refWidth, index);
        return index;
    }

    // How often each object is referenced (up to manyReferences), so that the reader knows which values
    // to keep for a later place and when to let them go. Containers no path reaches count too; that only
    // keeps a value a little longer.
    void countReferences()
    {
        m_references.assign(m_objectCount, 0);
        for (quint64 index = 0; index < m_objectCount; ++index) {
            Object o;
            if (!object(index, o) || !isContainer(o))
                continue;
            for (quint64 slot = 0, slots = references(o); slot < slots; ++slot) {
                const quint64 child = reference(o, slot);
                if (child < m_objectCount && m_references[child] < manyReferences)
                    ++m_references[child];
            }
        }
    }

    std::optional<QVariant> leaf(const Object& o) const
    {
        switch (o.kind) {
        case 0x0:
            if (o.low == 0x8 || o.low == 0x9)
                return QVariant(o.low == 0x9);
            return std::nullopt; // null and fill bytes are no values
        case 0x1: {
            // Eight bytes are signed, fewer unsigned; of sixteen the low eight are kept.
            if (o.low > 4)
                return std::nullopt;
            const int width = 1 << o.low;
            quint64 value = 0;
            if (width > room(o) || !number(o.payload + (width == 16 ? 8 : 0), width == 16 ? 8 : width, value))
                return std::nullopt;
            return QVariant(qint64(value));
        }
        case 0x2:
        case 0x3: {
            if ((o.kind == 0x2 && o.low != 2 && o.low != 3) || (o.kind == 0x3 && o.low != 3))
                return std::nullopt;
            quint64 bits = 0;
            const int width = 1 << o.low;
            if (width > room(o) || !number(o.payload, width, bits))
                return std::nullopt;
            const double value =
                width == 4 ? double(std::bit_cast<float>(quint32(bits))) : std::bit_cast<double>(bits);
            if (o.kind == 0x2)
                return QVariant(value);
            // Seconds from 2001-01-01, to the millisecond; a date outside what QDateTime holds is no date.
            if (!std::isfinite(value) || std::fabs(value) > 1e13)
                return std::nullopt;
            const qint64 ms = qint64(std::floor(value * 1000)) + referenceDateOffset * 1000;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        }
        case 0x4:
            if (o.count > quint64(room(o)))
                return std::nullopt;
            return QVariant(QByteArray(m_bytes.data() + o.payload, qsizetype(o.count)));
        case 0x5:
        case 0x6:
            return text(o);
        case 0x8: {
            // A keyed-archive reference, kept apart from integers as the XML form writes it.
            quint64 value = 0;
            if (o.low + 1 > room(o) || !number(o.payload, o.low + 1, value))
                return std::nullopt;
            return QVariant(QVariantMap{{QStringLiteral("CF$UID"), qint64(value)}});
        }
        default:
            return std::nullopt;
        }
    }

    // A text holding a NUL character is refused: names and paths are built from these texts.
    std::optional<QVariant> text(const Object& o) const
    {
        const int unit = o.kind == 0x5 ? 1 : 2;
        if (o.count > quint64(room(o)) / quint64(unit))
            return std::nullopt;
        const char* data = m_bytes.data() + o.payload;
        const qsizetype length = qsizetype(o.count);
        if (unit == 1) {
            if (std::memchr(data, 0, size_t(length)))
                return std::nullopt;
            return QVariant(QString::fromUtf8(data, length));
        }
        QString out(length, Qt::Uninitialized);
        char16_t* chars = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < length; ++i) {
            chars[i] = char16_t((uchar(data[2 * i]) << 8) | uchar(data[2 * i + 1]));
            if (chars[i] == 0)
                return std::nullopt;
        }
        // A surrogate without its other half is no character: it stands as the replacement character.
        for (qsizetype i = 0; i < length; ++i) {
            if (QChar::isHighSurrogate(chars[i]) && i + 1 < length && QChar::isLowSurrogate(chars[i + 1]))
                ++i;
            else if (QChar::isSurrogate(chars[i]))
                chars[i] = QChar::ReplacementCharacter;
        }
        return QVariant(out);
    }

    // Depth-first from the top object, with an explicit stack. A list is refused when it nests deeper
    // than maxDepth, refers to an object inside itself, or would expand (shared containers counted at
    // every place) to more values than it has bytes, which no list of unshared containers can: what
    // callers walk must stay as small as the file.
    std::optional<QVariant> walk(quint64 top)
    {
        const quint64 maxNodes = quint64(m_bytes.size());
        std::vector<uchar> state(m_objectCount, Unvisited);
        std::unordered_map<quint64, Kept> kept;
        std::vector<Frame> stack;

        // Hands a finished value to the container on top of the stack, or returns it as the root.
        std::optional<QVariant> root;
        const auto deliver = [&](QVariant value, quint64 nodes) {
            if (stack.empty()) {
                root = std::move(value);
                return true;
            }
            Frame& frame = stack.back();
            frame.nodes += nodes;
            if (frame.nodes > maxNodes)
                return false;
            if (frame.object.kind != 0xd) {
                frame.list.append(std::move(value));
            } else if (frame.next % 2 == 1) { // a key was taken
                if (value.typeId() != QMetaType::QString)
                    return false;
                frame.key = value.toString();
            } else {
                frame.map.insert(frame.key, value);
            }
            return true;
        };
        // The value of an object that is complete, kept when another place will want it.
        const auto done = [&](quint64 index, QVariant value, quint64 nodes) {
            state[index] = Done;
            if (m_references[index] > 1)
                kept.emplace(index, Kept{value, nodes});
            return deliver(std::move(value), nodes);
        };
        const auto enter = [&](quint64 index) {
            Object o;
            if (!object(index, o))
                return false;
            if (!isContainer(o)) {
                auto value = leaf(o);
                return value && done(index, std::move(*value), 1);
            }
            if (stack.size() >= size_t(maxDepth))
                return false;
            state[index] = Open;
            stack.push_back({index, o, 0, 1, {}, {}, {}});
            if (o.kind != 0xd)
                stack.back().list.reserve(qsizetype(o.count));
            return true;
        };

        if (!enter(top))
            return std::nullopt;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == references(frame.object)) {
                const quint64 index = frame.index;
                const quint64 nodes = frame.nodes;
                QVariant value = frame.object.kind == 0xd ? QVariant(std::move(frame.map))
                                                          : QVariant(std::move(frame.list));
                stack.pop_back();
                if (!done(index, std::move(value), nodes))
                    return std::nullopt;
                continue;
            }
            // A dictionary's references are its keys, then its values: taken as key, value, key, value.
            const quint64 step = frame.next++;
            const bool dictionary = frame.object.kind == 0xd;
            const quint64 slot = dictionary ? (step % 2 ? frame.object.count + step / 2 : step / 2) : step;
            const quint64 child = reference(frame.object, slot);
            if (child >= m_objectCount || state[child] == Open) // out of range, or a loop
                return std::nullopt;
            if (state[child] == Done) {
                const auto found = kept.find(child);
                if (found == kept.end())
                    return std::nullopt;
                const Kept value = found->second;
                if (m_references[child] != manyReferences && --m_references[child] <= 1)
                    kept.erase(found);
                if (!deliver(value.value, value.nodes))
                    return std::nullopt;
            } else if (!enter(child)) {
                return std::nullopt;
            }
        }
        return root;
    }

    QByteArrayView m_bytes;
    int m_offsetWidth = 0;
    int m_refWidth = 0;
    quint64 m_objectCount = 0;
    qint64 m_table = 0;
    std::vector<uchar> m_references;
};

} // namespace

std::optional<QVariant> readBinary(QByteArrayView bytes)
{
    return BinaryReader(bytes).read();
}

} // namespace kelvora::PropertyList::detail
