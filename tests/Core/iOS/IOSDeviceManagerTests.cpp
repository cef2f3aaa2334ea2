/*
 * Tests device detection with fake command-line tools placed in two folders that are handed to the
 * manager. A detection runs idevice_id for the identifiers, then asks ideviceinfo for four values
 * per device, and ends as a list of devices, as NoDevice or as ToolsMissing. The fakes answer
 * according to their arguments and record their calls, so the queries can be checked as well as
 * the results. IOSTools is also tested on its own: how it finds a tool, and how it turns a hung or
 * flooding one into a ProcessStartError.
 */
#include "Core/iOS/IOSDeviceManager.h"

#include "Core/iOS/IOSTools.h"

#include "fixtures/FakeTools.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kelvora {
namespace {

using test::FakeAnswer;
using test::FakeTools;

const QString kDiskUsage = "com.apple.disk_usage";

// The other fields keep their defaults; a test that needs a different exit status sets it on the
// returned answer.
FakeAnswer prints(const QByteArray& standardOutput)
{
    FakeAnswer answer;
    answer.standardOutput = standardOutput;
    return answer;
}

// Two tool folders standing for "/opt/homebrew/bin" and "/usr/local/bin". The fake ideviceinfo prints
// nothing and exits 0 for a key it was not told about, as the real one does for a missing key.
class IOSDeviceManagerTest : public ::testing::Test {
protected:
    // The order of the folders is the order of the search. The long default limit keeps a slow
    // machine from turning an answer into a timeout, and the test about hanging tools passes a
    // short one.
    IOSDeviceManager manager(std::chrono::milliseconds limit = 60s) const
    {
        return IOSDeviceManager({m_first.folder(), m_second.folder()}, limit);
    }

    void addIdeviceInfo() { m_first.addTool("ideviceinfo"); }

    // The answer belongs to this one argument list, with -q and the domain last, just as the
    // manager is expected to ask. A value set without its domain would not reach the storage
    // queries.
    void answerKey(const QString& udid, const QString& key, const QByteArray& value,
                   const QString& domain = {})
    {
        QStringList arguments{"-u", udid, "-k", key};
        if (!domain.isEmpty())
            arguments << "-q" << domain;
        m_first.addAnswer("ideviceinfo", arguments, prints(value));
    }

    // An ASSERT cannot be used in a function that returns a value, so a wrong alternative is
    // recorded as a failure and an empty list is returned. Callers that index into the list assert
    // its size first.
    static IOSDeviceManager::Devices devicesOf(const IOSDeviceManager::DetectionResult& result)
    {
        const auto* devices = std::get_if<IOSDeviceManager::Devices>(&result);
        EXPECT_TRUE(devices) << "result index " << result.index();
        return devices ? *devices : IOSDeviceManager::Devices{};
    }

    FakeTools m_first{"first"};
    FakeTools m_second{"second"};
};

TEST_F(IOSDeviceManagerTest, ToolLookupTakesTheFirstExecutableFileOfTheFolders)
{
    const QString first = m_first.folder() + "/tool";
    const QString second = m_second.folder() + "/tool";
    const QStringList folders{m_first.folder(), m_second.folder()};
    const auto plainFile = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    };
    // Clears both paths whatever the last case left there: QFile::remove takes away a file or the
    // link itself, removeRecursively a folder.
    auto clear = [&] {
        for (const QString& path : {first, second}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
    };

    EXPECT_EQ(IOSTools::toolPath("tool", folders), std::nullopt);

    m_second.addTool("tool");
    // A file of the right name that cannot be executed does not end the search; the next folder is
    // still tried.
    plainFile(first); // not executable
    EXPECT_EQ(IOSTools::toolPath("tool", folders), second);

    clear();
    QDir().mkpath(first); // a folder is no tool
    m_second.addTool("tool");
    EXPECT_EQ(IOSTools::toolPath("tool", folders), second);

    clear();
    m_first.addTool("tool");
    m_second.addTool("tool");
    EXPECT_EQ(IOSTools::toolPath("tool", folders), first);

    clear();
    // The executable has another name in the second folder, so "tool" can be found only through
    // the link in the first.
    const QString target = m_second.addTool("target");
    ASSERT_TRUE(QFile::link(target, first)); // a link to an executable file counts
    EXPECT_EQ(IOSTools::toolPath("tool", folders), first);
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_EQ(IOSTools::toolPath("tool", folders), std::nullopt) << "a dangling link is no tool";
}

TEST_F(IOSDeviceManagerTest, IdeviceIdOutsideTheToolFoldersMeansToolsMissing)
{
    // On the search path, but not in either tool folder.
    FakeTools elsewhere("elsewhere");
    elsewhere.addTool("idevice_id", prints("abc\n"));
    // The search path now leads to an idevice_id that would report a device, so a lookup that fell
    // back on it would not give ToolsMissing. With ideviceinfo in place, idevice_id is the only
    // tool that is missing.
    qputenv("PATH", (elsewhere.folder() + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    addIdeviceInfo();

    EXPECT_EQ(manager().detect(), IOSDeviceManager::DetectionResult(IOSDeviceManager::ToolsMissing{}));
    EXPECT_TRUE(elsewhere.invocations("idevice_id").isEmpty());
}

TEST_F(IOSDeviceManagerTest, ReadsEveryDeviceInPrintedOrderOneQueryAfterTheOther)
{
    // The second identifier keeps its surrounding blanks; idevice_id's exit status is never examined.
    FakeAnswer ids = prints("first-udid\n\n  second udid \n");
    ids.exitStatus = 1;
    // The two tools lie in different folders, so each has to be looked up separately.
    m_second.addTool("idevice_id", ids);
    addIdeviceInfo();
    answerKey("first-udid", "DeviceName", "Anna's iPhone\n");
    answerKey("first-udid", "ProductVersion", "17.4.1\n");
    answerKey("first-udid", "TotalDiskCapacity", "128000000000\n", kDiskUsage);
    // Blanks around a figure are tolerated, and the line feed after a value is dropped.
    answerKey("first-udid", "TotalDataAvailable", "  28000000000 \n", kDiskUsage);
    answerKey("  second udid ", "DeviceName", "\n"); // present but empty: stays empty
    // The storage keys of this device get no answer at all and read as 0.
    answerKey("  second udid ", "ProductVersion", "");

    const IOSDeviceManager::Devices found = devicesOf(manager().detect());
    ASSERT_EQ(found.devices.size(), 2);
    EXPECT_EQ(found.devices[0],
              (IOSDevice{"first-udid", "Anna's iPhone", "17.4.1", 128000000000, 28000000000}));
    EXPECT_EQ(found.devices[0].usedBytes(), 100000000000);
    // Empty output from a query that did run is taken as the value. The fallback texts are for
    // queries that could not run.
    EXPECT_EQ(found.devices[1], (IOSDevice{"  second udid ", "", "", 0, 0}));

    const auto ids_calls = m_second.invocations("idevice_id");
    ASSERT_EQ(ids_calls.size(), 1);
    EXPECT_EQ(ids_calls[0].arguments, QStringList{"-l"});
    // The recorded calls are compared as a whole list: two devices with four queries each make
    // eight, and all four of the first device come before any of the second.
    QList<QStringList> queries;
    for (const auto& call : m_first.invocations("ideviceinfo"))
        queries.append(call.arguments);
    const auto query = [](const QString& udid, const QString& key, bool disk) {
        QStringList arguments{"-u", udid, "-k", key};
        if (disk)
            arguments << "-q" << kDiskUsage;
        return arguments;
    };
    const QList<QStringList> expected{
        query("first-udid", "DeviceName", false),
        query("first-udid", "ProductVersion", false),
        query("first-udid", "TotalDiskCapacity", true),
        query("first-udid", "TotalDataAvailable", true),
        query("  second udid ", "DeviceName", false),
        query("  second udid ", "ProductVersion", false),
        query("  second udid ", "TotalDiskCapacity", true),
        query("  second udid ", "TotalDataAvailable", true),
    };
    EXPECT_EQ(queries, expected);
}

TEST_F(IOSDeviceManagerTest, NoIdentifierOrNoStartMeansNoDevice)
{
    // Each script is a different way to end without an identifier. In the third, \377 is octal for
    // the byte 0xFF, which is not valid UTF-8, and the readable abc in front of it is not used
    // either.
    const struct {
        const char* name;
        QByteArray script; // the whole executable
    } cases[] = {
        {"prints nothing", "#!/bin/sh\nexit 0\n"},
        {"only line feeds", "#!/bin/sh\nprintf '\\n\\n\\n'\n"},
        {"not UTF-8", "#!/bin/sh\nprintf 'abc\\377\\n'\n"},
        {"fails with a message", "#!/bin/sh\necho 'ERROR: usbmuxd' >&2\nexit 255\n"},
        {"cannot start", "#!/nonexistent/interpreter\n"},
    };
    // ideviceinfo is in place, so the empty call list at the end shows that it was not asked, not
    // that it was absent.
    addIdeviceInfo();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_first.writeExecutable("idevice_id", c.script);
        EXPECT_EQ(manager().detect(), IOSDeviceManager::DetectionResult(IOSDeviceManager::NoDevice{}));
    }
    EXPECT_TRUE(m_first.invocations("ideviceinfo").isEmpty());
}

TEST_F(IOSDeviceManagerTest, QueriesThatCannotRunGiveTheFallbacks)
{
    m_first.addTool("idevice_id", prints("udid-1\n"));
    // The identifier alone is enough for a device to be listed. Without ideviceinfo the result is
    // not ToolsMissing; the name and version get these placeholders and both figures are 0.
    const IOSDevice fallback{"udid-1", "iOS Device", "?", 0, 0};

    // ideviceinfo missing from both folders.
    EXPECT_EQ(devicesOf(manager().detect()).devices, QList<IOSDevice>{fallback});

    // ideviceinfo present but it cannot be started.
    m_second.writeExecutable("ideviceinfo", "#!/nonexistent/interpreter\n");
    EXPECT_EQ(devicesOf(manager().detect()).devices, QList<IOSDevice>{fallback});
}

TEST_F(IOSDeviceManagerTest, StorageFiguresReadOnlyWholeSignedDecimals)
{
    // A figure counts only if the text is an optional sign followed by ASCII digits and fits into
    // a qint64; anything else reads as 0. The largest value is accepted as it is, and one more
    // gives 0 instead of being held at the limit.
    const struct {
        QByteArray text;
        qint64 value;
    } cases[] = {
        {"64000000000\n", 64000000000},
        {"+42", 42},
        {"-42", -42},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"12 GB", 0},
        {"1e9", 0},
        {"1 000", 0},
        {"1,000", 0},
        {"12.5", 0},
        {"0x10", 0},
        {"+-5", 0},
        {"--5", 0},
        {"+", 0},
        {"\xd9\xa1\xd9\xa2", 0}, // Arabic-Indic digits
    };
    // Each case becomes a device of its own, udid-0 answering with the first text and so on, so
    // one detection covers the whole table. Both storage keys get the same text, which tests the
    // parsing of the total and of the free space together.
    QByteArray ids;
    for (size_t i = 0; i < std::size(cases); ++i)
        ids += "udid-" + QByteArray::number(qulonglong(i)) + '\n';
    m_first.addTool("idevice_id", prints(ids));
    addIdeviceInfo();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString udid = "udid-" + QString::number(i);
        answerKey(udid, "TotalDiskCapacity", cases[i].text, kDiskUsage);
        answerKey(udid, "TotalDataAvailable", cases[i].text, kDiskUsage);
    }

    const IOSDeviceManager::Devices found = devicesOf(manager().detect());
    ASSERT_EQ(found.devices.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text.toStdString());
        EXPECT_EQ(found.devices[i].totalBytes, cases[i].value);
        EXPECT_EQ(found.devices[i].freeBytes, cases[i].value);
    }
}

TEST(IOSDeviceTest, UsedBytesNeverGoesBelowZero)
{
    EXPECT_EQ((IOSDevice{"u", "n", "v", 100, 30}).usedBytes(), 70);
    // More free than total space would give 100 - 150 = -50, which is raised to 0.
    EXPECT_EQ((IOSDevice{"u", "n", "v", 100, 150}).usedBytes(), 0);
    EXPECT_EQ((IOSDevice{"u", "n", "v", 0, 0}).usedBytes(), 0);
}

TEST_F(IOSDeviceManagerTest, HungToolIsKilledAtTheTimeLimitAndCountsAsNotStarted)
{
    // The answer would come only after two minutes. If the limit did not work, late-udid would
    // turn up as a device.
    FakeAnswer hung;
    hung.delayMilliseconds = 120000;
    hung.standardOutput = "late-udid\n";
    m_first.addTool("idevice_id", hung);
    EXPECT_EQ(manager(200ms).detect(), IOSDeviceManager::DetectionResult(IOSDeviceManager::NoDevice{}));

    // A hung value query falls back like one that could not start; the others still answer.
    m_first.addTool("idevice_id", prints("udid-1\n"));
    addIdeviceInfo();
    m_first.addAnswer("ideviceinfo", {"-u", "udid-1", "-k", "DeviceName"}, hung);
    answerKey("udid-1", "ProductVersion", "18.0\n");
    // Only the name falls back. The version query has its own answer, and the two storage queries
    // run but print nothing, hence 0.
    EXPECT_EQ(devicesOf(manager(200ms).detect()).devices,
              QList<IOSDevice>{(IOSDevice{"udid-1", "iOS Device", "18.0", 0, 0})});

    ChildProcess::Options options;
    options.program = m_first.toolPath("idevice_id");
    // Adding the tool again replaces the prompt answer it had, so this run hangs at the same path.
    m_first.addTool("idevice_id", hung);
    options.timeLimit = 100ms;
    try {
        // A timeout is reported by an exception, so reaching the next line is itself a failure.
        // The message names the tool by its file name and not by its full path.
        IOSTools::run(options);
        ADD_FAILURE() << "a hung run returned";
    } catch (const ProcessStartError& error) {
        EXPECT_EQ(error.description(), "idevice_id did not answer in time");
    }
}

} // namespace
} // namespace kelvora

namespace kelvora {

TEST(IOSTools, AToolThatFloodsItsOutputIsAFailedRunWithAClearMessage)
{
    test::FakeTools tools;
    ChildProcess::Options options;
    // yes repeats its word without end, so the run cannot finish by itself. exec puts it in place
    // of the shell, so the process that is stopped is the one that prints.
    options.program = tools.addScript(QStringLiteral("afcclient"), "exec yes flood");
    // The limit of 4096 bytes comes back in the message, so the two have to be changed together.
    options.outputLimit = 4096;
    try {
        IOSTools::run(options);
        ADD_FAILURE() << "a flooding tool was not stopped";
    } catch (const ProcessStartError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("afcclient printed more than 4096 bytes and was stopped"));
    }
}

} // namespace kelvora
