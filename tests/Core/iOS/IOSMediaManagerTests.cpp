/*
 * Drives the media manager's listing, deleting and exporting against a fake afcclient executable
 * that serves an in-memory style device tree and records what it was asked. A test fills that
 * tree, calls a manager built to search the fake's folder, then checks three things: the result or
 * exception, what still exists on the fake device, and the exact command lines of each run.
 * Listing and deletion results are read back from the tool's text output, so several tests feed
 * odd output or odd names through the same calls. The last test runs the fake directly and pins
 * how it splits command lines, because the quoting tests depend on that.
 */
#include "Core/iOS/IOSMediaManager.h"

#include "Core/Scanning/ScanModel.h"
#include "fixtures/FakeAfcClient.h"
#include "fixtures/FakeTools.h"
#include "Platform/ChildProcess.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace kelvora;
using namespace kelvora::test;
using namespace std::chrono_literals;

namespace {

// The listing test expects this string unchanged as the argument after "-u" in each run it
// records.
const QString kUdid = QStringLiteral("00008110-001A2B3C4D5E801E");

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// the file exists only when the expected content is not empty, as it is for the callers here.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Order and duplicates are kept, so comparing the result with a list also pins the order of the
// folders and shows a name that was listed twice.
QStringList folderNames(const QList<IOSMediaFolder>& folders)
{
    QStringList names;
    for (const IOSMediaFolder& folder : folders)
        names.append(folder.name);
    return names;
}

QStringList fileNames(const IOSMediaFolder& folder)
{
    QStringList names;
    for (const IOSMediaFile& file : folder.files)
        names.append(file.name);
    return names;
}

// Each test gets its own tool folder and fake device on top of the temporary home. Tests that need
// a second tool, or none, create further FakeTools folders and build their own manager from them.
class IOSMediaManagerTest : public TempHome {
protected:
    // The three limits apply to the listing, removing and copying runs in that order. The defaults
    // are minutes long so that ordinary tests do not run into them; the time limit test passes its
    // own. The search list holds just the fixture's folder, so a real afcclient installed on the
    // machine is not picked up.
    IOSMediaManager manager(std::chrono::milliseconds list = 2min, std::chrono::milliseconds remove = 5min,
                            std::chrono::milliseconds copy = 30min) const
    {
        return IOSMediaManager({m_tools.folder()}, list, remove, copy);
    }
    QStringList destinationEntries(const QString& folder) const
    {
        // Hidden and system entries are included so that a leftover temporary file with a leading
        // dot, or a dangling link, would also show up when a test expects an empty folder. The
        // explicit sort then gives an order by character code, where "IMG_0001 2.HEIC" precedes
        // "IMG_0001.HEIC" because a blank sorts before a dot.
        QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        entries.sort();
        return entries;
    }

    // Must stay declared before m_afc, which is constructed from it; members are initialised in
    // declaration order.
    FakeTools m_tools{QStringLiteral("afc")};
    FakeAfcClient m_afc{m_tools};
};

} // namespace

TEST(IOSMediaFile, VideoByExtensionAndValueIdentity)
{
    // The last extension decides, in either case: "IMG.JPG.mov" is a video and "x.mov.jpg" is not.
    // A leading dot does not start an extension, so ".mov" is no video, and neither is the bare
    // word "mov".
    const std::pair<const char*, bool> cases[] = {
        {"IMG_0001.MOV", true}, {"clip.m4v", true},   {"a.Mp4", true}, {"IMG_0001.heic", false},
        {"song.mp3", false},    {"README", false},    {".mov", false}, {"x.mov.jpg", false},
        {"IMG.JPG.mov", true},  {"trailing.", false}, {"mov", false},
    };
    for (const auto& [name, video] : cases)
        EXPECT_EQ((IOSMediaFile{QStringLiteral("/DCIM/100APPLE/") + QLatin1String(name), QLatin1String(name)}
                       .isVideo()),
                  video)
            << name;

    // The two files share a name but lie in different folders, as happens on a device, so the path
    // has to serve as the identity. Equality still looks at the name too: the last check differs
    // from a in the name alone.
    const IOSMediaFile a{QStringLiteral("/DCIM/100APPLE/A.JPG"), QStringLiteral("A.JPG")};
    const IOSMediaFile b{QStringLiteral("/DCIM/101APPLE/A.JPG"), QStringLiteral("A.JPG")};
    EXPECT_EQ(a.id(), a.path);
    EXPECT_EQ(a, (IOSMediaFile{a.path, a.name}));
    EXPECT_EQ(qHash(a), qHash(IOSMediaFile{a.path, a.name}));
    EXPECT_NE(a, b);
    EXPECT_NE(a, (IOSMediaFile{a.path, QStringLiteral("B.JPG")}));
}

TEST(IOSMediaManagerError, Descriptions)
{
    EXPECT_EQ(IOSMediaManager::MediaError::toolMissing().description(),
              QStringLiteral("afcclient not found \u2014 install libimobiledevice"));
    EXPECT_EQ(IOSMediaManager::MediaError::afcFailed(QStringLiteral("Export failed for x")).description(),
              QStringLiteral("Export failed for x"));
    // The tool lookup test relies on this equality when it compares a caught error with a newly
    // made toolMissing().
    EXPECT_EQ(IOSMediaManager::MediaError::toolMissing(), IOSMediaManager::MediaError::toolMissing());
}

TEST_F(IOSMediaManagerTest, ListsFoldersWithEntriesInListingOrder)
{
    // The entries cover what the listing keeps and drops. "Sub" loses its folder mark and counts
    // as an entry like a file, the empty 101APPLE is left out of the result, and the ".plist" test
    // is case-sensitive: EXTRA.PLIST is listed while folder.plist is not.
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.HEIC");
    m_afc.addFile("/DCIM/100APPLE/IMG_0002.MOV");
    m_afc.addFile("/DCIM/100APPLE/.hidden");
    m_afc.addFolder("/DCIM/100APPLE/Sub");
    m_afc.addFolder("/DCIM/101APPLE");
    m_afc.addFile("/DCIM/102APPLE/IMG_0100.JPG");
    m_afc.addFile("/DCIM/info.plist");
    m_afc.addFile("/DCIM/EXTRA.PLIST/A.JPG");
    m_afc.addFile("/DCIM/folder.plist/B.JPG");

    // The same tree is read without and with a prompt printed before the output; both rounds must
    // give the same folders, so prompt text must not end up in a name.
    for (const QByteArray& prompt : {QByteArray(), QByteArray("afc:/ > ")}) {
        m_afc.setPrompt(prompt);
        const QList<IOSMediaFolder> folders = manager().listMedia(kUdid);
        ASSERT_EQ(folderNames(folders), QStringList({"100APPLE", "102APPLE", "EXTRA.PLIST"}))
            << prompt.constData();
        EXPECT_EQ(folders[0].path, QStringLiteral("/DCIM/100APPLE"));
        EXPECT_EQ(folders[0].id(), folders[0].path);
        EXPECT_EQ(fileNames(folders[0]), QStringList({".hidden", "IMG_0001.HEIC", "IMG_0002.MOV", "Sub"}));
        EXPECT_EQ(folders[0].files[1], (IOSMediaFile{QStringLiteral("/DCIM/100APPLE/IMG_0001.HEIC"),
                                                     QStringLiteral("IMG_0001.HEIC")}));
        EXPECT_EQ(folders[2].files, QList<IOSMediaFile>({{QStringLiteral("/DCIM/EXTRA.PLIST/A.JPG"),
                                                          QStringLiteral("A.JPG")}}));
    }

    // One run for /DCIM and one per folder (the two ".plist" entries excepted), each "-u" and the
    // identifier, each a script of one quoted listing and "quit".
    const QList<FakeInvocation> runs = m_afc.runs();
    // Two rounds of five runs each: /DCIM plus four folders. 101APPLE is among them, since it
    // takes a listing to find out that it is empty.
    ASSERT_EQ(runs.size(), 10);
    const QByteArray expected[] = {"ls \"/DCIM\"\nquit\n", "ls \"/DCIM/100APPLE\"\nquit\n",
                                   "ls \"/DCIM/101APPLE\"\nquit\n", "ls \"/DCIM/102APPLE\"\nquit\n",
                                   "ls \"/DCIM/EXTRA.PLIST\"\nquit\n"};
    for (qsizetype i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].arguments, QStringList({QStringLiteral("-u"), kUdid}));
        // Joining the recorded lines and adding the last line feed rebuilds the script as it was
        // sent. The index wraps after five, so run 7 is compared with entry 2, the listing of
        // 101APPLE in the second round.
        EXPECT_EQ(QByteArray(m_afc.commandLinesPerRun()[i].join('\n') + "\n"), expected[i % 5]);
    }
}

TEST_F(IOSMediaManagerTest, EmptyOrUnreachableCameraRollIsAnEmptyList)
{
    EXPECT_TRUE(manager().listMedia(kUdid).isEmpty()); // no /DCIM at all: an error line
    // The steps build on each other: first no /DCIM, then an empty one, then one with a photo that
    // is out of reach because the fake answers to a different identifier. The last call uses that
    // identifier and finds the photo, which shows that the empty result before it came from the
    // mismatch.
    m_afc.addFolder("/DCIM");
    EXPECT_TRUE(manager().listMedia(kUdid).isEmpty());
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    // The identifier is one argument, spaces and all; a tool that reaches no device lists nothing.
    m_afc.setConnectedDevice(" another device ");
    EXPECT_TRUE(manager().listMedia(kUdid).isEmpty());
    EXPECT_EQ(folderNames(manager().listMedia(QStringLiteral(" another device "))),
              QStringList({"100APPLE"}));
}

// Every listing of the canned tool prints the same text, so each entry that is not a ".plist" becomes a
// folder holding all the entries.
TEST_F(IOSMediaManagerTest, ReadsNamesFromTheToolsOutput)
{
    // Each pair is raw output and the names expected from it. Blanks are trimmed before a prompt
    // is cut, so "> " leaves the name ">", and of several prompts the last one counts: "a > b > c"
    // gives "c". One folder mark is removed, turning "dir//" into "dir/". Lines such as "some:
    // thing" are dropped while "10:30" stays. Bytes that are not valid UTF-8 void the whole
    // output, including the valid line before them.
    const std::pair<QByteArray, QStringList> cases[] = {
        {" \t \n\n  \t\n", {}},
        {"afc:/ > 100APPLE/\n101APPLE/\n", {"100APPLE", "101APPLE"}},
        {"a > b > c\n", {"c"}},
        {"> \n", {">"}},
        {"x >   \n", {"x >"}},
        {"dir//\n", {"dir/"}},
        // A folder mark never turns the current or parent folder, or nothing, into a name.
        {"./\n../\n/\n afc:/ > ../\n.../\n", {"..."}},
        {"Error\nError: Failed to list '/DCIM': Not found (8)\n.\n..\nsome: thing\n10:30\n", {"10:30"}},
        {"  padded\t\n\xc2\xa0nbsp\xe2\x80\x83\n", {"padded", "nbsp"}},
        {"twice\ntwice\n", {"twice", "twice"}},
        {"x.plist\nA\n", {"x.plist", "A"}},
        {"valid\n\xff\xfe\n", {}},
        {"no line feed at the end", {"no line feed at the end"}},
    };
    int index = 0;
    for (const auto& [output, names] : cases) {
        // A separate folder per case keeps the canned tools apart, and the running number gives
        // each a distinct name.
        FakeTools canned(QStringLiteral("canned%1").arg(++index));
        canned.addTool(QStringLiteral("afcclient"), FakeAnswer{output, {}});
        const QList<IOSMediaFolder> folders = IOSMediaManager({canned.folder()}).listMedia(kUdid);
        QStringList expectedFolders;
        // The expected folders follow from the names: "x.plist" and "A" give the single folder
        // "A", which still holds both entries, because the ".plist" exclusion applies to folders
        // and not to the files inside them. "twice" given two times yields two folders of two
        // entries.
        for (const QString& name : names)
            if (!name.endsWith(QLatin1String(".plist")))
                expectedFolders.append(name);
        EXPECT_EQ(folderNames(folders), expectedFolders) << output.constData();
        for (const IOSMediaFolder& folder : folders) {
            EXPECT_EQ(folder.path, QStringLiteral("/DCIM/") + folder.name);
            EXPECT_EQ(fileNames(folder), names) << output.constData();
            for (const IOSMediaFile& file : folder.files)
                EXPECT_EQ(file.path, folder.path + QLatin1Char('/') + file.name);
        }
    }
}

TEST_F(IOSMediaManagerTest, CancellationComesBeforeEachFolder)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    std::stop_source stop;
    // The stop is requested before the call, yet /DCIM is still listed, because the token is
    // looked at before each folder and not before the first run.
    stop.request_stop();
    EXPECT_THROW(manager().listMedia(kUdid, stop.get_token()), Cancelled);
    EXPECT_EQ(m_afc.runs().size(), 1); // only "/DCIM" was listed

    // With no folders under /DCIM the token is never looked at, so the same stopped token gives an
    // empty list instead of an exception.
    FakeTools empty(QStringLiteral("empty"));
    FakeAfcClient emptyDevice(empty);
    emptyDevice.addFolder("/DCIM");
    EXPECT_TRUE(IOSMediaManager({empty.folder()}).listMedia(kUdid, stop.get_token()).isEmpty());
}

TEST_F(IOSMediaManagerTest, ToolLookupUsesOnlyTheGivenFoldersInOrder)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    FakeTools first(QStringLiteral("first"));
    first.writeExecutable(QStringLiteral("afcclient"), "#!/bin/sh\nexit 1\n");
    // Owner read permission alone leaves the file present but not executable. The lookup has to
    // pass over it and go on to the next folder, where the working tool is.
    QFile::setPermissions(first.toolPath(QStringLiteral("afcclient")), QFileDevice::ReadOwner);
    FakeTools none(QStringLiteral("none"));
    // A tool on the search path is never used.
    qputenv("PATH", (m_tools.folder() + QLatin1Char(':') + qEnvironmentVariable("PATH")).toLocal8Bit());

    const auto folders = IOSMediaManager({first.folder(), m_tools.folder()}).listMedia(kUdid);
    EXPECT_EQ(folderNames(folders), QStringList({"100APPLE"}));

    const IOSMediaManager missing({none.folder(), first.folder()});
    // The last operation is wrong in several ways at once: a line feed in the path, ".." as the
    // name and a destination that was not created. It must still report the missing tool, so the
    // lookup comes before the checks of the arguments.
    const std::function<void()> operations[] = {
        [&] { missing.listMedia(kUdid); },
        [&] { missing.deleteFiles({QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG")}, kUdid); },
        [&] {
            missing.exportFile(
                {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")}, kUdid,
                makeDir("out"));
        },
        [&] {
            missing.exportFile({QStringLiteral("/DCIM/100APPLE/a\nb"), QStringLiteral("..")}, kUdid,
                               path("none"));
        },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const IOSMediaManager::MediaError& error) {
            EXPECT_EQ(error, IOSMediaManager::MediaError::toolMissing());
        }
    }
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/IMG_0001.JPG"));
    // Both runs belong to the successful listing above, one for /DCIM and one for 100APPLE. The
    // four operations without a tool added none.
    EXPECT_EQ(m_afc.runs().size(), 2);
}

TEST_F(IOSMediaManagerTest, DeletesAndReportsWhatIsStillPresent)
{
    // An empty list returns before any tool is started. The check on the run count has to stand
    // here, before later calls add runs.
    EXPECT_TRUE(manager().deleteFiles({}, kUdid).isEmpty());
    EXPECT_TRUE(m_afc.runs().isEmpty());

    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    m_afc.addFile("/DCIM/100APPLE/IMG_0002.JPG");
    m_afc.addFile("/DCIM/101APPLE/IMG_0100.MOV");
    m_afc.addFile("/DCIM/101APPLE/keep.JPG");
    m_afc.protect("/DCIM/100APPLE/IMG_0002.JPG");

    const QStringList paths = {"/DCIM/100APPLE/IMG_0001.JPG", "/DCIM/101APPLE/IMG_0100.MOV",
                               "/DCIM/100APPLE/IMG_0002.JPG"};
    // The result comes from looking again after the removals, not from the tool's answer to them:
    // the paths whose names still appear in their parent folder's listing are returned, here the
    // protected one.
    EXPECT_EQ(manager().deleteFiles(paths, kUdid), QStringList({"/DCIM/100APPLE/IMG_0002.JPG"}));
    EXPECT_FALSE(m_afc.exists("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_FALSE(m_afc.exists("/DCIM/101APPLE/IMG_0100.MOV"));
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/IMG_0002.JPG"));
    EXPECT_TRUE(m_afc.exists("/DCIM/101APPLE/keep.JPG"));

    const QList<QList<QByteArray>> runs = m_afc.commandLinesPerRun();
    // One run removes all three paths, then one run per distinct parent folder verifies them.
    // Three files in two folders therefore make three runs and not four.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0],
              QList<QByteArray>({"rm \"/DCIM/100APPLE/IMG_0001.JPG\"", "rm \"/DCIM/101APPLE/IMG_0100.MOV\"",
                                 "rm \"/DCIM/100APPLE/IMG_0002.JPG\"", "quit"}));
    // The two listings are sorted before the comparison so that the test does not fix the order in
    // which the parent folders are verified.
    QList<QByteArray> listings = {runs[1][0], runs[2][0]};
    std::sort(listings.begin(), listings.end());
    EXPECT_EQ(listings, QList<QByteArray>({"ls \"/DCIM/100APPLE\"", "ls \"/DCIM/101APPLE\""}));

    // Already gone is not "still present".
    EXPECT_TRUE(manager().deleteFiles({QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG")}, kUdid).isEmpty());
}

// A verification that could not look (the device went away) must not report the files as deleted.
TEST_F(IOSMediaManagerTest, UnverifiableDeletesCountAsStillPresent)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    m_afc.setConnectedDevice("another-device");
    const QStringList paths = {"/DCIM/100APPLE/IMG_0001.JPG"};
    EXPECT_EQ(manager().deleteFiles(paths, kUdid), paths);
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/IMG_0001.JPG"));

    // A listing that reports an error proves nothing either, also when a prompt stands before the error.
    m_afc.setConnectedDevice(kUdid.toUtf8());
    for (const QByteArray& prompt : {QByteArray(), QByteArray("afc:/ > ")}) {
        m_afc.setPrompt(prompt);
        // Neither the folder nor the file exists, but the listing of the parent fails, so absence
        // is not proven and the path is returned. The prompt round makes sure that an error line
        // is still recognised when it does not begin its line.
        EXPECT_EQ(manager().deleteFiles({QStringLiteral("/DCIM/999MISSING/IMG_0002.JPG")}, kUdid),
                  QStringList({"/DCIM/999MISSING/IMG_0002.JPG"}))
            << prompt.constData();
    }
}

// A refused deletion is never reported done, also when the verifying listing holds a name that is not
// valid UTF-8.
TEST_F(IOSMediaManagerTest, ARefusedDeleteBesideAnUndecodableNameStaysPresent)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    // Reading output with these bytes yields no names at all, as the listing test shows. If
    // deletion took that for an empty folder, the protected photo would be reported as gone.
    m_afc.addFile("/DCIM/100APPLE/bad\xff\xfe.JPG");
    m_afc.protect("/DCIM/100APPLE/IMG_0001.JPG");
    const QStringList paths = {"/DCIM/100APPLE/IMG_0001.JPG"};
    EXPECT_EQ(manager().deleteFiles(paths, kUdid), paths);
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/IMG_0001.JPG"));
}

// Names from the device are outside input: each path is one argument of its command, whatever it holds.
TEST_F(IOSMediaManagerTest, AwkwardNamesStayOneArgument)
{
    // Quotation marks, backslashes, blanks and shell characters would each end, split or change an
    // argument if they were not escaped. A backslash at the very end is the tightest case, since
    // unescaped it would swallow the closing quotation mark.
    const QByteArray names[] = {
        "IMG 0001.JPG",
        "  lead and trail  ",
        "it's \"quoted\".JPG",
        "back\\slash\\",
        "\\ \\\" x\\'",
        "a\" \"b",
        "semi;colon $(x) `y`",
        "'",
        "\"",
        "-rf",
        "end with space ",
        "trailing backslash \\",
    };
    m_afc.addFile("/keep.JPG", "root file");
    m_afc.addFile("/DCIM/100APPLE/keep.JPG", "sibling");
    // Bystanders for a split argument: if the mark inside the name a" "b ended the argument early,
    // the command would name /DCIM/100APPLE/a and remove it.
    m_afc.addFile("/DCIM/100APPLE/a", "a");
    m_afc.addFile("/DCIM/100APPLE/b", "b");
    for (const QByteArray& name : names)
        m_afc.addFile("/DCIM/100APPLE/" + name, "content of " + name);

    // Listed once before the loop, since each round deletes its file from the device. The later
    // checks use this earlier picture.
    const QList<IOSMediaFolder> folders = manager().listMedia(kUdid);
    ASSERT_EQ(folders.size(), 1);
    const QString out = makeDir("Downloads");
    for (const QByteArray& name : names) {
        const QString qname = QString::fromUtf8(name);
        // The file is built from the full name and not taken from the listing, which has lost the
        // outer blanks. Only so can export and deletion be tried on a path such as "  lead and
        // trail  ".
        const IOSMediaFile file{QStringLiteral("/DCIM/100APPLE/") + qname, qname};
        const QString trimmed = qname.trimmed(); // what the listing shows: the reading trims blanks
        EXPECT_TRUE(fileNames(folders[0]).contains(trimmed)) << name.constData();

        manager().exportFile(file, kUdid, out);
        EXPECT_EQ(readFile(out + QLatin1Char('/') + qname), "content of " + name) << name.constData();
        EXPECT_TRUE(manager().deleteFiles({file.path}, kUdid).isEmpty()) << name.constData();
        EXPECT_FALSE(m_afc.exists("/DCIM/100APPLE/" + name)) << name.constData();
    }
    for (const QByteArray survivor :
         {"/keep.JPG", "/DCIM/100APPLE/keep.JPG", "/DCIM/100APPLE/a", "/DCIM/100APPLE/b"})
        EXPECT_TRUE(m_afc.exists(survivor)) << survivor.constData();
    // The fake never had to read a line ending in white space, nor one it could not split.
    for (const QByteArray& line : m_afc.commandLines()) {
        // White space at the end of a line would add an empty argument, which the fake takes as
        // the root folder. The closing quotation mark keeps a name's own trailing blank away from
        // the line end.
        EXPECT_FALSE(line.endsWith(' ') || line.endsWith('\t')) << line.constData();
    }
}

TEST_F(IOSMediaManagerTest, PathsThatCannotBeWrittenSafelyAreNeverSent)
{
    m_afc.addFile("/keep.JPG", "root file");
    m_afc.addFile("/DCIM/100APPLE/keep.JPG", "sibling");
    // A name crafted to look like a second command once its line feed splits the listing.
    m_afc.addFile("/DCIM/100APPLE/evil\nrm keep.JPG");
    m_afc.addFile("/DCIM/100APPLE/\xc3\x89t\xc3\xa9.JPG");
    m_afc.addFile("/DCIM/100APPLE/tab\there.JPG");
    m_afc.addFile("/DCIM/\xc3\x89t\xc3\xa9/IMG.JPG");

    const QList<IOSMediaFolder> folders = manager().listMedia(kUdid);
    ASSERT_EQ(folderNames(folders), QStringList({"100APPLE"})); // the non-ASCII folder cannot be listed
    // One file shows up as two names because the listing is split at line feeds. The inner tab
    // survives, as trimming affects just the ends, and a non-ASCII name can be listed even though
    // it cannot be sent back in a command.
    EXPECT_EQ(fileNames(folders[0]), QStringList({"evil", "rm keep.JPG", "keep.JPG", "tab\there.JPG",
                                                  QString::fromUtf8("\xc3\x89t\xc3\xa9.JPG")}));

    // The length of 20 is needed for the fifth entry: 15 characters of folder path, "nul", the
    // zero byte and "x". Without it the string would end at the zero byte and be an ordinary path.
    const QStringList unsafe = {
        QStringLiteral("/DCIM/100APPLE/evil\nrm keep.JPG"),
        QStringLiteral("/DCIM/100APPLE/evil\rrm keep.JPG"),
        QStringLiteral("/DCIM/100APPLE/tab\there.JPG"),
        QString::fromUtf8("/DCIM/100APPLE/\xc3\x89t\xc3\xa9.JPG"),
        QString::fromUtf8("/DCIM/100APPLE/nul\0x", 20),
        QStringLiteral(""),
    };
    // Written as one argument, a listed piece of the crafted name removes nothing else; the crafted file
    // is still there, so both pieces are still listed. The empty path has a parent of its own.
    const QStringList listed = {QStringLiteral("/DCIM/100APPLE/rm keep.JPG"),
                                QStringLiteral("/DCIM/100APPLE/evil")};
    // A path that is never sent counts as still present, even if no such file exists, as with the
    // carriage return. The result is grouped by parent folder: the first five refused paths and
    // the two listed pieces share 100APPLE and keep their input order, and the empty path follows.
    EXPECT_EQ(manager().deleteFiles(unsafe + listed, kUdid), unsafe.mid(0, 5) + listed + unsafe.mid(5));
    const QString out = makeDir("out");
    for (const QString& path : unsafe) {
        EXPECT_THROW(manager().exportFile({path, QStringLiteral("x.JPG")}, kUdid, out),
                     IOSMediaManager::MediaError);
    }
    EXPECT_TRUE(destinationEntries(out).isEmpty());

    for (const QByteArray survivor :
         {"/keep.JPG", "/DCIM/100APPLE/keep.JPG", "/DCIM/100APPLE/evil\nrm keep.JPG",
          "/DCIM/100APPLE/\xc3\x89t\xc3\xa9.JPG", "/DCIM/100APPLE/tab\there.JPG"})
        EXPECT_TRUE(m_afc.exists(survivor)) << survivor.constData();
    for (const QByteArray& line : m_afc.commandLines()) {
        EXPECT_FALSE(line.contains("\xc3") || line.contains('\t') || line.contains('\r') ||
                     line.contains('\0'))
            << line.constData();
        // This is the line that would appear if the crafted name were written out unescaped and
        // its second half became a command.
        EXPECT_NE(line, "rm keep.JPG");
    }
}

TEST_F(IOSMediaManagerTest, ExportsIntoTheDestinationUnderAFreeName)
{
    const QByteArray big(200 * 1024, 'p');
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.HEIC", big);
    m_afc.addFile("/DCIM/100APPLE/README", "plain");
    // Accents, quotation marks and a backslash in the destination do no harm because the folder is
    // the tool's working directory and never part of a command line.
    const QString out = makeDir(QString::fromUtf8("Down loads/\xc3\x89t\xc3\xa9 \"x\" 'y' \\z"));
    writeFile(QString::fromUtf8("Down loads/\xc3\x89t\xc3\xa9 \"x\" 'y' \\z/IMG_0001.HEIC"), "mine");
    const IOSMediaFile heic{QStringLiteral("/DCIM/100APPLE/IMG_0001.HEIC"), QStringLiteral("IMG_0001.HEIC")};

    // IMG_0001.HEIC is already taken by a local file, so two exports of the same photo become
    // "IMG_0001 2.HEIC" and "IMG_0001 3.HEIC". The number goes before the extension, or at the end
    // when there is none, as with "README 2".
    manager().exportFile(heic, kUdid, out);
    manager().exportFile(heic, kUdid, out);
    const IOSMediaFile readme{QStringLiteral("/DCIM/100APPLE/README"), QStringLiteral("README")};
    manager().exportFile(readme, kUdid, out);
    manager().exportFile(readme, kUdid, out);
    // The local name never reaches the tool, so it may hold what a device path may not.
    manager().exportFile({heic.path, QString::fromUtf8("Photo\n\xc3\x89t\xc3\xa9.heic")}, kUdid, out);

    EXPECT_EQ(destinationEntries(out),
              QStringList({"IMG_0001 2.HEIC", "IMG_0001 3.HEIC", "IMG_0001.HEIC",
                           QString::fromUtf8("Photo\n\xc3\x89t\xc3\xa9.heic"), "README", "README 2"}));
    EXPECT_EQ(readFile(out + QStringLiteral("/IMG_0001.HEIC")), "mine");
    EXPECT_EQ(readFile(out + QStringLiteral("/IMG_0001 2.HEIC")), big);
    EXPECT_EQ(readFile(out + QStringLiteral("/IMG_0001 3.HEIC")), big);
    EXPECT_EQ(readFile(out + QStringLiteral("/README 2")), "plain");

    // The tool ran in the destination and wrote a relative ASCII name there.
    for (const FakeInvocation& run : m_afc.runs())
        EXPECT_EQ(run.workingDirectory, QFileInfo(out).canonicalFilePath());
    for (const QList<QByteArray>& lines : m_afc.commandLinesPerRun()) {
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("get \"/DCIM/100APPLE/")) << lines[0].constData();
        // Takes what follows the last blank and opening quotation mark, the tool's local target.
        // For get "/DCIM/100APPLE/README" "x" this leaves x" with its closing mark, which is
        // enough to look for a slash.
        const QByteArray local = lines[0].mid(lines[0].lastIndexOf(" \"") + 2);
        EXPECT_FALSE(local.contains('/')) << lines[0].constData();
        EXPECT_EQ(lines[1], "quit");
    }
}

TEST_F(IOSMediaManagerTest, FailedExportsLeaveNothingBehind)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG");
    const QString out = makeDir("out");
    // Just the first pair reaches the tool. An empty name, ".", ".." and names with a slash could
    // leave the destination or name no file, so they are refused before a run, with the same
    // message as a failed copy.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/DCIM/100APPLE/missing.JPG"), QStringLiteral("missing.JPG")}, // the tool runs
        {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QString()},
        {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral(".")},
        {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("..")},
        {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("../escape.JPG")},
        {QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("sub/IMG_0001.JPG")},
    };
    for (const auto& [path, name] : cases) {
        try {
            manager().exportFile({path, name}, kUdid, out);
            ADD_FAILURE() << name.toStdString();
        } catch (const IOSMediaManager::MediaError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("Export failed for ") + name);
        }
    }
    // Without the destination folder there is nowhere to copy to: a failed export, and nothing is made.
    try {
        manager().exportFile({QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")},
                             kUdid, path("no such folder"));
        ADD_FAILURE() << "no failure";
    } catch (const IOSMediaManager::MediaError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Export failed for IMG_0001.JPG"));
    }
    EXPECT_FALSE(QFileInfo::exists(path("no such folder")));
    // The single run is the one for missing.JPG; neither the refused names nor the absent
    // destination started the tool.
    EXPECT_EQ(m_afc.runs().size(), 1);
    EXPECT_TRUE(destinationEntries(out).isEmpty());
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/escape.JPG")));
}

// A copy the tool reported as failed may be cut short: trusting it and deleting the original would lose the
// file, so it is removed and the export fails.
TEST_F(IOSMediaManagerTest, ACopyTheToolReportedAsFailedIsRemoved)
{
    const IOSMediaFile file{QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")};
    m_afc.addFile(file.path.toUtf8(), QByteArray(1000, 'p'));
    // The two managers fail in different ways: this fake breaks the copy itself, while the script
    // below writes its file and signals failure through the exit status alone. Both signs must
    // lead to the same error and an empty destination.
    m_afc.breakCopyOf(file.path.toUtf8());
    // Writes what it was asked to, then exits with a failure and no error line.
    FakeTools failing(QStringLiteral("failing"));
    // Reads the get line, keeps what follows its last blank and strips the quotation marks, so "x"
    // becomes x. This works because the local name the manager hands to the tool holds no blank.
    // The relative name is then written in the working directory, which is the destination.
    failing.addScript(QStringLiteral("afcclient"), R"sh(
read -r line
target=${line##* }
target=${target#\"}
target=${target%\"}
printf 'partial' > "$target"
exit 3
)sh");
    const IOSMediaManager managers[] = {manager(), IOSMediaManager({failing.folder()})};
    int run = 0;
    for (const IOSMediaManager& m : managers) {
        const QString out = makeScratchDir(QStringLiteral("out%1").arg(++run));
        try {
            m.exportFile(file, kUdid, out);
            ADD_FAILURE() << "no failure";
        } catch (const IOSMediaManager::MediaError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("Export failed for IMG_0001.JPG"));
        }
        EXPECT_TRUE(destinationEntries(out).isEmpty()) << destinationEntries(out).join(", ").toStdString();
    }
    // Without this check the empty folder could also mean that the script was never started and
    // there was no partial copy to remove.
    EXPECT_EQ(failing.invocations(QStringLiteral("afcclient")).size(), 1) << "the tool did run";
}

TEST_F(IOSMediaManagerTest, ToolStartFailurePassesThrough)
{
    // Found by the lookup (an executable file), refused by the system (its interpreter does not exist).
    FakeTools broken(QStringLiteral("broken"));
    // The lookup finds an executable file, so the failure is not toolMissing. It arises when the
    // system starts it, and must arrive as ProcessStartError; a MediaError would slip past the
    // handler below and fail the test.
    broken.writeExecutable(QStringLiteral("afcclient"), "#!/nonexistent/interpreter\n");
    const IOSMediaManager unstartable({broken.folder()});
    const IOSMediaFile file{QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")};
    const QString out = makeDir("out");
    const std::function<void()> operations[] = {
        [&] { unstartable.listMedia(kUdid); },
        [&] { unstartable.deleteFiles({file.path}, kUdid); },
        [&] { unstartable.exportFile(file, kUdid, out); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const ProcessStartError& error) {
            EXPECT_FALSE(error.description().isEmpty());
        }
    }
    EXPECT_TRUE(destinationEntries(out).isEmpty());
}

TEST_F(IOSMediaManagerTest, EveryRunIsBoundedByItsOwnTimeLimit)
{
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.JPG", QByteArray(4096, 'j'));
    const QString out = makeDir("out");
    const IOSMediaFile file{QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")};
    struct Case {
        QByteArray hangOn;
        IOSMediaManager manager;
        std::function<void(const IOSMediaManager&)> operation;
    };
    // Each case shortens the one limit that should apply and sets the other two to an hour. If an
    // operation used the wrong limit, the test would hang instead of passing by accident.
    const Case cases[] = {
        {"ls", manager(200ms, 1h, 1h), [](const IOSMediaManager& m) { m.listMedia(kUdid); }},
        {"rm", manager(1h, 200ms, 1h), [&](const IOSMediaManager& m) { m.deleteFiles({file.path}, kUdid); }},
        {"get", manager(1h, 1h, 200ms), [&](const IOSMediaManager& m) { m.exportFile(file, kUdid, out); }},
    };
    for (const Case& c : cases) {
        m_afc.hangOn(c.hangOn);
        try {
            c.operation(c.manager);
            ADD_FAILURE() << c.hangOn.constData();
        } catch (const ProcessStartError& error) {
            // A run that exceeds its limit arrives as the same exception type as a failed start,
            // so the text is what tells the two apart here.
            EXPECT_TRUE(error.description().contains(QLatin1String("did not answer in time")))
                << error.description().toStdString();
        }
    }
    // The killed export left no partial copy.
    EXPECT_TRUE(destinationEntries(out).isEmpty());
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/IMG_0001.JPG"));
}

TEST_F(IOSMediaManagerTest, ScriptAndOutputBeyondAPipeBuffer)
{
    // Thousands of removals: the script and the tool's error lines each outgrow a pipe, which deadlocks a
    // caller that writes all of its input before reading any output.
    m_afc.addFile("/DCIM/100APPLE/keep.JPG");
    QStringList paths;
    // None of these files exist, so each removal produces an error line. A command takes 58 bytes
    // with its line feed, which makes about 232,000 bytes of script, well above the 64 KiB a Linux
    // pipe holds by default.
    for (int i = 0; i < 4000; ++i)
        paths.append(QStringLiteral("/DCIM/100APPLE/IMG_%1 with a rather long name.JPG")
                         .arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_TRUE(manager().deleteFiles(paths, kUdid).isEmpty());
    EXPECT_TRUE(m_afc.exists("/DCIM/100APPLE/keep.JPG"));
    // 4000 removals and the closing "quit", sent in a single run.
    EXPECT_EQ(m_afc.commandLinesPerRun().first().size(), 4001);
}

// The safety tests above are only as strict as the fake's command reader; pin it to the real tool's rules.
TEST_F(IOSMediaManagerTest, FakeToolReadsCommandLinesLikeTheRealOne)
{
    m_afc.addFile("/DCIM/a b");
    m_afc.addFile("/DCIM/x'y\"z\\");
    m_afc.addFile("/top");
    // Inside quotation marks a backslash may stand before a mark or another backslash, but before
    // an ordinary letter it makes the line invalid. Unquoted, a blank splits: "ls /DCIM/a b" asks
    // for /DCIM/a and for b, which is resolved from the root. In the last pair the file prints its
    // own name, then the empty argument lists the root.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"ls \"/DCIM/a b\"", "a b\n"},
        {"ls '/DCIM/a b\"", "a b\n"}, // the two quotation marks are not told apart
        {"ls /DCIM/a\\ b", "a b\n"},
        {"ls \"/DCIM/x\\'y\\\"z\\\\\"", "x'y\"z\\\n"},
        {"ls /DCIM/a b",
         "Error: Failed to list '/DCIM/a': Not found (8)\nError: Failed to list '/b': Not found (8)\n"},
        {"ls \"/DCIM/a b", "Error: Invalid command line: ls \"/DCIM/a b\n"},
        {"ls \"/DCIM/\\a b\"", "Error: Invalid command line: ls \"/DCIM/\\a b\"\n"},
        {"ls /DCIM/a\xc3\xa9\t\\ b", "a b\n"},    // only printable ASCII is kept
        {"ls /top ", "top\n.\n..\nDCIM/\ntop\n"}, // trailing white space: one more, empty, argument
    };
    for (const auto& [line, output] : cases) {
        // Starts the tool without the manager, which would quote the path itself; here the line
        // has to arrive exactly as written in the table.
        ChildProcess::Options options;
        options.program = m_afc.toolPath();
        options.arguments = {QStringLiteral("-u"), kUdid};
        options.input = ChildProcess::Input::Bytes;
        options.standardInput = line + "\nquit\n";
        EXPECT_EQ(ChildProcess::run(options).standardOutput, output) << line.constData();
    }
    // Without "quit" the tool never ends.
    ChildProcess::Options options;
    options.program = m_afc.toolPath();
    options.input = ChildProcess::Input::Bytes;
    options.standardInput = "ls /\n";
    // Ends the run that would otherwise wait for more commands. It is the reason the manager's
    // scripts close with "quit".
    options.timeLimit = 300ms;
    EXPECT_TRUE(ChildProcess::run(options).timedOut);
}
