/*
 * Drives the whole device screen as a user would and checks what its widgets show. A test arranges
 * fake tools, backups or camera roll files, calls show() to build a view that loads by itself, and
 * calls waitForLoad() before reading cards, rows and labels. Later changes are arranged the same
 * way and picked up by a refresh or a new scan. Labels are found by object name, so renaming one
 * in the view breaks these tests even when the screen looks the same.
 */
#include "DeviceFixture.h"
#include "Platform/Paths.h"
#include "UI/Device/IOSBackupsList.h"
#include "UI/Device/IOSDeviceView.h"
#include "UI/Device/IOSDeviceViewModel.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Device/UsageBar.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace kelvora;
using namespace kelvora::test;

namespace {

const IOSDeviceView::Outcome kDevices = IOSDeviceView::Outcome::Devices;

QString text(const QWidget* parent, const char* name)
{
    const auto* label = parent->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Owns the view under test. As a member of the derived class it is destroyed before the fake tools
// and devices of the fixture it works with.
class DeviceScreen : public DeviceFixture {
protected:
    // Builds a fresh view on each call and destroys the previous one, so references and pointers
    // taken from an earlier view must not be used afterwards.
    IOSDeviceView& show()
    {
        m_view = std::make_unique<IOSDeviceView>(QStringList{m_tools.folder()});
        m_view->resize(900, 1200);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        return *m_view;
    }
    // Covers the detection and the backup scan but not the camera roll; tests that need its files
    // wait for the section's own view to change.
    void waitForLoad() const
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Checking for an outcome matters on a new view: before loading starts both flags
                // are off, which alone would look like a finished load.
                return m_view->viewModel().deviceResult() && !m_view->viewModel().detecting() &&
                       !m_view->viewModel().scanningBackups();
            },
            20'000));
    }

    std::unique_ptr<IOSDeviceView> m_view;
};

} // namespace

TEST_F(DeviceScreen, ShowsTheOutcomeOfTheDetection)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        IOSDeviceView::Outcome outcome;
        QString title;
    };
    // The order matters: connect() installs tools that stay in the folder, so the case without
    // tools has to run first.
    const Case cases[] = {
        {"no tools", [] {}, IOSDeviceView::Outcome::ToolsMissing, "Device tools not installed"},
        {"nothing connected", [this] { connect({}); }, IOSDeviceView::Outcome::NoDevice,
         "No device connected"},
    };
    // Made before the loop, so each case has one backup to show whatever the detection finds.
    makeBackup("B1", 5000);
    for (const Case& c : cases) {
        c.arrange();
        IOSDeviceView& view = show();
        waitForLoad();
        EXPECT_EQ(view.shownOutcome(), c.outcome) << c.name;
        EXPECT_EQ(text(&view, "title"), c.title) << c.name;
        EXPECT_EQ(view.mediaSection(), nullptr) << c.name;
        EXPECT_EQ(view.backupsList()->rows().size(), 1) << "the backups fill in all the same: " << c.name;
    }
    // The view left over from the loop is that of the last case, with nothing connected.
    EXPECT_EQ(text(&*m_view, "description"),
              "Connect an iPhone or iPad with a cable and tap Trust on the device.");
}

TEST_F(DeviceScreen, OneCardPerDeviceAndTheCameraRollOfTheFirst)
{
    // The first device has usable figures, the second none, and the third more free space than
    // capacity.
    connect({{"udid-a", "Anna's iPhone", "17.4.1", "128000000000", "41500000000"},
             {"udid-b", "iPad", "16.7", "0", "0"},
             {"udid-c", "Old iPhone", "15.8", "64000000000", "70000000000"}});
    IOSDeviceView& view = show();
    waitForLoad();
    ASSERT_EQ(view.shownOutcome(), kDevices);
    const QList<QWidget*>& cards = view.deviceCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(text(cards[0], "name"), "Anna's iPhone");
    EXPECT_EQ(text(cards[0], "version"), "iOS 17.4.1");
    // Used space is the total minus the free space, in decimal units: 128 GB - 41.5 GB = 86.5 GB,
    // which fills about 0.676 of the bar.
    EXPECT_EQ(text(cards[0], "usage"), QString::fromUtf8("86.5 GB used of 128 GB \u2014 41.5 GB free"));
    EXPECT_NEAR(cards[0]->findChild<UsageBar*>()->fraction(), 86.5 / 128, 1e-9);
    // No capacity: name and version, neither bar nor usage.
    EXPECT_EQ(text(cards[1], "version"), "iOS 16.7");
    // The bar and its label must be absent altogether; findChild would also find hidden ones.
    EXPECT_EQ(cards[1]->findChild<UsageBar*>(), nullptr);
    EXPECT_EQ(cards[1]->findChild<QLabel*>("usage"), nullptr);
    // More free than total: an empty bar, and the usage starts at zero.
    EXPECT_EQ(cards[2]->findChild<UsageBar*>()->fraction(), 0);
    // 64 GB - 70 GB would be -6 GB, so the used space is held at zero.
    EXPECT_TRUE(text(cards[2], "usage").startsWith("Zero KB used of 64 GB"))
        << text(cards[2], "usage").toStdString();

    ASSERT_NE(view.mediaSection(), nullptr);
    // Three devices are connected, yet the section belongs to the one listed first.
    EXPECT_EQ(view.mediaSection()->device().udid, "udid-a");
    EXPECT_EQ(view.mediaSection()->titleLabel()->text(), "Photos & Videos on Anna's iPhone");
}

TEST_F(DeviceScreen, RefreshIsDisabledWhileADetectionRunsAndTheCardsStay)
{
    // The delay of 800 ms keeps the detection running while the disabled button is checked.
    connect({{"udid-a", "Anna's iPhone", "17.4.1", "1000", "500"}}, 800);
    IOSDeviceView& view = show();
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    waitForLoad();
    EXPECT_TRUE(view.refreshButton()->isEnabled());

    connect({{"udid-a", "Anna's iPhone", "17.4.1", "1000", "500"}}, 800);
    view.refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.refreshButton(), Qt::Key_Space);
    EXPECT_TRUE(view.viewModel().detecting());
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    EXPECT_EQ(view.deviceCards().size(), 1) << "the card stays until the new outcome";
    // A click on the disabled button must not start or queue another detection, which the count
    // below confirms.
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    waitForLoad();
    // One run from the first load and one from the Space key; the mouse click added none.
    EXPECT_EQ(m_tools.invocations("idevice_id").size(), 2);
    EXPECT_TRUE(view.refreshButton()->isEnabled());
}

// Another device first in the list hands the section that device: its ticks, status and open dialog are
// gone, and the new device's camera roll is listed. The same device keeps all of it.
TEST_F(DeviceScreen, ASwappedDeviceStartsTheCameraRollOver)
{
    // The two devices hold differently named files, so the listed name tells whose camera roll is
    // shown.
    m_afc.device("udid-a").addFile("/DCIM/100APPLE/IMG_0001.HEIC");
    m_afc.device("udid-b").addFile("/DCIM/100APPLE/OTHER.HEIC");
    connect({{"udid-a", "Anna's iPhone", "17.4.1", "1000", "500"}});
    IOSDeviceView& view = show();
    waitForLoad();
    IOSMediaSection* section = view.mediaSection();
    ASSERT_TRUE(section);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return section->shownView() == IOSMediaSection::View::Browser; }, 10'000));
    section->viewModel().setSelected("/DCIM/100APPLE/IMG_0001.HEIC", true);

    settle(view.viewModel().refreshDevices());
    // The same section object is kept for the same device; building a new one would lose the tick.
    EXPECT_EQ(view.mediaSection(), section);
    EXPECT_EQ(section->viewModel().selection().size(), 1) << "same device, same state";

    section->requestDelete();
    ASSERT_TRUE(section->confirmDelete());
    // The first phone is still connected but now second, so it is the change of the first device
    // that resets the section, not an unplugged phone.
    connect({{"udid-b", "Bob's iPhone", "18.0", "1000", "500"},
             {"udid-a", "Anna's iPhone", "17.4.1", "1000", "500"}});
    settle(view.viewModel().refreshDevices());
    // The section object is reused for the new device too, which is why its state has to be reset
    // explicitly.
    ASSERT_EQ(view.mediaSection(), section);
    EXPECT_FALSE(section->confirmDelete()) << "the dialog asked about the other device";
    EXPECT_EQ(section->device().udid, "udid-b");
    EXPECT_TRUE(section->viewModel().selection().isEmpty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return section->shownView() == IOSMediaSection::View::Browser; }, 10'000));
    EXPECT_EQ(section->viewModel().folders().first().files.first().name, "OTHER.HEIC");
    // Closing the dialog on a swap must not count as a confirmation: the ticked file is still on
    // the phone it belongs to.
    EXPECT_TRUE(m_afc.device("udid-a").exists("/DCIM/100APPLE/IMG_0001.HEIC"));

    connect({});
    settle(view.viewModel().refreshDevices());
    // With no device the screen has no section any more, so the pointer held above must not be
    // used from here on.
    EXPECT_EQ(view.mediaSection(), nullptr);
}

TEST_F(DeviceScreen, BackupRowsAndTheirCaptions)
{
    makeBackup("NoInfo", 10000);
    // Noon UTC falls on the same calendar day in most time zones, so the expected captions do not
    // depend on where the test runs.
    makeBackup("DateOnly", 20000,
               stringEntry("Device Name", "iPad") + dateEntry("Last Backup Date", "2026-11-02T12:00:00Z"));
    makeBackup("Both", 30000,
               stringEntry("Device Name", "Anna's iPhone") + stringEntry("Product Version", "17.4.1") +
                   dateEntry("Last Backup Date", "2025-03-14T12:00:00Z"));
    IOSDeviceView& view = show();
    waitForLoad();
    const IOSBackupsList* list = view.backupsList();
    ASSERT_EQ(list->shownView(), IOSBackupsList::View::List);
    ASSERT_EQ(list->rows().size(), 3);
    // Not the order in which the backups were made. A missing version leaves the caption starting
    // with its dot, and a backup without either part has an empty caption.
    const std::pair<QString, QString> expected[] = {
        {"Anna's iPhone", QString::fromUtf8("iOS 17.4.1  \u00b7 last backup Mar 14, 2025")},
        {"iPad", QString::fromUtf8("\u00b7 last backup Nov 2, 2026")},
        {"NoInfo", ""},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(list->rows()[i], "name"), expected[i].first);
        EXPECT_EQ(text(list->rows()[i], "caption"), expected[i].second);
    }
    // Dividers stand between rows, so three rows have two.
    EXPECT_EQ(list->findChildren<QWidget*>("divider").size(), 2);

    QDir(path("Library/Application Support/MobileSync/Backup/Both")).removeRecursively();
    QDir(path("Library/Application Support/MobileSync/Backup/DateOnly")).removeRecursively();
    settle(view.viewModel().scanBackups());
    // Dividers of removed rows have to be really gone by now, since the search below would find
    // hidden ones as well.
    EXPECT_EQ(list->rows().size(), 1);
    EXPECT_EQ(list->findChildren<QWidget*>("divider").size(), 0) << "one backup: no divider at all";
}

TEST_F(DeviceScreen, ABackupGoesToTheTrashOnlyAfterMoveToTrashByKeyboard)
{
    const QString backup = makeBackup("B1", 5000, stringEntry("Device Name", "Anna's iPhone"));
    IOSDeviceView& view = show();
    waitForLoad();
    IOSBackupsList* list = view.backupsList();
    ASSERT_EQ(list->trashButtons().size(), 1);

    // Opens the dialog by keyboard and returns it. It uses EXPECT because ASSERT cannot be used in
    // a function that returns a value, so callers check the pointer themselves.
    const auto openDialog = [&] {
        list->trashButtons().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list->trashButtons().first(), Qt::Key_Space);
        QMessageBox* dialog = list->confirmationDialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        EXPECT_TRUE(list->backupToDelete());
        return dialog;
    };
    QMessageBox* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Delete backup of Anna's iPhone?");
    EXPECT_EQ(dialog->informativeText(),
              "You won't be able to restore this device from this backup afterwards.");
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The dialog goes away through the event loop, not within the key press, so its end has to be
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->confirmationDialog(); }));
    // Cancelling also forgets the chosen backup, so no later confirmation can act on it.
    EXPECT_FALSE(list->backupToDelete());

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Return); // the default button is Cancel
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->confirmationDialog(); }));
    // Neither Escape nor Return has moved the folder.
    EXPECT_TRUE(QFileInfo::exists(backup));

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* destructive = dialog->findChild<QPushButton*>("destructive");
    ASSERT_TRUE(destructive);
    EXPECT_EQ(destructive->text(), "Move to Trash");
    destructive->setFocus(Qt::TabFocusReason);
    QTest::keyClick(destructive, Qt::Key_Space);
    // Read before any event is handled: the list switches to measuring as soon as the deletion is
    // confirmed. The wait below relies on this, because the scanning flag is already on when it
    // begins.
    EXPECT_EQ(list->shownView(), IOSBackupsList::View::Measuring);
    waitForLoad();
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(QFileInfo::exists(Paths::trashFolder() + "/files/B1"));
    // The scan after the move found nothing left, so the list is empty without a refresh.
    EXPECT_EQ(list->shownView(), IOSBackupsList::View::Empty);
    EXPECT_FALSE(list->backupToDelete());
}
