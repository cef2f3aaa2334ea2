// Through the main window with the fake tools: the device module's screen, two files exported to the fake
// home's Downloads beside a file of the same name, one deleted from the fake device.

#include "App/AppState.h"
#include "DeviceFixture.h"
#include "Platform/Paths.h"
#include "UI/Device/IOSDeviceView.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Shell/ContentView.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

using namespace kelvora;
using namespace kelvora::test;

class DeviceRoad : public DeviceFixture {};

TEST_F(DeviceRoad, ExportTwoThenDeleteOneFromTheMainWindow)
{
    connect({{"udid-a", "Anna's iPhone", "17.4.1", "128000000000", "41500000000"}});
    m_afc.addFile("/DCIM/100APPLE/IMG_0001.HEIC", "device one");
    m_afc.addFile("/DCIM/100APPLE/IMG_0002.JPG", "device two");
    m_afc.addFile("/DCIM/100APPLE/IMG_0003.MOV", "device three");
    const QString downloads = Paths::downloads();
    // Takes the name of the first export beforehand, so that the export has to pick another one.
    writeBytes(downloads + "/IMG_0001.HEIC", "mine");

    // Declared before the window, which holds on to it, so it is destroyed after the window.
    AppState state;
    ContentView window(state);
    // Set before the device screen is chosen, so that its first search already finds the fake
    // tools.
    window.setDeviceToolDirectories({m_tools.folder()});
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The sidebar row, by keyboard: the last module of the list.
    window.sidebar()->setFocus();
    QTest::keyClick(window.sidebar(), Qt::Key_End);
    auto* screen = qobject_cast<IOSDeviceView*>(window.detailScreen());
    ASSERT_NE(screen, nullptr);
    // The section is missing until a device has been read, so the null test comes first; qWaitFor
    // keeps events running while it polls.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return screen->mediaSection() &&
                   screen->mediaSection()->shownView() == IOSMediaSection::View::Browser;
        },
        20'000));
    IOSMediaSection* section = screen->mediaSection();
    QTreeView* browser = section->browser();
    const QModelIndex folder = section->browserModel()->index(0, 0);
    browser->setFocus(Qt::TabFocusReason);
    browser->setCurrentIndex(folder);
    QTest::keyClick(browser, Qt::Key_Right); // open the folder
    ASSERT_TRUE(browser->isExpanded(folder));
    // Space toggles the tick of the current row, so a second call for the same row clears it.
    const auto tickRow = [&](int row) {
        browser->setCurrentIndex(section->browserModel()->index(row, 0, folder));
        QTest::keyClick(browser, Qt::Key_Space);
    };
    tickRow(0);
    tickRow(1);
    QTest::mouseClick(section->exportButton(), Qt::LeftButton);
    // qWaitFor tests its condition before waiting, so working() must already be true when the
    // click returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->viewModel().working(); }, 20'000));
    EXPECT_EQ(section->viewModel().statusMessage(), "Exported 2 files to Downloads.");
    // Hidden files are listed too, so a leftover dot file would make the comparison fail.
    QStringList exported = QDir(downloads).entryList(QDir::Files | QDir::Hidden);
    // Sorting by character code puts "IMG_0001 2.HEIC" before "IMG_0001.HEIC", as a space comes
    // before a dot.
    exported.sort();
    EXPECT_EQ(exported, (QStringList{"IMG_0001 2.HEIC", "IMG_0001.HEIC", "IMG_0002.JPG"}));
    // A file that cannot be opened reads as empty, which matches none of the expected contents.
    const auto content = [&](const QString& name) {
        QFile file(downloads + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(content("IMG_0001.HEIC"), "mine") << "the file already there is kept";
    EXPECT_EQ(content("IMG_0001 2.HEIC"), "device one");
    EXPECT_EQ(content("IMG_0002.JPG"), "device two");

    // The ticks survive the export, so the first two calls clear rows 0 and 1 and the third leaves
    // only IMG_0003.MOV selected.
    tickRow(0);
    tickRow(1);
    tickRow(2);
    ASSERT_EQ(section->viewModel().selection(), QSet<QString>{"/DCIM/100APPLE/IMG_0003.MOV"});
    QTest::mouseClick(section->deleteButton(), Qt::LeftButton);
    // The dialog has to be open once the click returns, without blocking it, since the next line
    // presses its button, found by object name.
    ASSERT_TRUE(section->confirmationDialog());
    QTest::mouseClick(section->confirmationDialog()->findChild<QPushButton*>("destructive"), Qt::LeftButton);
    // Waits for the tree to be shown again as well as for the work to end, because the rows are
    // read from it next.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !section->viewModel().working() && section->shownView() == IOSMediaSection::View::Browser;
        },
        20'000));
    EXPECT_EQ(section->viewModel().statusMessage(), "Deleted 1 file.");
    // Asks the fake device itself, so a row that merely vanished from the tree would not be
    // enough.
    EXPECT_FALSE(m_afc.exists("/DCIM/100APPLE/IMG_0003.MOV"));
    ASSERT_EQ(section->browserModel()->rowCount(folder), 2);
    EXPECT_TRUE(browser->isExpanded(folder)) << "the open folder stays open";
    // With the third file gone, the second keeps its place at row 1.
    EXPECT_EQ(section->browserModel()->index(1, 0, folder).data().toString(), "IMG_0002.JPG");
}
