/*
 * Checks that texts with a %n count read properly in English for one and for several. One test
 * compares fixed sentences; the other has lupdate collect the counted texts from the sources into
 * a scratch file, parses that and asks for each text with 1 and 2. The translation must already be
 * installed in the application, since translate() otherwise returns the source text with just the
 * number filled in.
 */
#include "Platform/Translations.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Context and source text together are the key by which translate() finds a text.
struct CountedText {
    QString context;
    QString source;
};

// Every counted text of a translation source, as lupdate writes it.
QList<CountedText> countedTexts(const QString& tsFile)
{
    QFile file(tsFile);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a list.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << tsFile.toStdString();
    QList<CountedText> texts;
    QXmlStreamReader xml(&file);
    // Both variables carry over from one element to the next: a context's name comes before its
    // messages, and a message's numerus attribute before its source, so each source is paired with
    // the latest of both.
    QString context;
    bool counted = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message")
            counted = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        else if (xml.name() == u"source" && counted)
            texts.append({context, xml.readElementText()});
    }
    // atEnd() is also true after a parse error, so without this check a list cut short would pass
    // for a whole one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

QString translated(const CountedText& text, int n)
{
    // The UTF-8 temporaries live until the end of the full expression, so the pointers stay valid
    // during the call.
    return QCoreApplication::translate(text.context.toUtf8().constData(), text.source.toUtf8().constData(),
                                       nullptr, n);
}

} // namespace

TEST(Translations, CountedTextsTakeTheirEnglishSingularAndPlural)
{
    struct Case {
        const char* context;
        const char* source;
        int n;
        QString expected;
    };
    // In English only 1 takes the singular, so 0 reads "0 items"; 1000 is written without a group
    // separator.
    const Case cases[] = {
        {"kelvora::ScanView", "Clean %n items?", 1, "Clean 1 item?"},
        {"kelvora::ScanView", "Clean %n items?", 2, "Clean 2 items?"},
        {"kelvora::ScanView", "Clean %n items?", 0, "Clean 0 items?"},
        {"kelvora::ScanView", "%n items moved to Trash or removed", 1, "1 item moved to Trash or removed"},
        {"kelvora::ScanView", "%n items moved to Trash or removed", 1000,
         "1000 items moved to Trash or removed"},
        {"kelvora::ScanView", "%n items could not be removed", 1, "1 item could not be removed"},
        {"kelvora::ScanView", "%n items could not be removed", 3, "3 items could not be removed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, c.n), c.expected)
            << c.source << " " << c.n;
}

// Every counted text in the sources (found the way lupdate finds them) has both English forms in the
// translation the program loads: a text added without them would read "1 items".
TEST(Translations, EveryCountedTextInTheSourcesHasBothForms)
{
    const QString scratch = test::makeScratchDir("lupdate");
    const QString found = scratch + "/found.ts";
    QProcess lupdate;
    // The "src" argument below is relative and resolves against this folder.
    lupdate.setWorkingDirectory(QStringLiteral(KELVORA_SOURCE_DIR));
    lupdate.start(QStringLiteral(KELVORA_LUPDATE), {"-silent", "-pluralonly", "-locations", "none", "src",
                                                    "-extensions", "cpp,h", "-ts", found});
    ASSERT_TRUE(lupdate.waitForFinished(60'000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const QList<CountedText> texts = countedTexts(found);
    // With no texts found the loop would check nothing and the test would pass.
    EXPECT_FALSE(texts.isEmpty());
    for (const CountedText& text : texts) {
        const QString one = translated(text, 1);
        const QString two = translated(text, 2);
        // Putting %n back leaves only the wording to compare: "Clean 1 item?" and "Clean 2 items?"
        // become "Clean %n item?" and "Clean %n items?", which differ. With no singular both give
        // "Clean %n items?" and the check fails. The copies are needed because replace() changes
        // its string in place.
        EXPECT_NE(QString(one).replace("1", "%n"), QString(two).replace("2", "%n"))
            << text.context.toStdString() << ": \"" << text.source.toStdString() << "\" has no singular in "
            << "src/Platform/Resources/kelvora_en.ts (scripts/update-translations.sh)";
        // A singular that lost its number, such as "Clean item?", would pass the comparison above
        // but fails here.
        EXPECT_TRUE(one.contains("1") && two.contains("2")) << text.source.toStdString();
    }
}
