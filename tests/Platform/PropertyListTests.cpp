/*
 * Feeds property lists to PropertyList::fromBytes and PropertyList::readFile and checks the
 * QVariant that comes back, or that nothing comes back for malformed, oversized or hostile input.
 * Many documents start as an XML body that the fixtures wrap or turn into binary; byte patches and
 * hand-built object tables supply binary forms that such a conversion would not give. Documents
 * that could overrun a stack go through readOnSmallStack. The last test ties both entry points
 * together by comparing file reads in blocks of many sizes with a whole read.
 */
#include "Platform/PropertyList.h"

#include "fixtures/PlistFixtures.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include <memory>
#include <sys/stat.h>

using namespace kelvora;
using kelvora::test::PlistFormat;

namespace {

// Fourteen scalars, a list and a nested dictionary. The value of big is 2^53 + 1, so a trip
// through a double would return 9007199254740992. The binary form counts dates in seconds from
// 2001-01-01 UTC, which makes epoch 0 and early -1. Adding a key here also changes the count that
// KeepsEveryValueKindApart expects.
const QByteArray kEveryKind = R"(<dict>
  <key>text</key><string>Grüße &amp; 日本</string>
  <key>numericText</key><string>1</string>
  <key>emptyText</key><string></string>
  <key>integer</key><integer>42</integer>
  <key>negative</key><integer>-5</integer>
  <key>big</key><integer>9007199254740993</integer>
  <key>real</key><real>1.5</real>
  <key>wholeReal</key><real>2</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>date</key><date>2024-02-29T12:34:56Z</date>
  <key>epoch</key><date>2001-01-01T00:00:00Z</date>
  <key>early</key><date>1999-12-31T23:59:59Z</date>
  <key>data</key><data>AAEC/w==</data>
  <key>list</key><array><string>a</string><integer>1</integer><array/><dict/></array>
  <key>nested</key><dict><key>inner</key><dict><key>leaf</key><true/></dict></dict>
</dict>)";

// The text has to end in Z: Qt then parses it as UTC, while without the suffix it would be taken
// as local time and toUTC would shift it by the machine's offset.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODate).toUTC();
}

} // namespace

// The parameter is the format, so each TEST_P below runs once on XML and once on binary and holds
// both readers to the same result.
class PropertyListFormats : public ::testing::TestWithParam<PlistFormat> {};

TEST_P(PropertyListFormats, KeepsEveryValueKindApart)
{
    const auto root = PropertyList::fromBytes(test::plist(kEveryKind, GetParam()));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->typeId(), QMetaType::QVariantMap);
    const QVariantMap map = root->toMap();

    // The C++ type of each expected value matters as much as the value, since the loop compares
    // type ids too. The byte array is given its length because it starts with NUL and would
    // otherwise end up empty.
    const std::pair<const char*, QVariant> scalars[] = {
        {"text", QStringLiteral("Grüße & 日本")},
        {"numericText", QStringLiteral("1")},
        {"emptyText", QString()},
        {"integer", qint64(42)},
        {"negative", qint64(-5)},
        {"big", qint64(9007199254740993)}, // not representable as a double
        {"real", 1.5},
        {"wholeReal", 2.0},
        {"yes", true},
        {"no", false},
        {"date", utc("2024-02-29T12:34:56Z")},
        {"epoch", utc("2001-01-01T00:00:00Z")},
        {"early", utc("1999-12-31T23:59:59Z")},
        {"data", QByteArray("\x00\x01\x02\xff", 4)},
    };
    for (const auto& [key, expected] : scalars) {
        const QVariant value = map.value(QLatin1String(key));
        // QVariant compares numbers of different types by value, so an integer 2 would equal the
        // expected 2.0 of wholeReal. Only the type id tells them apart.
        EXPECT_EQ(value.typeId(), expected.typeId()) << key << " is " << value.typeName();
        EXPECT_EQ(value, expected) << key;
    }
    // QDateTime equality compares moments, so a local time for the same instant would have passed
    // the loop above.
    EXPECT_EQ(map.value(QStringLiteral("date")).toDateTime().timeSpec(), Qt::UTC);

    const QVariantList list = map.value(QStringLiteral("list")).toList();
    // This stops the test on a wrong size, because indexing past the end of the list below would
    // be undefined.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].typeId(), QMetaType::QString);
    EXPECT_EQ(list[1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[2].typeId(), QMetaType::QVariantList);
    EXPECT_EQ(list[3].typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(list[2].toList().isEmpty());

    const QVariant leaf = map.value(QStringLiteral("nested"))
                              .toMap()
                              .value(QStringLiteral("inner"))
                              .toMap()
                              .value(QStringLiteral("leaf"));
    EXPECT_EQ(leaf.typeId(), QMetaType::Bool);
    // The 14 scalars plus list and nested make 16, so an extra or invented key would show here.
    EXPECT_EQ(map.size(), 16);
}

TEST_P(PropertyListFormats, TopLevelNeedNotBeADictionary)
{
    const auto list = PropertyList::fromBytes(test::plist("<array><string>x</string></array>", GetParam()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->typeId(), QMetaType::QVariantList);
    const auto text = PropertyList::fromBytes(test::plist("<string>alone</string>", GetParam()));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QVariant(QStringLiteral("alone")));
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, PropertyListFormats,
                         ::testing::Values(PlistFormat::Xml, PlistFormat::Binary), [](const auto& param) {
                             // The returned text becomes part of the test's name, so it must be
                             // unique for each format and hold only letters and digits.
                             return param.param == PlistFormat::Xml ? "Xml" : "Binary";
                         });

TEST(PropertyList, KeyedArchiveReferencesAreNotIntegers)
{
    // The binary form of {ref = 3} with the integer's marker turned into a keyed-archive reference's.
    QByteArray bytes = test::binaryPlist(test::xmlPlist("<dict><key>ref</key><integer>3</integer></dict>"));
    // In the binary form 0x10 marks a one-byte integer and 0x03 is its value. The pair must occur
    // exactly once, or the replacement could also hit an offset or other data. Both patterns are
    // two bytes long, so the offset table stays right.
    ASSERT_EQ(bytes.count("\x10\x03"), 1);
    bytes.replace("\x10\x03", "\x80\x03");
    const auto root = PropertyList::fromBytes(bytes);
    ASSERT_TRUE(root);
    // Read as the XML form writes such a reference.
    const QVariant ref = root->toMap().value(QStringLiteral("ref"));
    ASSERT_EQ(ref.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(ref.toMap(), (QVariantMap{{QStringLiteral("CF$UID"), qint64(3)}}));
}

TEST(PropertyList, AnythingElseIsNothing)
{
    const QByteArray binary = test::plist(kEveryKind, PlistFormat::Binary);
    const QByteArray xml = test::xmlPlist(kEveryKind);
    // Broken variants are cut from documents that are otherwise complete, so the damage alone
    // decides. A binary list ends in a 32-byte trailer: dropping one byte shifts every field in
    // it, and replacing all 32 with 0x7f gives counts and offsets far beyond the data. The garbage
    // entry has an explicit length because its first byte is NUL.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x00\x13\x37 not a plist", 16)},
        {"old text format", "{ Label = \"com.example.agent\"; Program = \"/bin/true\"; }"},
        {"old text format array", "( one, two )"},
        {"JSON", "{\"Label\": \"com.example.agent\"}"},
        {"XML of another kind", "<?xml version=\"1.0\"?><html><body/></html>"},
        {"unclosed XML", xml.left(xml.size() / 2)},
        {"mismatched tags", test::xmlPlist("<dict><key>a</key><string>b</integer></dict>")},
        {"binary header only", "bplist00"},
        {"binary header and noise", "bplist00" + QByteArray(64, '\xff')},
        {"binary without its trailer", binary.chopped(1)},
        {"binary with a broken offset table", binary.left(binary.size() - 32) + QByteArray(32, '\x7f')},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(PropertyList::fromBytes(bytes)) << name;

    // However the binary form is cut short, it never reads past what it was given.
    for (qsizetype length = 0; length < binary.size(); ++length)
        EXPECT_FALSE(PropertyList::fromBytes(binary.left(length))) << "binary cut to " << length;
}

TEST(PropertyList, BinaryTextsHoldingNulAreRefusedWithoutAborting)
{
    // Each list is written with a marker character that is then turned into NUL in the binary form.
    const struct {
        const char* name;
        QByteArray body;
        // The bytes to find in the binary form; the last one becomes NUL. It must occur once
        // there. For the UTF-16 text the marker is 00 E9 00 40, so clearing the final byte turns
        // '@' into the unit 0000. The text of 17 characters covers lengths above 14, which the
        // binary form stores in a separate integer after the marker.
        QByteArray marker;
    } cases[] = {
        {"in a text value", "<dict><key>k</key><string>v@</string></dict>", "v@"},
        {"in a key", "<dict><key>k@</key><string>v</string></dict>", "k@"},
        {"in a UTF-16 text", "<array><string>\xc3\xa9@</string></array>", QByteArray("\x00\xe9\x00\x40", 4)},
        {"in a long text", "<array><string>0123456789abcdef@</string></array>", "f@"},
    };
    for (const auto& c : cases) {
        QByteArray bytes = test::binaryPlist(test::xmlPlist(c.body));
        // The unpatched bytes must read well first; otherwise the refusal below could have a cause
        // other than the NUL.
        ASSERT_TRUE(PropertyList::fromBytes(bytes)) << c.name;
        ASSERT_EQ(bytes.count(c.marker), 1) << c.name;
        QByteArray patched = c.marker;
        // Overwriting one byte in place keeps every length and offset valid: "v@" becomes 'v' and
        // NUL, still declared as two characters.
        patched[patched.size() - 1] = 0;
        bytes.replace(c.marker, patched);
        EXPECT_FALSE(PropertyList::fromBytes(bytes)) << c.name;
    }
}

namespace {

// Fills from the last byte backwards, taking the lowest eight bits each time. bigEndian(18, 8)
// gives seven zero bytes and 0x12. Bits that do not fit into the width are dropped, so the caller
// must choose it large enough.
QByteArray bigEndian(quint64 value, int width)
{
    QByteArray out(width, 0);
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xff);
    return out;
}

// A binary list of `depth` arrays, each holding `references` references to the next; the last one holds
// `true`, or, with `loop`, refers back to the first.
QByteArray nestedBinary(int depth, int references, bool loop = false)
{
    // Objects are numbered in the order they are written, and offsets records where each one
    // starts. nestedBinary(3, 1) puts them at 8, 13 and 18 and the table at 19: the first two take
    // one marker byte and one four-byte reference each, the last only the byte for true.
    QByteArray out = "bplist00";
    QList<quint64> offsets;
    for (int i = 0; i < depth; ++i) {
        offsets.append(out.size());
        if (i == depth - 1 && !loop) {
            out += '\x09';
            continue;
        }
        // The low four bits of the marker hold the element count, so two references give 0xa2. The
        // count must stay below 15, since 0xaf announces a separate integer with the count.
        out += char(0xa0 | references);
        for (int r = 0; r < references; ++r)
            out += bigEndian(i == depth - 1 ? 0 : i + 1, 4);
    }
    const quint64 table = out.size();
    for (quint64 offset : offsets)
        out += bigEndian(offset, 4);
    // The trailer is exactly 32 bytes: six unused here, the widths of an offset and of a
    // reference, the object count, the top object's number and the table's position. Width 4 is
    // needed for the lists of 100000 objects, as two bytes reach only 65535.
    return out + QByteArray(6, 0) + char(4) + char(4) + bigEndian(depth, 8) + bigEndian(0, 8) +
           bigEndian(table, 8);
}

// The value true sits inside the given number of arrays, so nestedXml(2) yields two opening tags,
// the value and two closing tags.
QByteArray nestedXml(int depth)
{
    return test::xmlPlist(QByteArray("<array>").repeated(depth) + "<true/>" +
                          QByteArray("</array>").repeated(depth));
}

// Scans run on pool threads, whose stacks are far smaller than the main thread's on macOS (512 KiB).
std::optional<QVariant> readOnSmallStack(const QByteArray& bytes)
{
    // The thread writes this local through a reference, so it must have finished before the
    // function reads the result or returns. An overflow of the small stack would end the whole
    // test process instead of failing one expectation.
    std::optional<QVariant> result;
    // Handed back through an atomic as well: QThread::wait orders it too, but inside Qt, out of the
    // thread sanitizer's sight.
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = PropertyList::fromBytes(bytes);
        done.store(true, std::memory_order_release);
    }));
    // The size applies when the thread starts, so it has to be set before start.
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();
    EXPECT_TRUE(done.load(std::memory_order_acquire));
    return result;
}

} // namespace

TEST(PropertyList, ShapesThatWouldExhaustTheReaderGiveNothing)
{
    // Depth, loops, sharing and counts are each driven past what a reader may follow. In the
    // dictionary entry 2^63 keys and as many values make 2^64 references, which wraps to 0 in 64
    // bits, so a size check that multiplies first would let it through. Its table lies at 18: 8
    // header bytes, the dictionary marker, the integer marker and 8 bytes of count.
    const std::pair<const char*, QByteArray> hostile[] = {
        {"XML nested 200 deep", nestedXml(200)},
        {"XML nested 100000 deep", nestedXml(100000)},
        {"binary nested 200 deep", nestedBinary(200, 1)},
        {"binary nested 100000 deep", nestedBinary(100000, 1)},
        {"binary loop", nestedBinary(3, 1, true)},
        {"binary long loop", nestedBinary(100000, 1, true)},
        // 300 bytes whose shared containers would expand to 2^40 nodes.
        {"binary shared containers", nestedBinary(40, 2)},
        {"binary dictionary claiming 2^63 entries", "bplist00\xdf\x13" + bigEndian(quint64(1) << 63, 8) +
                                                        "\x08" + QByteArray(6, 0) + "\x01\x01" +
                                                        bigEndian(1, 8) + bigEndian(0, 8) + bigEndian(18, 8)},
        {"XML closing what it did not open", test::xmlPlist("<array></dict><array></array>")},
    };
    for (const auto& [name, bytes] : hostile)
        EXPECT_FALSE(readOnSmallStack(bytes)) << name;

    // These keep the limits from being too strict. Together with the list above they place the
    // depth limit between 120 and 200 levels. Six objects with two references each expand to 31
    // arrays and 32 leaves, 63 nodes in all, which must still be read.
    const std::pair<const char*, QByteArray> fine[] = {
        {"XML nested 120 deep", nestedXml(120)},
        {"binary nested 120 deep", nestedBinary(120, 1)},
        {"binary sharing a few containers", nestedBinary(6, 2)},
        {"XML with comments and CDATA",
         test::xmlPlist("<!-- <array> --><array><string><![CDATA[<dict>]]></string>"
                        "<dict  ></dict><array/></array>")},
    };
    for (const auto& [name, bytes] : fine)
        EXPECT_TRUE(readOnSmallStack(bytes)) << name;
    // Index 3 is the entry with comments and CDATA, so the order of the array above matters. Its
    // first string must hold the text <dict>, not a dictionary.
    const auto cdata = PropertyList::fromBytes(fine[3].second);
    ASSERT_TRUE(cdata);
    EXPECT_EQ(cdata->toList().value(0), QStringLiteral("<dict>"));
}

TEST(PropertyList, SharedValuesAreReadAtEveryPlace)
{
    // Equal values may be stored once in the binary form and referenced from many places. Meeting
    // an object again is no loop unless it lies inside itself, so a guard against loops must not
    // refuse these repeats or leave them empty. Fifty texts and fifty lists give the 100 entries.
    QByteArray body = "<dict>";
    for (int i = 0; i < 50; ++i)
        body += test::stringEntry(QStringLiteral("k%1").arg(i), QStringLiteral("same")) + "<key>n" +
                QByteArray::number(i) + "</key><array><string>same</string><true/></array>";
    const auto root = PropertyList::fromBytes(test::binaryPlist(test::xmlPlist(body + "</dict>")));
    ASSERT_TRUE(root);
    const QVariantMap map = root->toMap();
    EXPECT_EQ(map.size(), 100);
    EXPECT_EQ(map.value(QStringLiteral("k49")), QStringLiteral("same"));
    EXPECT_EQ(map.value(QStringLiteral("n7")).toList().value(1), QVariant(true));
}

class PropertyListFile : public kelvora::test::TempHome {};

TEST_F(PropertyListFile, ReadsFilesOfEitherFormatAndRefusesTheRest)
{
    const QString xml =
        writeFile("a.plist", test::xmlPlist("<dict><key>Label</key><string>x</string></dict>"));
    const QString binary = writeFile("b.plist", test::binaryPlist(test::xmlPlist("<array/>")));
    ASSERT_TRUE(PropertyList::readFile(xml));
    EXPECT_EQ(PropertyList::readFile(xml)->toMap().value(QStringLiteral("Label")), QStringLiteral("x"));
    ASSERT_TRUE(PropertyList::readFile(binary));
    // An empty list is still a value, unlike the empty file below, which holds none.
    EXPECT_EQ(PropertyList::readFile(binary)->typeId(), QMetaType::QVariantList);

    EXPECT_FALSE(PropertyList::readFile(path("missing.plist")));
    EXPECT_FALSE(PropertyList::readFile(makeDir("folder.plist")));
    EXPECT_FALSE(PropertyList::readFile(writeFile("empty.plist", QByteArray())));
    // Special files are never opened for reading: a FIFO would block, a device would never end.
    const QString fifo = path("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(PropertyList::readFile(fifo));
    // What a link leads to decides: one to a device or to nothing is refused, while one to a
    // regular file is followed.
    EXPECT_FALSE(PropertyList::readFile(makeSymlink("zero.plist", QStringLiteral("/dev/zero"))));
    EXPECT_FALSE(PropertyList::readFile(makeSymlink("dangling.plist", path("nothing"))));
    EXPECT_TRUE(PropertyList::readFile(makeSymlink("link.plist", xml)));
    // Refused by its size, without being read.
    EXPECT_FALSE(PropertyList::readFile(makeSparseFile("huge.plist", 65LL * 1024 * 1024)));
}

TEST(PropertyList, XmlIsReadAsXmlNestsIt)
{
    // Nesting hidden inside a single-quoted attribute is no nesting of elements, and '<' there is no XML.
    const QByteArray deepInAttribute = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array note='>" +
                                       QByteArray("<array>").repeated(100000) + "'></array></plist>";
    EXPECT_FALSE(readOnSmallStack(deepInAttribute));

    // A '>' inside a quoted attribute value is legal and does not end the tag. A scan that stopped
    // there would take b'> for text before the array.
    const auto quoted = PropertyList::fromBytes(
        "<?xml version='1.0'?><plist version='1.0' note='a>b'><array><true/></array></plist>");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->toList(), QVariantList{true});
}

TEST(PropertyList, XmlOutOfPlaceGivesNothing)
{
    // Every body here is well-formed XML, so the refusals have to come from the rules of property
    // lists: keys and values alternate, keys appear only in dictionaries, and a number must use up
    // its whole text, so 12a does not pass as 12.
    const std::pair<const char*, QByteArray> cases[] = {
        {"key without a value", "<dict><key>a</key></dict>"},
        {"two keys in a row", "<dict><key>a</key><key>b</key><true/></dict>"},
        {"value without a key", "<dict><true/></dict>"},
        {"key in an array", "<array><key>a</key></array>"},
        {"element of another kind", "<array><blob/></array>"},
        {"text between values", "<array>loose<true/></array>"},
        {"element inside a text", "<array><string>a<true/></string></array>"},
        {"two top-level values", "<true/><false/>"},
        {"integer that is no number", "<array><integer>12a</integer></array>"},
        {"date that is no date", "<array><date>yesterday</date></array>"},
    };
    for (const auto& [name, body] : cases)
        EXPECT_FALSE(PropertyList::fromBytes(test::xmlPlist(body))) << name;
    // Here the second value has a plist element of its own, which makes two root elements.
    EXPECT_FALSE(PropertyList::fromBytes(test::xmlPlist("<true/>") + "<plist><true/></plist>"));

    const auto numbers = PropertyList::fromBytes(test::xmlPlist(
        "<array><integer> 0x1F </integer><integer>18446744073709551615</integer><real>-2.5e3</real></array>"));
    ASSERT_TRUE(numbers);
    // Space around a number is ignored and 0x1F is read as hexadecimal, giving 31.
    // 18446744073709551615 is 2^64 - 1; its 64 bits taken as a signed integer are -1.
    EXPECT_EQ(numbers->toList(), (QVariantList{qint64(31), qint64(-1), -2500.0}));
}

TEST(PropertyList, LargeXmlContainersAreReadWhole)
{
    // Width is tested here, not depth: 200000 siblings lie only a level or two down, so neither
    // the nesting limit nor a cap on entries may cut them off. The map gains one more entry for
    // the list.
    constexpr int kCount = 200000;
    QByteArray body = "<dict>";
    for (int i = 0; i < kCount; ++i)
        body += "<key>k" + QByteArray::number(i) + "</key><integer>" + QByteArray::number(i) + "</integer>";
    body += "<key>list</key><array>" + QByteArray("<string>x</string>").repeated(kCount) + "</array></dict>";
    const auto root = PropertyList::fromBytes(test::xmlPlist(body));
    ASSERT_TRUE(root);
    const QVariantMap map = root->toMap();
    ASSERT_EQ(map.size(), kCount + 1);
    for (int i : {0, 1, 99999, kCount - 1})
        EXPECT_EQ(map.value(QStringLiteral("k%1").arg(i)), QVariant(qint64(i))) << i;
    const QVariantList list = map.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), kCount);
    EXPECT_EQ(list.back(), QStringLiteral("x"));
}

TEST(PropertyList, XmlTextIsReadAsXmlReadsIt)
{
    // The character reference &#x1F600; lies beyond U+FFFF and takes two QChars. Both CR LF and a
    // lone CR become one LF. Inside CDATA &lt; stays as four characters, and comments and
    // processing instructions vanish without splitting the text around them. The byte E9 is é only
    // through the declared ISO 8859-1; alone it would be invalid UTF-8.
    const struct {
        const char* name;
        QByteArray document;
        QString expected;
    } cases[] = {
        {"references", test::xmlPlist("<string>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#xe9;&#x1F600;</string>"),
         QStringLiteral("<>&\"' ABé\U0001F600")},
        {"line ends", test::xmlPlist("<string>a\r\nb\rc\nd</string>"), QStringLiteral("a\nb\nc\nd")},
        {"CDATA and comments", test::xmlPlist("<string>a<!-- x --><![CDATA[&lt;<]]>b<?note x?></string>"),
         QStringLiteral("a&lt;<b")},
        {"byte-order mark", "\xef\xbb\xbf" + test::xmlPlist("<string>x</string>"), QStringLiteral("x")},
        {"ISO 8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>",
         QStringLiteral("café")},
        {"no declaration", "<plist version=\"1.0\"><string>x</string></plist>", QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        const auto value = PropertyList::fromBytes(c.document);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->toString(), c.expected) << c.name;
    }
}

TEST(PropertyList, XmlThatIsNoXmlGivesNothing)
{
    const QByteArray fine = test::xmlPlist("<string>x</string>");
    // ED A0 80 would decode to the surrogate U+D800, and C0 AF is a two-byte spelling of '/';
    // UTF-8 forbids both. An XML declaration counts only as the very first bytes, so a single
    // space before it is enough for refusal.
    const std::pair<const char*, QByteArray> cases[] = {
        {"control character", test::xmlPlist("<string>a\x08</string>")},
        {"invalid UTF-8", test::xmlPlist("<string>a\xff</string>")},
        {"UTF-8 cut short", test::xmlPlist("<string>a\xc3</string>")},
        {"encoded surrogate", test::xmlPlist("<string>\xed\xa0\x80</string>")},
        {"overlong form", test::xmlPlist("<string>\xc0\xaf</string>")},
        {"reference to nothing predefined", test::xmlPlist("<string>&bogus;</string>")},
        {"reference to NUL", test::xmlPlist("<string>&#0;</string>")},
        {"declaration not at the start", " " + fine},
        {"declaration without a version", "<?xml encoding=\"UTF-8\"?><plist><true/></plist>"},
        {"misspelt declaration", "<?xml versionZ=\"1.0\"?><plist><true/></plist>"},
        {"declaration of an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><plist><true/></plist>"},
        {"second declaration", fine + "<?xml version=\"1.0\"?>"},
        {"declaration inside a text", test::xmlPlist("<string>a<?xml version=\"1.0\"?></string>")},
        {"neither declaration nor plist element", "<dict/>"},
        {"document type after the value", fine + "<!DOCTYPE plist>"},
    };
    // Several cases are this document with something added before or after it, so it has to be
    // readable by itself for their refusal to mean anything.
    ASSERT_TRUE(PropertyList::fromBytes(fine));
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(PropertyList::fromBytes(bytes)) << name;
}

TEST(PropertyList, BinaryTextsAreReadAsWritten)
{
    // A lone surrogate (the marker "é@" turned into one) is no character and becomes U+FFFD.
    QByteArray bytes = test::binaryPlist(test::xmlPlist("<array><string>\xc3\xa9@</string></array>"));
    ASSERT_EQ(bytes.count(QByteArray("\x00\xe9", 2)), 1);
    // D83D is a high surrogate and needs a unit from DC00 to DFFF after it, but 0040 follows. Only
    // the lone unit is replaced, so '@' must survive.
    bytes.replace(QByteArray("\x00\xe9", 2), "\xd8\x3d");
    const auto root = PropertyList::fromBytes(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toList().value(0).toString(), QStringLiteral("\uFFFD@"));
}

// Each document, read from a file a few bytes at a time, gives exactly what it gives read whole: pieces
// of markup that straddle blocks are read again once their end has arrived.
TEST_F(PropertyListFile, ReadingABlockAtATimeGivesWhatReadingWholeGives)
{
    QByteArray many = "<dict>";
    for (int i = 0; i < 300; ++i)
        many += "<key>k" + QByteArray::number(i % 7) + QByteArray::number(i) + "</key><array><string>v &amp; " +
                QByteArray::number(i) + "</string><data>AAEC</data><integer>" + QByteArray::number(i) +
                "</integer></array>";
    many += "</dict>";
    const QByteArray longText = QByteArray("<string>") + QByteArray(100000, 'x') + "</string>";
    // Both accepted and refused documents are needed. The late invalid byte comes after 300 good
    // entries, so values already read from earlier blocks must be given up. The long text spans
    // many blocks at every size up to 4096. In the document type, the ']' inside a comment must
    // not end the bracketed part.
    const std::pair<const char*, QByteArray> documents[] = {
        {"every kind", test::xmlPlist(kEveryKind)},
        {"many entries", test::xmlPlist(many)},
        {"a long text", test::xmlPlist(longText)},
        {"markup of every kind",
         "\xef\xbb\xbf<?xml version='1.0' encoding='UTF-8' standalone='no'?>\r\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\" [ <!-- ] --> ]>"
         "<?app note?><!-- <dict> --><plist version=\"1.0\" note='a>b'><array>"
         "<string>a<![CDATA[<b>]]>c<!--x-->&#xe9;</string><dict  ></dict><array/><string/></array></plist>"},
        {"ISO 8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>"},
        {"unclosed", test::xmlPlist(kEveryKind).chopped(20)},
        {"invalid UTF-8 late", test::xmlPlist(many + "<!-- \xff -->")},
        {"mismatched", test::xmlPlist("<array><string>a</integer></array>")},
        {"two values", test::xmlPlist("<true/>") + "<plist><true/></plist>"},
        {"nothing but space", "   \n"},
    };
    for (const auto& [name, bytes] : documents) {
        const QString file = writeFile("block.plist", bytes);
        const auto whole = PropertyList::fromBytes(bytes);
        // A block of one byte splits every tag, reference and multi-byte character, while 1 << 20
        // is larger than each document and so takes it in one piece.
        for (qsizetype block : {1, 2, 3, 7, 64, 4096, 1 << 20}) {
            const auto read = PropertyList::readFile(file, block);
            // Agreement includes refusal: a document that gives nothing when read whole must give
            // nothing at every block size, and only accepted ones have values to compare.
            ASSERT_EQ(bool(read), bool(whole)) << name << ", blocks of " << block;
            if (whole) {
                EXPECT_EQ(*read, *whole) << name << ", blocks of " << block;
            }
        }
    }
    // The loop would also pass if both ways refused a document, so the two most unusual accepted
    // ones, at indexes 3 and 4, are checked by themselves.
    EXPECT_TRUE(PropertyList::fromBytes(documents[3].second));
    EXPECT_EQ(PropertyList::fromBytes(documents[4].second)->toString(), QStringLiteral("café"));
}
