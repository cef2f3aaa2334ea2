/*
 * Exercises the settings window: its two tabs, the two cleaning switches, the row about disk
 * access and the version text. The switches are checked in both directions, from click to stored
 * setting and from stored setting to switch, and then through a scan screen that was built before
 * they changed. Missing disk access is faked with plain files standing where folders are expected.
 * The row probes when its tab is shown, so a change on disk stays unseen until the tab or the
 * window is shown again.
 */
#include "App/AppState.h"
#include "Core/FullDiskAccess.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Settings.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Shell/GeneralSettingsView.h"
#include "UI/Shell/SettingsView.h"
#include "UI/Theme/FocusRing.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Theme.h"

#include "support/Gallery.h"
#include "support/TempHome.h"
#include "UI/Scan/TestScanners.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

class SettingsWindow : public test::TempHome {
protected:
    // Drops an opener that captured a test's local list, since the static opener would outlive
    // that list.
    void TearDown() override { FullDiskAccess::setUrlOpener({}); }

    // Replaces the window of an earlier call, which is destroyed, so a test that calls this in a
    // loop has to take the new reference each time. Without an argument the window reads the
    // program's own info dictionary.
    SettingsView&
    showWindow(AboutSettingsView::InfoDictionary info = AboutSettingsView::defaultInfoDictionary())
    {
        m_window = std::make_unique<SettingsView>(std::move(info));
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_window;
    }

    std::unique_ptr<SettingsView> m_window;
};

TEST_F(SettingsWindow, GeneralAndAboutTabsInAFixedWindow)
{
    SettingsView& window = showWindow();
    EXPECT_EQ(window.size(), QSize(460, 320));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    ASSERT_EQ(window.count(), 2);
    EXPECT_EQ(window.tabText(0), "General");
    EXPECT_EQ(window.tabText(1), "About");
    EXPECT_EQ(window.currentWidget(), window.general());
    EXPECT_EQ(window.widget(1), window.about());
}

TEST_F(SettingsWindow, SwitchesStartOnAndTurningThemOffMakesTheNextCleanDeleteWithoutAsking)
{
    SettingsView& window = showWindow();
    QAbstractButton* trash = window.general()->moveToTrashToggle();
    QAbstractButton* confirm = window.general()->confirmBeforeCleaningToggle();
    EXPECT_EQ(trash->text(), "Move files to Trash instead of deleting");
    EXPECT_EQ(confirm->text(), "Ask for confirmation before cleaning");
    EXPECT_TRUE(trash->isChecked());
    EXPECT_TRUE(confirm->isChecked());

    // A scan screen already open when the switches change.
    AppState state;
    // A real file whose 4000 bytes match the size given to the scan item, because the test ends by
    // checking that cleaning removed it from disk.
    const QString file = writeFile("Library/Caches/com.example.app/cache.db", QByteArray(4000, 'x'));
    auto scanner = std::make_shared<test::ImmediateScanner>(
        QList<ScanItem>{ScanItem(file, std::nullopt, "User Caches", 4000, true)});
    // The factory returns the same scanner whichever module is asked for, so the screen works on
    // the one prepared file.
    ScanView scan(CleanerModule::systemJunk, state, [&](CleanerModule) { return scanner; });
    scan.show();

    QTest::mouseClick(trash, Qt::LeftButton);
    // By keyboard as well.
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Space);
    EXPECT_FALSE(trash->isChecked());
    EXPECT_FALSE(Settings::moveToTrashInsteadOfDelete());
    EXPECT_FALSE(Settings::confirmBeforeCleaning());

    QTest::mouseClick(scan.startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.shownView() == ScanView::View::Results; }));
    // With confirmation off, this single click has to carry the clean through to the Cleaned view.
    QTest::mouseClick(scan.results()->cleanButton(), Qt::LeftButton);
    EXPECT_FALSE(scan.confirmClean()) << "no dialog";
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.shownView() == ScanView::View::Cleaned; }));
    EXPECT_FALSE(QFile::exists(file));
    // isEmpty() is also true for a folder that does not exist, so this holds whether or not a
    // Trash folder was made.
    EXPECT_TRUE(QDir(Paths::trashFolder() + "/files").isEmpty())
        << "deleted for good, not moved to the Trash";
}

TEST_F(SettingsWindow, SwitchesFollowTheStoredSettings)
{
    Settings::setMoveToTrashInsteadOfDelete(true);
    SettingsView& window = showWindow();
    // Changed while the window is already open: the switch has to follow at once, without the tab
    // being shown again.
    Settings::setConfirmBeforeCleaning(false);
    EXPECT_FALSE(window.general()->confirmBeforeCleaningToggle()->isChecked());
    EXPECT_TRUE(window.general()->moveToTrashToggle()->isChecked());
    Settings::setMoveToTrashInsteadOfDelete(false);
    EXPECT_FALSE(window.general()->moveToTrashToggle()->isChecked());
}

TEST_F(SettingsWindow, PermissionsRowProbesWhenTheTabIsShownNotOnGrant)
{
    // One denied place is enough to report missing access. Here it is the TCC folder, with nothing
    // written at Library/Safari; the end of the test turns the two round.
    writeFile("Library/Application Support/com.apple.TCC"); // exists, cannot be listed
    QList<QUrl> opened;
    FullDiskAccess::setUrlOpener([&](const QUrl& url) { opened << url; });
    SettingsView& window = showWindow();
    GeneralSettingsView* general = window.general();
    EXPECT_FALSE(general->fullDiskAccess());
    EXPECT_EQ(general->permissionTitle()->text(), "Full Disk Access");
    EXPECT_EQ(general->permissionSymbol()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(general->permissionSymbol()->color(), Theme::orange());
    ASSERT_TRUE(general->grantButton()->isVisible());
    EXPECT_EQ(general->grantButton()->text(), QString::fromUtf8("Grant\u2026"));

    // Access is granted on disk before the click, so a probe made by the button would show up as a
    // changed row.
    ASSERT_TRUE(QFile::remove(path("Library/Application Support/com.apple.TCC")));
    makeDir("Library/Application Support/com.apple.TCC");
    QTest::mouseClick(general->grantButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{FullDiskAccess::settingsUrl()});
    EXPECT_FALSE(general->fullDiskAccess()) << "Grant… does not probe";
    EXPECT_TRUE(general->grantButton()->isVisible());

    // Leaving the tab and coming back shows it again, and that is what makes the row probe.
    window.setCurrentWidget(window.about());
    window.setCurrentWidget(general);
    EXPECT_TRUE(general->fullDiskAccess());
    EXPECT_EQ(general->permissionSymbol()->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(general->permissionSymbol()->color(), Theme::green());
    EXPECT_FALSE(general->grantButton()->isVisible());

    // Reopening the window probes too.
    writeFile("Library/Safari");
    // With this folder gone, the file just written at Library/Safari is what denies access.
    ASSERT_TRUE(QDir(path("Library/Application Support/com.apple.TCC")).removeRecursively());
    // The General tab is still the current one, so showing the window shows that tab too and the
    // row probes.
    window.hide();
    window.show();
    EXPECT_FALSE(general->fullDiskAccess());
    EXPECT_TRUE(general->grantButton()->isVisible());
}

TEST_F(SettingsWindow, AboutShowsTheBundleVersionOrADash)
{
    // Numbers the bundles, so that each call of plist writes to a folder of its own, from
    // Fixture1.app to Fixture3.app.
    int bundles = 0;
    // Writes the property list at once but returns a function that reads it when called. The path
    // is captured by value because that function outlives this call. A list that cannot be read
    // gives an empty map, which looks the same as a missing version.
    const auto plist = [&](const QByteArray& entry) {
        const QString file =
            writeFile(QString("Fixture%1.app/Contents/Info.plist").arg(++bundles),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Kelvora</string>" +
                          entry + "</dict></plist>\n");
        return [file] { return PropertyList::readFile(file).value_or(QVariant()).toMap(); };
    };
    // The version has to be stored as text. The integer 2 is not turned into "Version 2" but gives
    // the same dash as an absent key.
    const struct {
        const char* name;
        AboutSettingsView::InfoDictionary info;
        QString version;
    } cases[] = {
        {"text", plist("<key>CFBundleShortVersionString</key><string>2.4.1</string>"), "Version 2.4.1"},
        {"a number", plist("<key>CFBundleShortVersionString</key><integer>2</integer>"), "Version —"},
        {"absent", plist({}), "Version —"},
        {"the program's own", AboutSettingsView::defaultInfoDictionary(), "Version 1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsView& window = showWindow(c.info);
        window.setCurrentWidget(window.about());
        EXPECT_EQ(window.about()->versionLabel()->text().toStdString(), c.version.toStdString());
    }
}

TEST_F(SettingsWindow, Gallery)
{
    writeFile("Library/Safari");
    Settings::setMoveToTrashInsteadOfDelete(true);
    Settings::setConfirmBeforeCleaning(true);
    SettingsView& window = showWindow();
    test::saveToGallery(window, "settings-general-access-missing");
    window.setCurrentWidget(window.about());
    test::saveToGallery(window, "settings-about");
    // Access is granted while the About tab is in front, so going back to General probes again and
    // the second picture of that tab shows the granted row.
    QFile::remove(path("Library/Safari"));
    window.setCurrentWidget(window.general());
    Settings::setConfirmBeforeCleaning(false);
    // With the keyboard focus on a switch.
    FocusRing::install();
    // Keyboard focus goes to a widget in the active window, and the Tab reason marks it as reached
    // by keyboard and not by mouse.
    window.activateWindow();
    window.general()->confirmBeforeCleaningToggle()->setFocus(Qt::TabFocusReason);
    test::saveToGallery(window, "settings-general-access-granted");
}

} // namespace
