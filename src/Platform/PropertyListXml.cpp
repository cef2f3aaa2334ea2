#include "Platform/PropertyListInternals.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringDecoder>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The XML form is read here by a reader of its own rather than by a general XML parser: the general ones
// tokenise at a fraction of the speed (about 30 MB/s) and keep every token as text, where a property list
// needs a dozen element names, the five predefined entities, character references, comments and CDATA.
// A document in memory is read in place, one in a file a block at a time; texts are copied only when they
// hold a reference or a carriage return.

namespace kelvora::PropertyList::detail {
namespace {

constexpr std::string_view whitespace = " \t\n\r";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(uchar(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

// Appends `text` with line ends normalised ("\r\n" and a lone "\r" become "\n", as XML reads them) and,
// unless it is CDATA, its references resolved. False on a reference that names nothing XML predefines.
bool appendText(QByteArray& out, std::string_view text, bool references)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        if (c != '&' || !references) {
            out += c;
            continue;
        }
        const auto end = text.find(';', i);
        if (end == std::string_view::npos)
            return false;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        i = end;
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            quint32 code = 0;
            const auto [ptr, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size() || code == 0 ||
                code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
            out += QStringView(QChar::fromUcs4(char32_t(code))).toUtf8();
        } else {
            return false;
        }
    }
    return true;
}

qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DDTHH:MM:SSZ", the form every writer uses, read without the general ISO 8601 parser.
std::optional<QDateTime> plainDate(std::string_view text)
{
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int fields[6] = {};
    const int at[6] = {0, 5, 8, 11, 14, 17};
    const int width[6] = {4, 2, 2, 2, 2, 2};
    for (int f = 0; f < 6; ++f) {
        const char* first = text.data() + at[f];
        const auto [ptr, error] = std::from_chars(first, first + width[f], fields[f]);
        if (error != std::errc() || ptr != first + width[f] || *first == '-' || *first == '+')
            return std::nullopt;
    }
    const auto [year, month, day, hour, minute, second] = fields;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

std::optional<QVariant> date(std::string_view text)
{
    text = trimmed(text);
    if (const auto plain = plainDate(text))
        return QVariant(*plain);
    const QDateTime parsed = QDateTime::fromString(toQString(text), Qt::ISODate);
    return parsed.isValid() ? std::optional<QVariant>(parsed.toUTC()) : std::nullopt;
}

// Decimal or 0x-prefixed hexadecimal; values past qint64 are kept as their unsigned bits, as the binary
// form stores them.
std::optional<QVariant> integer(std::string_view text)
{
    text = trimmed(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    quint64 magnitude = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    if (!negative)
        return QVariant(qint64(magnitude));
    if (magnitude > quint64(1) << 63)
        return std::nullopt;
    return QVariant(qint64(0 - magnitude));
}

// Through Qt rather than std::from_chars, whose floating-point form macOS's library lacks.
std::optional<QVariant> real(std::string_view text)
{
    bool ok = false;
    text = trimmed(text);
    const double value = QByteArrayView(text.data(), qsizetype(text.size())).toDouble(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

// Checks, a block at a time, that a document is UTF-8 holding only characters XML allows: no control
// character besides tab, line feed and carriage return, no surrogate, no overlong form.
class Utf8Check {
public:
    bool feed(std::string_view bytes)
    {
        for (const char ch : bytes) {
            const uchar c = uchar(ch);
            if (m_need > 0) {
                if (c < m_low || c > m_high)
                    return m_valid = false;
                m_low = 0x80;
                m_high = 0xbf;
                --m_need;
            } else if (c < 0x80) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    return m_valid = false;
            } else if (c >= 0xc2 && c <= 0xdf) {
                m_need = 1;
            } else if (c >= 0xe0 && c <= 0xef) {
                m_need = 2;
                m_low = c == 0xe0 ? 0xa0 : 0x80;
                m_high = c == 0xed ? 0x9f : 0xbf;
            } else if (c >= 0xf0 && c <= 0xf4) {
                m_need = 3;
                m_low = c == 0xf0 ? 0x90 : 0x80;
                m_high = c == 0xf4 ? 0x8f : 0xbf;
            } else {
                return m_valid = false;
            }
        }
        return m_valid;
    }
    bool complete() const { return m_valid && m_need == 0; }

private:
    bool m_valid = true;
    int m_need = 0;
    uchar m_low = 0x80;
    uchar m_high = 0xbf;
};

// <?xml version="1.x" encoding="..." standalone="yes|no"?>, given what stands between "<?xml" and "?>":
// the names in this order, the last two optional. Sets `encoding` to the declared name, lower-cased
// (empty when none is declared).
bool validDeclaration(std::string_view inner, std::string& encoding)
{
    const std::string_view names[] = {"version", "encoding", "standalone"};
    size_t at = 0;
    size_t expected = 0;
    encoding.clear();
    for (;;) {
        const size_t before = at;
        while (at < inner.size() && isSpace(inner[at]))
            ++at;
        if (at == inner.size())
            return expected > 0;
        if (at == before)
            return false;
        const size_t nameEnd = std::min(inner.find_first_of(" \t\n\r=", at), inner.size());
        const std::string_view name = inner.substr(at, nameEnd - at);
        while (expected > 0 && expected < 3 && name != names[expected])
            ++expected;
        if (expected == 3 || name != names[expected])
            return false;
        at = inner.find_first_not_of(whitespace, nameEnd);
        if (at == std::string_view::npos || inner[at] != '=')
            return false;
        at = inner.find_first_not_of(whitespace, at + 1);
        if (at == std::string_view::npos || (inner[at] != '"' && inner[at] != '\''))
            return false;
        const size_t close = inner.find(inner[at], at + 1);
        if (close == std::string_view::npos)
            return false;
        const std::string_view value = inner.substr(at + 1, close - at - 1);
        at = close + 1;
        if (expected == 0 && (value.size() < 3 || !value.starts_with("1.") ||
                              value.find_first_not_of("0123456789", 2) != std::string_view::npos))
            return false;
        if (expected == 1) {
            constexpr std::string_view allowed =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-";
            if (value.empty() || !std::isalpha(uchar(value[0])) ||
                value.find_first_not_of(allowed) != std::string_view::npos)
                return false;
            encoding = lowered(value);
        }
        if (expected == 2 && value != "yes" && value != "no")
            return false;
        ++expected;
    }
}

bool isUtf8(const std::string& encoding)
{
    return encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii" ||
           encoding == "ascii";
}

// Reads a whole document in place, or one given a block at a time, keeping in memory only what the
// piece of markup being read needs. Each step reads one piece (a tag, a comment, a value with its text);
// when a step does not find its end in what has been read, the next block is read and the step taken
// again from its start. A step that fails for another reason fails again once everything has been read,
// so steps need not tell the two apart.
class XmlReader {
public:
    // A whole document, read in place. Unless it was `decoded` to UTF-8 already, a declaration of another
    // encoding stops the reader (see otherEncoding()).
    XmlReader(std::string_view document, bool decoded)
        : m_text(document), m_exhausted(true), m_decoded(decoded)
    {
    }
    // A document whose first bytes are `start`, the rest coming from `more`, at most `limit` bytes in all.
    XmlReader(QByteArray start, const ReadMore& more, qint64 limit, qsizetype block)
        : m_buffer(std::move(start)), m_more(&more), m_limit(limit), m_block(std::max<qsizetype>(block, 1))
    {
        m_read = m_buffer.size();
        m_text = std::string_view(m_buffer.constData(), size_t(m_buffer.size()));
    }

    // After read(): the encoding other than UTF-8 that the declaration names (lower-cased), which stopped
    // the reader; empty when none did. The caller decodes the whole document and reads it again.
    const std::string& otherEncoding() const { return m_otherEncoding; }

    std::optional<QVariant> read()
    {
        // Enough for any markup's opening ("<![CDATA[", "<!DOCTYPE") to be seen whole.
        constexpr size_t lookahead = 16;
        for (;;) {
            if (m_text.size() - m_at < lookahead && !m_exhausted) {
                if (!refill())
                    return std::nullopt;
                continue;
            }
            const size_t start = m_at;
            const Step step = next();
            if (step == Step::End)
                break;
            if (step == Step::Fail) {
                m_at = start;
                if (m_exhausted || !m_otherEncoding.empty() || !refill())
                    return std::nullopt;
            }
        }
        if (!m_check.feed(m_text.substr(m_checked)) || !m_check.complete() || !m_root || !m_stack.empty() ||
            (m_inPlist && !m_plistClosed) || (!m_declared && !m_inPlist))
            return std::nullopt;
        return std::move(m_root);
    }

private:
    enum class Step { Continue, End, Fail };
    struct Frame {
        bool dictionary = false;
        QVariantMap map;
        QVariantList list;
        std::optional<QString> key; // a dictionary's key waiting for its value
    };

    // Drops what lies before the reading position and reads the next block behind the rest. False when
    // reading fails, passes the limit, or what is dropped is no UTF-8.
    bool refill()
    {
        if (!m_check.feed(m_text.substr(m_checked, m_at - m_checked)))
            return false;
        const size_t kept = m_text.size() - m_at;
        std::memmove(m_buffer.data(), m_buffer.constData() + m_at, kept);
        m_dropped += qint64(m_at);
        m_at = 0;
        m_checked = 0;
        // At least half again what is kept, so that a long element costs linear time over its retries.
        const qsizetype want = std::max(m_block, qsizetype(kept / 2));
        m_buffer.resize(qsizetype(kept) + want);
        const qint64 got = (*m_more)(m_buffer.data() + kept, want);
        if (got < 0)
            return false;
        m_exhausted = got < want;
        m_read += got;
        m_buffer.resize(qsizetype(kept) + qsizetype(got));
        m_text = std::string_view(m_buffer.constData(), size_t(m_buffer.size()));
        return m_read <= m_limit;
    }

    qint64 position() const { return m_dropped + qint64(m_at); }
    bool elementSeen() const { return m_inPlist || m_root || !m_stack.empty(); }

    Step next()
    {
        if (position() == 0 && m_text.starts_with("\xef\xbb\xbf")) {
            m_at = m_bom = 3;
            return Step::Continue;
        }
        skipSpace();
        if (m_at == m_text.size())
            return m_exhausted ? Step::End : Step::Fail;
        // Between elements only white space may stand.
        if (m_text[m_at] != '<')
            return Step::Fail;
        const std::string_view rest = m_text.substr(m_at);
        if (rest.starts_with("<?"))
            return processingInstruction() ? Step::Continue : Step::Fail;
        if (rest.starts_with("<!--"))
            return skipComment() ? Step::Continue : Step::Fail;
        if (rest.starts_with("<!DOCTYPE")) {
            if (elementSeen() || m_doctypeSeen || !skipDoctype())
                return Step::Fail;
            m_doctypeSeen = true;
            return Step::Continue;
        }
        if (rest.starts_with("</")) {
            std::string_view element;
            if (!endTag(element))
                return Step::Fail;
            if (m_stack.empty()) { // only </plist> closes with no container open
                if (!m_inPlist || m_plistClosed || element != "plist")
                    return Step::Fail;
                m_plistClosed = true;
                return Step::Continue;
            }
            const bool closes = element == (m_stack.back().dictionary ? "dict" : "array");
            return closes && finish() ? Step::Continue : Step::Fail;
        }
        std::string_view element;
        bool empty = false;
        if (!startTag(element, empty) || m_plistClosed || m_root)
            return Step::Fail;
        if (!m_inPlist && m_stack.empty() && element == "plist") {
            if (empty)
                return Step::Fail;
            m_inPlist = true;
            return Step::Continue;
        }
        return startValue(element, empty) ? Step::Continue : Step::Fail;
    }

    // The declaration, which may stand only at the very start, or another processing instruction, which
    // is skipped.
    bool processingInstruction()
    {
        const auto end = m_text.find("?>", m_at + 2);
        if (end == std::string_view::npos)
            return false;
        const std::string_view inner = m_text.substr(m_at + 2, end - m_at - 2);
        const std::string target =
            lowered(inner.substr(0, std::min(inner.find_first_of(whitespace), inner.size())));
        if (target.empty())
            return false;
        // What starts the document with "<?xml" can only be the declaration ("<?xmlversion" is a broken one).
        const bool atStart = position() == qint64(m_bom);
        if (target == "xml" || (atStart && inner.starts_with("xml"))) {
            std::string encoding;
            if (!atStart || inner.substr(0, 3) != "xml" || !validDeclaration(inner.substr(3), encoding))
                return false;
            if (!m_decoded && !isUtf8(encoding)) {
                m_otherEncoding = encoding;
                return false;
            }
            m_declared = true;
        }
        m_at = end + 2;
        return true;
    }

    // The comment at the reading position, skipped.
    bool skipComment()
    {
        const auto end = m_text.find("-->", m_at + 4);
        if (end == std::string_view::npos)
            return false;
        m_at = end + 3;
        return true;
    }

    // <!DOCTYPE ...>, with its quoted identifiers and an internal subset in brackets, which is skipped:
    // the entities it may declare are not expanded, so a reference to one fails the document.
    bool skipDoctype()
    {
        bool subset = false;
        for (size_t i = m_at + 9; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '"' || c == '\'') {
                i = m_text.find(c, i + 1);
                if (i == std::string_view::npos)
                    return false;
            } else if (subset && m_text.substr(i).starts_with("<!--")) {
                i = m_text.find("-->", i + 4);
                if (i == std::string_view::npos)
                    return false;
                i += 2;
            } else if (c == '[') {
                subset = true;
            } else if (c == ']') {
                subset = false;
            } else if (c == '>' && !subset) {
                m_at = i + 1;
                return true;
            }
        }
        return false;
    }

    std::string_view name()
    {
        const size_t first = m_at;
        while (m_at < m_text.size() && !isSpace(m_text[m_at]) && m_text[m_at] != '>' && m_text[m_at] != '/' &&
               m_text[m_at] != '=' && m_text[m_at] != '<' && m_text[m_at] != '"' && m_text[m_at] != '\'')
            ++m_at;
        return m_text.substr(first, m_at - first);
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && isSpace(m_text[m_at]))
            ++m_at;
    }

    // "<name attribute='value' ...>" or ".../>". Attribute values are skipped by their quotes, so that
    // '>' inside one ends nothing; '<' is no XML there.
    bool startTag(std::string_view& element, bool& empty)
    {
        ++m_at;
        element = name();
        if (element.empty())
            return false;
        for (;;) {
            const size_t before = m_at;
            skipSpace();
            if (m_at >= m_text.size())
                return false;
            if (m_text[m_at] == '>') {
                ++m_at;
                empty = false;
                return true;
            }
            if (m_text.substr(m_at).starts_with("/>")) {
                m_at += 2;
                empty = true;
                return true;
            }
            if (m_at == before || name().empty())
                return false;
            skipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != '=')
                return false;
            ++m_at;
            skipSpace();
            if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\''))
                return false;
            const auto close = m_text.find(m_text[m_at], m_at + 1);
            if (close == std::string_view::npos ||
                m_text.substr(m_at + 1, close - m_at - 1).find('<') != std::string_view::npos)
                return false;
            m_at = close + 1;
        }
    }

    // "</name>" at the reading position.
    bool endTag(std::string_view& element)
    {
        m_at += 2;
        element = name();
        skipSpace();
        if (element.empty() || m_at >= m_text.size() || m_text[m_at] != '>')
            return false;
        ++m_at;
        return true;
    }

    // The text of the element just opened, up to its end tag: comments and processing instructions are
    // skipped, CDATA is taken as it stands, any element inside fails. The text is a view into the
    // document or into a scratch buffer, valid until the next step.
    bool elementText(std::string_view element, std::string_view& text)
    {
        const auto closes = [&](size_t at) {
            std::string_view rest = m_text.substr(at);
            if (!rest.starts_with("</") || !rest.substr(2).starts_with(element))
                return size_t(0);
            size_t end = 2 + element.size();
            while (end < rest.size() && isSpace(rest[end]))
                ++end;
            return end < rest.size() && rest[end] == '>' ? end + 1 : size_t(0);
        };
        const auto lt = m_text.find('<', m_at);
        if (lt == std::string_view::npos)
            return false;
        // Most texts are plain: one run of characters and the end tag.
        const std::string_view run = m_text.substr(m_at, lt - m_at);
        if (run.find_first_of("&\r") == std::string_view::npos) {
            if (const size_t length = closes(lt)) {
                text = run;
                m_at = lt + length;
                return true;
            }
        }
        m_scratch.clear();
        for (;;) {
            const auto next = m_text.find('<', m_at);
            if (next == std::string_view::npos ||
                !appendText(m_scratch, m_text.substr(m_at, next - m_at), true))
                return false;
            m_at = next;
            const std::string_view rest = m_text.substr(m_at);
            if (const size_t length = closes(m_at)) {
                m_at += length;
                break;
            }
            if (rest.starts_with("<![CDATA[")) {
                const auto end = m_text.find("]]>", m_at + 9);
                if (end == std::string_view::npos)
                    return false;
                appendText(m_scratch, m_text.substr(m_at + 9, end - m_at - 9), false);
                m_at = end + 3;
            } else if (rest.starts_with("<!--")) {
                if (!skipComment())
                    return false;
            } else if (rest.starts_with("<?")) {
                if (!processingInstruction())
                    return false;
            } else {
                return false;
            }
        }
        text = std::string_view(m_scratch.constData(), size_t(m_scratch.size()));
        return true;
    }

    // An element that opens a value: a container is pushed, a leaf read whole.
    bool startValue(std::string_view element, bool empty)
    {
        std::string_view text;
        if (!m_stack.empty() && m_stack.back().dictionary) {
            Frame& frame = m_stack.back();
            if (element == "key") {
                if (frame.key || (!empty && !elementText(element, text)))
                    return false;
                frame.key = key(text);
                return true;
            }
            if (!frame.key)
                return false;
        }
        if (element == "dict" || element == "array") {
            if (m_stack.size() >= size_t(maxDepth))
                return false;
            m_stack.push_back({element == "dict", {}, {}, {}});
            return !empty || finish();
        }
        if (!empty && !elementText(element, text))
            return false;
        auto value = leaf(element, text);
        return value && add(std::move(*value));
    }

    // Lists repeat the same few keys in every entry: one shared copy of each is kept. The table stops
    // growing after a while, so that a dictionary of unique keys costs nothing extra.
    QString key(std::string_view text)
    {
        constexpr qsizetype sharedKeys = 1024;
        const auto known = m_keys.constFind(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        if (known != m_keys.constEnd())
            return *known;
        QString made = toQString(text);
        if (m_keys.size() < sharedKeys)
            m_keys.insert(QByteArray(text.data(), qsizetype(text.size())), made);
        return made;
    }

    static std::optional<QVariant> leaf(std::string_view element, std::string_view text)
    {
        if (element == "string")
            return QVariant(toQString(text));
        if (element == "integer")
            return integer(text);
        if (element == "true" || element == "false") {
            if (!trimmed(text).empty())
                return std::nullopt;
            return QVariant(element == "true");
        }
        if (element == "real")
            return real(text);
        if (element == "date")
            return date(text);
        if (element == "data")
            return QVariant(
                QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size()))));
        return std::nullopt; // not a property-list element
    }

    // The container on top of the stack is complete: pops it and adds it to its parent.
    bool finish()
    {
        Frame& frame = m_stack.back();
        if (frame.key)
            return false; // a key without a value
        QVariant value = frame.dictionary ? QVariant(std::move(frame.map)) : QVariant(std::move(frame.list));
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
        if (!frame.dictionary) {
            frame.list.append(std::move(value));
            return true;
        }
        // Writers put keys in order: then each goes in at the end without a search.
        if (!frame.map.isEmpty() && frame.map.lastKey() < *frame.key)
            frame.map.insert(frame.map.cend(), *frame.key, value);
        else
            frame.map.insert(*frame.key, value);
        frame.key.reset();
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
    QByteArray m_buffer;
    const ReadMore* m_more = nullptr;
    qint64 m_limit = 0;
    qsizetype m_block = 0;
    qint64 m_read = 0;
    qint64 m_dropped = 0;
    bool m_exhausted = false;
    bool m_decoded = false;
    std::string m_otherEncoding;
    Utf8Check m_check;
    size_t m_checked = 0;
    size_t m_bom = 0;
    bool m_declared = false;
    bool m_doctypeSeen = false;
    bool m_inPlist = false;
    bool m_plistClosed = false;
    QByteArray m_scratch;
    QHash<QByteArray, QString> m_keys;
    std::vector<Frame> m_stack;
    std::optional<QVariant> m_root;
};

} // namespace

std::optional<QVariant> readXml(QByteArrayView bytes)
{
    const std::string_view document(bytes.data(), size_t(bytes.size()));
    XmlReader reader(document, false);
    auto value = reader.read();
    if (reader.otherEncoding().empty())
        return value;
    // Another encoding in which the declaration itself reads as ASCII (ISO 8859-1, for one): the document
    // is turned into UTF-8 and read again.
    const auto known = QStringConverter::encodingForName(reader.otherEncoding().c_str());
    if (!known || *known == QStringConverter::Utf16 || *known == QStringConverter::Utf16LE ||
        *known == QStringConverter::Utf16BE || *known == QStringConverter::Utf32 ||
        *known == QStringConverter::Utf32LE || *known == QStringConverter::Utf32BE)
        return std::nullopt;
    const std::string_view body = document.starts_with("\xef\xbb\xbf") ? document.substr(3) : document;
    QStringDecoder decode(*known);
    const QByteArray utf8 = QString(decode(QByteArrayView(body.data(), qsizetype(body.size())))).toUtf8();
    if (decode.hasError())
        return std::nullopt;
    return XmlReader(std::string_view(utf8.constData(), size_t(utf8.size())), true).read();
}

std::optional<QVariant> readXmlBlockwise(QByteArray start, const ReadMore& more, qint64 limit,
                                         qsizetype block, bool& otherEncoding)
{
    XmlReader reader(std::move(start), more, limit, block);
    auto value = reader.read();
    otherEncoding = !reader.otherEncoding().empty();
    return value;
}

} // namespace kelvora::PropertyList::detail
