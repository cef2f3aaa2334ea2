// Pictures of the device screen in each of its states, in the whole window at its minimum size and at 1600
// wide, and of its dialogs.

#include "App/AppState.h"
#include "DeviceFixture.h"
#include "Platform/Paths.h"
#include "support/Gallery.h"
#include "UI/Device/IOSBackupsList.h"
#include "UI/Device/IOSDeviceView.h"
#include "UI/Device/IOSDeviceViewModel.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Shell/ContentView.h"

#include <QDir>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// Draws the real window against fake tools and a fake device. A test arranges tools, photos and
// backups first and calls open() afterwards, because showing the device module is what starts the
// loading; anything arranged later needs a reload.
class DeviceGallery : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Handed over before any test selects the device module, so the screen that gets built
        // looks for its tools in the fixture's folder.
        m_window.setDeviceToolDirectories({m_tools.folder()});
    }

    // Returns the window's detail screen cast to the device view, which is null if some other
    // screen is showing. Waiting for exposure runs the event loop, so loading may already be under
    // way on return.
    IOSDeviceView* open(QSize size)
    {
        m_window.resize(size);
        m_state.setSelectedModule(CleanerModule::iosDevice); // built hidden, it loads once shown
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return qobject_cast<IOSDeviceView*>(m_window.detailScreen());
    }

    // Settled means that the detection has an outcome and has ended, the backup scan has ended,
    // and the camera roll is neither loading nor working. A timeout fails the test but returns
    // from this helper only, so the caller goes on.
    static void waitUntilSettled(IOSDeviceView& view)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const IOSDeviceViewModel& model = view.viewModel();
                if (!model.deviceResult() || model.detecting() || model.scanningBackups())
                    return false;
                IOSMediaSection* section = view.mediaSection();
                // Without a device there is no section; counting that as settled keeps the
                // pictures without a device from waiting out the 30 seconds.
                return !section ||
                       (!std::holds_alternative<IOSMediaViewModel::Loading>(section->viewModel().phase()) &&
                        !section->viewModel().working());
            },
            30'000));
        // Lets updates posted by the last change reach the widgets before a picture is taken.
        QCoreApplication::processEvents();
    }

    void fillCameraRoll()
    {
        // Makes 15 files in three folders. Folder 1 with file 1 gives /DCIM/101APPLE/IMG_0101.MOV;
        // files 1 and 4 of a folder are videos, the others photos.
        for (int folder = 0; folder < 3; ++folder)
            for (int file = 0; file < 5; ++file)
                m_afc.addFile(QStringLiteral("/DCIM/1%1APPLE/IMG_%2.%3")
                                  .arg(folder, 2, 10, QLatin1Char('0'))
                                  .arg(folder * 100 + file, 4, 10, QLatin1Char('0'))
                                  .arg(file % 3 == 1 ? "MOV" : "HEIC")
                                  .toUtf8());
    }

    void fillBackups()
    {
        // The three backups carry less and less information: name, version and date, then name and
        // date, then nothing beyond the folder itself, so one picture shows the different row
        // captions.
        makeBackup("00008110-001A2B3C4D5E801E", 3'400'000,
                   stringEntry("Device Name", "Anna's iPhone") + stringEntry("Product Version", "17.4.1") +
                       dateEntry("Last Backup Date", "2026-11-02T18:30:00Z"));
        makeBackup("00008030-000E5D1A3C28802E", 1'200'000,
                   stringEntry("Device Name", "iPad") +
                       dateEntry("Last Backup Date", "2025-03-14T09:00:00Z"));
        makeBackup("8d2f0b7c1e", 250'000);
    }

    // Shows the whole screen, not only what the window's height lets through.
    static void saveWholeScreen(IOSDeviceView& view, const QString& name)
    {
        QWidget* content = view.scrollArea()->widget();
        const QSize before = view.size();
        // A resizable scroll area keeps fitting its content to the viewport and would undo the
        // resize on the next line.
        view.scrollArea()->setWidgetResizable(false);
        content->resize(view.scrollArea()->viewport()->width(), content->sizeHint().height());
        saveToGallery(*content, name);
        // Hands the content's size back to the scroll area and restores the view, so that later
        // pictures of the window are not affected.
        view.scrollArea()->setWidgetResizable(true);
        view.resize(before);
    }

    // Declared before the window, which holds on to it: members are destroyed in reverse order, so
    // the state outlives the window.
    AppState m_state;
    ContentView m_window{m_state};
};

} // namespace

TEST_F(DeviceGallery, DetectingReadingAndMeasuring)
{
    connect({{"00008110-001A2B3C4D5E801E", "Anna's iPhone", "17.4.1", "128000000000", "41500000000"}});
    fillCameraRoll();
    fillBackups();
    // Keeps the camera roll loading for long enough that the second picture still shows it being
    // read.
    m_afc.setDelay(1500);
    // Repeats the steps of open() without its wait for exposure, which would run the event loop
    // and let the loading move on before the first picture.
    m_window.resize(960, 620);
    m_state.setSelectedModule(CleanerModule::iosDevice);
    m_window.show();
    // Drawn before the event loop runs: the detection and the backup scan have only started.
    const QImage busy = m_window.grab().toImage();
    ASSERT_TRUE(busy.save(galleryDir() + "/device-01-detecting-measuring-960.png"));
    auto* view = qobject_cast<IOSDeviceView*>(m_window.detailScreen());
    // Waits for the section and the finished backup scan but not for the camera roll, which is the
    // state the next picture is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->mediaSection() && !view->viewModel().scanningBackups(); },
                                20'000));
    saveToGallery(m_window, "device-02-reading-camera-roll-960");
    waitUntilSettled(*view);
}

TEST_F(DeviceGallery, ToolsMissingAndNoBackups)
{
    // No connect() came before this, so the tool folder has no detection tools and the outcome is
    // missing tools rather than no device.
    IOSDeviceView* view = open({960, 620});
    waitUntilSettled(*view);
    saveToGallery(m_window, "device-03-tools-missing-no-backups-960");
}

TEST_F(DeviceGallery, NoDeviceWithBackups)
{
    // An empty list still installs the tools, which then report no device.
    connect({});
    fillBackups();
    IOSDeviceView* view = open({1600, 900});
    waitUntilSettled(*view);
    saveToGallery(m_window, "device-04-no-device-backups-1600");
    // Asking opens the confirmation without deleting anything. The call to first() relies on the
    // backups made above.
    view->backupsList()->requestDelete(view->viewModel().backups().first());
    saveToGallery(*view->backupsList()->confirmationDialog(), "device-05-delete-backup-dialog");
}

TEST_F(DeviceGallery, TwoDevicesAndTheBrowserWithAFolderOpen)
{
    // The second device has no storage figures, and the third reports more free space than it has
    // in total, 70 GB of 64 GB.
    connect({{"00008110-001A2B3C4D5E801E", "Anna's iPhone", "17.4.1", "128000000000", "41500000000"},
             {"00008030-000E5D1A3C28802E", "iPad (no storage figures)", "16.7", "", ""},
             {"00008101-000A1B2C3D4E5F60", "Old iPhone", "15.8", "64000000000", "70000000000"}});
    fillCameraRoll();
    fillBackups();
    for (const QSize size : {QSize(960, 620), QSize(1600, 1000)}) {
        IOSDeviceView* view = open(size);
        waitUntilSettled(*view);
        IOSMediaSection* section = view->mediaSection();
        ASSERT_TRUE(section);
        section->browser()->expand(section->browserModel()->index(1, 0));
        section->browser()->setFocus();
        // Makes the third file of the second folder current while the first two get ticked, so the
        // picture shows the current row apart from the ticked ones.
        section->browser()->setCurrentIndex(
            section->browserModel()->index(2, 0, section->browserModel()->index(1, 0)));
        for (const char* path : {"/DCIM/101APPLE/IMG_0100.HEIC", "/DCIM/101APPLE/IMG_0101.MOV"})
            section->viewModel().setSelected(path, true);
        const QString width = QString::number(size.width());
        QTest::qWait(50); // the open folder's rows take their place
        // Scrolls the section to the top of the viewport with 20 pixels of space above it.
        view->scrollArea()->verticalScrollBar()->setValue(view->mediaSection()->y() - 20);
        saveToGallery(m_window, "device-06-browser-" + width);
        saveWholeScreen(*view, "device-07-whole-screen-" + width);
        // Clears the selection so that the next open() really changes it, instead of setting the
        // module that is already selected.
        m_state.setSelectedModule(std::nullopt);
    }
}

TEST_F(DeviceGallery, CameraRollFailedEmptyWorkingAndDialog)
{
    connect({{"00008110-001A2B3C4D5E801E", "Anna's iPhone", "17.4.1", "128000000000", "41500000000"}});
    const QString afc = m_afc.toolPath();
    // Moving the tool aside makes the first load fail while keeping the file for the later steps.
    QFile::rename(afc, afc + ".off");
    IOSDeviceView* view = open({960, 620});
    waitUntilSettled(*view);
    saveToGallery(m_window, "device-08-camera-roll-failed-960");

    QFile::rename(afc + ".off", afc);
    // The folder exists but holds no files, which gives the empty state instead of a failure.
    m_afc.addFolder("/DCIM");
    IOSMediaSection* section = view->mediaSection();
    settle(section->viewModel().load(section->device().udid));
    saveToGallery(m_window, "device-09-camera-roll-empty-960");

    fillCameraRoll();
    settle(section->viewModel().load(section->device().udid));
    QDir().mkpath(Paths::downloads());
    section->browser()->expand(section->browserModel()->index(0, 0));
    for (const char* path : {"/DCIM/100APPLE/IMG_0000.HEIC", "/DCIM/100APPLE/IMG_0001.MOV"})
        section->viewModel().setSelected(path, true);
    // Slows the tool after the list has loaded, so that the export is still running when its
    // picture is taken.
    m_afc.setDelay(1500);
    const QFuture<void> exporting = section->viewModel().exportSelected(section->device().udid);
    view->scrollArea()->verticalScrollBar()->setValue(section->y());
    saveToGallery(m_window, "device-10-camera-roll-exporting-960");
    settle(exporting);
    m_afc.setDelay(0);
    saveToGallery(m_window, "device-11-camera-roll-exported-960");
    section->requestDelete();
    saveToGallery(*section->confirmationDialog(), "device-12-delete-files-dialog");
    // Dismisses the question without confirming it, so the ticked files are not deleted.
    section->confirmationDialog()->reject();
}
