/*
 * Feeds property list files of many shapes to LaunchAgentsScanner and checks the records it
 * returns: label, program, domain, order and identity. The fixture prepares three folders, one
 * under the test home and two scratch ones that stand for the system folders, and each call of
 * scanner() builds a new scanner over them. Tests write their files first and scan afterwards. The
 * sort follows the default locale of the whole process, which the fixture sets back after each
 * test.
 */
#include "Core/Maintenance/LaunchAgentsScanner.h"

#include "fixtures/PlistFixtures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;
using kelvora::test::PlistFormat;

namespace {

QByteArray labelled(const QString& label)
{
    return "<dict>" + test::stringEntry(QStringLiteral("Label"), label) + "</dict>";
}

} // namespace

class LaunchAgentsScannerTest : public kelvora::test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The scanner is given the two system folders but not this one. It finds the user's agents
        // through the home folder, so the relative path here has to be the one it looks for.
        m_user = makeDir("Library/LaunchAgents");
        m_agents = test::makeScratchDir(QStringLiteral("LaunchAgents"));
        m_daemons = test::makeScratchDir(QStringLiteral("LaunchDaemons"));
    }
    // The default locale belongs to the process, not to the test. Without this reset, the Swedish
    // order set by one test would carry over into the tests that run after it.
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    static void put(const QString& folder, const QString& name, const QByteArray& body,
                    PlistFormat format = PlistFormat::Xml)
    {
        test::writeBytes(folder + QLatin1Char('/') + name, test::plist(body, format));
    }

    LaunchAgentsScanner scanner() const { return LaunchAgentsScanner(m_agents, m_daemons); }

    QStringList labels() const
    {
        QStringList out;
        for (const LaunchAgent& agent : scanner().scan())
            out.append(agent.label);
        return out;
    }

    QString m_user;
    QString m_agents;
    QString m_daemons;
};

TEST_F(LaunchAgentsScannerTest, ReadsLabelAndProgramFromEveryShape)
{
    const QByteArray program = "<key>Program</key><string>/bin/p</string>";
    const QByteArray arguments =
        "<key>ProgramArguments</key><array><string>/bin/q</string><string>-x</string></array>";
    // Without a label the file name serves, less its last suffix: "service.plist" gives "service"
    // and "a.b.plist" gives "a.b".
    put(m_user, "service.plist", "<dict>" + program + "</dict>");
    put(m_user, "a.b.plist", "<dict/>", PlistFormat::Binary);
    // A label that is not a string counts as missing, so the file name is used. The program comes
    // from the first argument, /bin/q, as there is no Program key.
    put(m_user, "numeric.plist", "<dict><key>Label</key><integer>5</integer>" + arguments + "</dict>");
    // Program wins over ProgramArguments when both are there: /bin/p is expected, not /bin/q.
    put(m_user, "both.plist",
        "<dict><key>Label</key><string>org.example.both</string>" + program + arguments + "</dict>",
        PlistFormat::Binary);
    // A Program of the wrong type is passed over, and the first argument is used in its place.
    put(m_user, "numprog.plist", "<dict><key>Program</key><integer>7</integer>" + arguments + "</dict>");
    put(m_user, "emptyargs.plist", "<dict><key>ProgramArguments</key><array/></dict>");
    // One element that is not a string spoils the whole array: no program is expected, although
    // the first element is a good path.
    put(m_user, "mixedargs.plist",
        "<dict><key>ProgramArguments</key><array><string>/bin/s</string><integer>3</integer></array></dict>");
    put(m_user, "textargs.plist", "<dict><key>ProgramArguments</key><string>/bin/t</string></dict>");
    // An empty label is still a label. It is kept as it stands and not replaced by the file name.
    put(m_user, "emptylabel.plist", labelled(QString()));
    put(m_user, "toplist.plist", "<array><string>Label</string></array>");
    // Content that cannot be read as a property list does not drop the entry. The file is listed
    // under its name without a program, and so are the empty file, the folder and the FIFO below.
    test::writeBytes(m_user + "/garbage.plist", "{ Label = old; Program = /bin/old; }");
    test::writeBytes(m_user + "/empty.plist", QByteArray());
    makeDir("Library/LaunchAgents/folder.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_user + "/fifo.plist").constData(), 0644),
              0); // must not block the scan
    // The suffix must be exactly ".plist" in lower case, at the end of a name that is not hidden.
    // The size check below fails if one of these is listed.
    for (const char* ignored : {".hidden.plist", "UPPER.PLIST", "x.plist.bak", "noextension"})
        put(m_user, QLatin1String(ignored), labelled(QStringLiteral("ignored")));

    const struct {
        const char* file;
        const char* label;
        std::optional<QString> program;
    } expected[] = {
        {"service.plist", "service", "/bin/p"},         {"a.b.plist", "a.b", std::nullopt},
        {"numeric.plist", "numeric", "/bin/q"},         {"both.plist", "org.example.both", "/bin/p"},
        {"numprog.plist", "numprog", "/bin/q"},         {"emptyargs.plist", "emptyargs", std::nullopt},
        {"mixedargs.plist", "mixedargs", std::nullopt}, {"textargs.plist", "textargs", std::nullopt},
        {"emptylabel.plist", "", std::nullopt},         {"toplist.plist", "toplist", std::nullopt},
        {"garbage.plist", "garbage", std::nullopt},     {"empty.plist", "empty", std::nullopt},
        {"folder.plist", "folder", std::nullopt},       {"fifo.plist", "fifo", std::nullopt},
    };
    const auto agents = scanner().scan();
    ASSERT_EQ(agents.size(), std::size(expected));
    for (const auto& e : expected) {
        const QString url = m_user + QLatin1Char('/') + QLatin1String(e.file);
        // Records are looked up by path because the scan returns them in label order, not in the
        // order of the table.
        const auto agent =
            std::find_if(agents.begin(), agents.end(), [&](const LaunchAgent& a) { return a.url == url; });
        ASSERT_NE(agent, agents.end()) << e.file;
        EXPECT_EQ(agent->label, QString::fromUtf8(e.label)) << e.file;
        EXPECT_EQ(agent->program, e.program) << e.file;
        EXPECT_EQ(agent->domain, LaunchAgent::Domain::user);
        EXPECT_TRUE(agent->removable());
    }
}

TEST_F(LaunchAgentsScannerTest, SortsAllFoldersByLabelKeepingScanOrderForEqualLabels)
{
    put(m_user, "b.plist", labelled("beta"));
    put(m_user, "A.plist", labelled("Alpha"));
    put(m_user, "s.plist", labelled("shared"));
    put(m_agents, "a.plist", labelled("alpha"), PlistFormat::Binary);
    put(m_daemons, "s.plist", labelled("shared"));
    put(m_daemons, "c.plist", labelled("Charlie"));

    const auto agents = scanner().scan();
    QStringList order;
    for (const LaunchAgent& agent : agents)
        order.append(agent.label + QLatin1Char('@') + rawValue(agent.domain));
    // Case does not separate labels: "Alpha" and "alpha" tie, as the two "shared" do, and a tie
    // keeps the scan order of user agents, system agents, system daemons. A plain comparison of
    // character codes would put "Charlie" before "alpha".
    EXPECT_EQ(order, (QStringList{"Alpha@User Agents", "alpha@System Agents", "beta@User Agents",
                                  "Charlie@System Daemons", "shared@User Agents", "shared@System Daemons"}));
    for (const LaunchAgent& agent : agents)
        EXPECT_EQ(agent.removable(), agent.domain == LaunchAgent::Domain::user);
}

TEST_F(LaunchAgentsScannerTest, ComparesLabelsTheWayTheCurrentLocaleDoes)
{
    for (const char* label : {"zeta", "äpfel", "apfel2", "Ärger"})
        put(m_agents, QString::fromUtf8(label) + ".plist", labelled(QString::fromUtf8(label)));

    // The locale is set between the scans over the same files, so the new order shows that it is
    // read at scan time. In German ä sorts like a, and "äpfel" comes before the longer "apfel2".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(labels(), (QStringList{"äpfel", "apfel2", "Ärger", "zeta"}));
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); // ä sorts after z
    EXPECT_EQ(labels(), (QStringList{"apfel2", "zeta", "äpfel", "Ärger"}));
}

TEST_F(LaunchAgentsScannerTest, MissingFoldersContributeNothing)
{
    put(m_agents, "one.plist", labelled("one"));
    put(m_daemons, "two.plist", labelled("two"));
    // SetUp() made this folder, so it has to be removed to get the missing case. The other two
    // folders must still be read.
    ASSERT_TRUE(QDir(m_user).removeRecursively());
    EXPECT_EQ(labels(), (QStringList{"one", "two"}));
    EXPECT_TRUE(LaunchAgentsScanner(path("none"), path("none2")).scan().isEmpty());
}

TEST_F(LaunchAgentsScannerTest, EveryScanMakesNewRecords)
{
    put(m_user, "one.plist", labelled("one"));
    put(m_daemons, "two.plist", labelled("two"));
    const auto first = scanner().scan();
    const auto second = scanner().scan();
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].url, second[i].url);
        // The id is made anew for each record, and equality takes it into account. Two scans of an
        // unchanged file therefore give records with the same path that are not equal.
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_NE(first[i], second[i]);
    }
}

TEST(LaunchAgentDomain, RawValuesAreTheBadgeTexts)
{
    const std::pair<LaunchAgent::Domain, const char*> cases[] = {
        {LaunchAgent::Domain::user, "User Agents"},
        {LaunchAgent::Domain::systemAgents, "System Agents"},
        {LaunchAgent::Domain::systemDaemons, "System Daemons"},
    };
    // The loop indexes both lists with one counter, so their lengths must agree first. It also
    // fixes the order of the domains.
    ASSERT_EQ(allLaunchAgentDomains.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto [domain, raw] = cases[i];
        EXPECT_EQ(allLaunchAgentDomains[i], domain);
        EXPECT_EQ(rawValue(domain), QLatin1String(raw));
        EXPECT_EQ(launchAgentDomainFromRawValue(QLatin1String(raw)), domain);
    }
    // Parsing wants the exact badge text: neither another case nor the name of the enumerator is
    // accepted.
    EXPECT_FALSE(launchAgentDomainFromRawValue(u"user agents"));
    EXPECT_FALSE(launchAgentDomainFromRawValue(u"user"));
}
