/*
 * Checks how the device view model runs its two background jobs, the detection of devices and the
 * scan for backups, and what it publishes when they end. Each test works in a temporary home with
 * a folder of fake command-line tools, starts a job, and waits for its future while the event loop
 * runs. State flags are read right after a call, before any event is handled, and results after
 * settle(). Deleting a backup is tested through the file system as well as the list, since it
 * moves a folder to the Trash and then scans again.
 */
#include "UI/Device/IOSDeviceViewModel.h"

#include "fixtures/FakeTools.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <latch>

using namespace kelvora;
using namespace kelvora::test;

namespace {

const QString kRoot = QStringLiteral("Library/Application Support/MobileSync/Backup");

// Waits with the event loop running, because results are delivered to the model's thread through
// it, and then delivers whatever is still posted. A timeout fails the test but returns from this
// helper only.
void settle(const QFuture<void>& task)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isFinished(); }, 30'000));
    QCoreApplication::sendPostedEvents();
}

// Gives an empty list both before the first outcome and for outcomes without devices, so a wrong
// outcome shows up as a difference in names.
QStringList deviceNames(const IOSDeviceViewModel& model)
{
    QStringList names;
    if (model.deviceResult())
        if (const auto* found = std::get_if<IOSDeviceManager::Devices>(&*model.deviceResult()))
            for (const IOSDevice& device : found->devices)
                names.append(device.name);
    return names;
}

// Keeps the model's order. The backups made here carry no device name of their own, so the folder
// name is what appears.
QStringList backupNames(const IOSDeviceViewModel& model)
{
    QStringList names;
    for (const IOSBackup& backup : model.backups())
        names.append(backup.deviceName);
    return names;
}

// Starts with an empty tool folder: a test that never calls connect() sees the tools as missing.
// Calling connect() again replaces the earlier answers.
class IOSDeviceViewModelTest : public TempHome {
protected:
    // A connected device answering every key ideviceinfo is asked for.
    void connect(const QStringList& udids, int delayMilliseconds = 0)
    {
        // One identifier per line, the last line ended too: "a" and "b" become "a\nb\n". The delay
        // applies to this listing, which is enough to keep a whole detection running.
        FakeAnswer list{udids.join('\n').toUtf8() + '\n', {}};
        list.delayMilliseconds = delayMilliseconds;
        m_tools.addTool("idevice_id", list);
        m_tools.addTool("ideviceinfo");
        for (const QString& udid : udids)
            m_tools.addAnswer("ideviceinfo", {"-u", udid, "-k", "DeviceName"}, {("Phone " + udid).toUtf8(), {}});
    }
    QString makeBackup(const QString& name) const
    {
        // Cuts the last part off the written file's path, so ".../Backup/A/Manifest.db" comes back
        // as the backup folder ".../Backup/A".
        return writeFile(kRoot + '/' + name + "/Manifest.db", QByteArray(4096, 'm')).section('/', 0, -2);
    }

    FakeTools m_tools;
};

} // namespace

TEST_F(IOSDeviceViewModelTest, BackupsFillInWhileTheToolsAreMissing)
{
    makeBackup("A");
    IOSDeviceViewModel model({m_tools.folder()});
    // No value means that no detection has ended yet, which is different from an outcome saying
    // that the tools are missing.
    EXPECT_EQ(model.deviceResult(), std::nullopt);
    EXPECT_FALSE(model.detecting());
    EXPECT_FALSE(model.scanningBackups());

    const QFuture<void> loading = model.load();
    // Both flags are on as soon as load() returns, before any event is handled, so a view can show
    // progress at once.
    EXPECT_TRUE(model.detecting());
    EXPECT_TRUE(model.scanningBackups());
    settle(loading);

    ASSERT_TRUE(model.deviceResult());
    EXPECT_TRUE(std::holds_alternative<IOSDeviceManager::ToolsMissing>(*model.deviceResult()));
    EXPECT_EQ(model.firstDevice(), std::nullopt);
    EXPECT_EQ(backupNames(model), QStringList{"A"});
    EXPECT_FALSE(model.detecting());
    EXPECT_FALSE(model.scanningBackups());
}

TEST_F(IOSDeviceViewModelTest, TwoDevicesInDetectionOrderTheFirstOneFirst)
{
    // The identifiers are in reverse alphabetical order, so sorting the devices would make this
    // test fail.
    connect({"second-udid", "first-udid"});
    IOSDeviceViewModel model({m_tools.folder()});
    settle(model.refreshDevices());
    EXPECT_EQ(deviceNames(model), (QStringList{"Phone second-udid", "Phone first-udid"}));
    ASSERT_TRUE(model.firstDevice());
    EXPECT_EQ(model.firstDevice()->udid, "second-udid");
}

// A repeated "Refresh" does not start another detection: each one runs several tools, and the previous
// outcome stays shown until the running one ends.
TEST_F(IOSDeviceViewModelTest, RefreshDuringADetectionJoinsIt)
{
    connect({"udid-1"});
    IOSDeviceViewModel model({m_tools.folder()});
    settle(model.refreshDevices());
    // Changes the answer after the first detection and slows it by 700 ms, so the second refresh
    // below arrives while the first is still running.
    connect({"udid-2"}, 700);

    QSignalSpy results(&model, &IOSDeviceViewModel::deviceResultChanged);
    const QFuture<void> first = model.refreshDevices();
    const QFuture<void> second = model.refreshDevices();
    EXPECT_TRUE(model.detecting());
    EXPECT_EQ(deviceNames(model), QStringList{"Phone udid-1"}) << "the previous outcome stays meanwhile";
    // Waiting for the second future is enough: both end with the same detection, which the next
    // line confirms for the first.
    settle(second);
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(deviceNames(model), QStringList{"Phone udid-2"});
    // One run for the initial detection and one shared by the two later refreshes; a separate
    // detection for each would make three.
    EXPECT_EQ(m_tools.invocations("idevice_id").size(), 2);
    EXPECT_FALSE(model.detecting());
}

TEST_F(IOSDeviceViewModelTest, DeletingABackupMovesItsFolderToTheTrashAndScansAgain)
{
    const QString kept = makeBackup("Kept");
    const QString gone = makeBackup("Gone");
    IOSDeviceViewModel model({m_tools.folder()});
    settle(model.scanBackups());
    ASSERT_EQ(model.backups().size(), 2);
    // Looked up by name, so the test does not depend on the order of the list.
    const IOSBackup target = model.backups()[backupNames(model).indexOf("Gone")];

    const QFuture<void> deleting = model.deleteBackup(target);
    // The flag is already on while the folder is being moved, and the scan that follows is part of
    // the same future.
    EXPECT_TRUE(model.scanningBackups());
    settle(deleting);
    EXPECT_EQ(backupNames(model), QStringList{"Kept"});
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo::exists(Paths::trashFolder() + "/files/Gone/Manifest.db"));

    // Already deleted by hand: nothing to move, no message, and the list shows what is left.
    const IOSBackup stale = model.backups().first();
    QDir(kept).removeRecursively();
    settle(model.deleteBackup(stale));
    EXPECT_TRUE(model.backups().isEmpty());
}

// A backup record names a folder that deleteBackup sends to the Trash; anything but a folder directly in
// the backup root stays where it is.
TEST_F(IOSDeviceViewModelTest, OnlyAFolderDirectlyInTheBackupRootIsMoved)
{
    const QString root = path(kRoot);
    const QString inner = makeBackup("Real");
    const QString nested = writeFile(kRoot + "/Real/Snapshot/x", "x").section('/', 0, -2);
    const QString outside = writeFile("Documents/Important/file", "keep").section('/', 0, -2);
    IOSDeviceViewModel model({m_tools.folder()});
    // The root in several spellings, its parent, a folder one level too deep, and folders
    // elsewhere. Four ".." steps undo the four parts of kRoot and lead back to the home folder, so
    // that entry names the same folder as outside. The empty path names nothing.
    for (const QString& url : {root, root + "/", root + "/..", root + "/../Backup", nested, outside,
                               root + "/../../../../Documents/Important", QString()}) {
        settle(model.deleteBackup(IOSBackup(url, "x", std::nullopt, std::nullopt, 1)));
        EXPECT_TRUE(QFileInfo::exists(nested)) << url.toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside + "/file")) << url.toStdString();
    }
    // No scan was asked for directly, so this list comes from the scan that follows a refused
    // deletion too.
    EXPECT_EQ(backupNames(model), QStringList{"Real"});
    // The Trash gets its "files" folder with the first item moved there, so its absence shows that
    // nothing was moved.
    EXPECT_FALSE(QFileInfo::exists(Paths::trashFolder() + "/files"))
        << QDir(Paths::trashFolder() + "/files").entryList().join(", ").toStdString();
    // The "." and the trailing slash still name a folder directly in the root, so the path has to
    // be judged by where it leads and not by its spelling.
    settle(model.deleteBackup(IOSBackup(root + "/./Real/", "x", std::nullopt, std::nullopt, 1)));
    EXPECT_FALSE(QFileInfo::exists(inner));
}

// Two scans overlap: the earlier one saw a backup that is gone by the time the later one lists the root.
// Only the newest scan's list is stored, and the measuring state lasts until it ends.
TEST_F(IOSDeviceViewModelTest, AnEarlierBackupScanThatEndsLaterStoresNothing)
{
    const QString gone = makeBackup("Gone");
    makeBackup("Kept");
    // One worker thread, held until both scans and the removal between them are queued, so that they
    // run one after the other in that order.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Must outlive the waiting task, which captures it by reference.
    std::latch release(1);
    const QFuture<void> held = QtConcurrent::run(QThreadPool::globalInstance(), [&] { release.wait(); });

    IOSDeviceViewModel model({m_tools.folder()});
    QSignalSpy lists(&model, &IOSDeviceViewModel::backupsChanged);
    QSignalSpy measuring(&model, &IOSDeviceViewModel::scanningBackupsChanged);
    const QFuture<void> earlier = model.scanBackups();
    // Queued between the two scans: the earlier one still finds the folder, the later one does
    // not.
    const QFuture<bool> removal =
        QtConcurrent::run(QThreadPool::globalInstance(), [gone] { return QDir(gone).removeRecursively(); });
    const QFuture<void> later = model.scanBackups();
    release.count_down();
    settle(earlier);
    settle(later);
    EXPECT_TRUE(held.isFinished());
    EXPECT_TRUE(removal.result());

    // The earlier scan ends without storing or announcing its list. Measuring goes on with the
    // first scan and off with the second, two changes, where separate switching by both scans
    // would give four.
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(measuring.count(), 2) << "on once, off once";
    EXPECT_EQ(backupNames(model), QStringList{"Kept"});
    EXPECT_FALSE(model.scanningBackups());
}
