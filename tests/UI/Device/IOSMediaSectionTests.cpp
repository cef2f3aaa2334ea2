/*
 * Exercises the camera roll section on its own, built directly for a fixed device so that no
 * detection is involved. The fake device is filled before show(), and the section then loads by
 * itself and moves between its loading, browser, empty and failed views. Tests wait for the view
 * they need, act through keyboard and mouse, and check the view model, the labels and the files on
 * the fake device together. Delays are switched on when a passing state has to be seen, since
 * without them the tool may finish first.
 */
#include "DeviceFixture.h"
#include "Platform/Paths.h"
#include "UI/Device/IOSMediaDelegate.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

using namespace kelvora;
using namespace kelvora::test;
using View = IOSMediaSection::View;

namespace {

const IOSDevice kPhone{"udid-a", "Anna's iPhone", "17.4.1", 1000, 500};

// Each test starts with four files in three folders. A section built by show() lists them on its
// first load, and files changed afterwards appear after a refresh.
class CameraRollSection : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The extensions mix upper and lower case and include two kinds of video, which the test
        // of the symbols relies on. The folders hold two, one and one files.
        m_afc.addFile("/DCIM/100APPLE/IMG_0001.HEIC");
        m_afc.addFile("/DCIM/100APPLE/IMG_0002.MOV");
        m_afc.addFile("/DCIM/101APPLE/IMG_0100.heic");
        m_afc.addFile("/DCIM/102APPLE/CLIP.m4v");
    }
    IOSMediaSection& show()
    {
        m_section = std::make_unique<IOSMediaSection>(kPhone, QStringList{m_tools.folder()});
        m_section->resize(800, 600);
        m_section->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_section.get()));
        return *m_section;
    }
    // Waits for the section to reach the given view; on a timeout the message carries the number
    // of the view shown instead. The failure returns from this helper only.
    void waitFor(View view) const
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_section->shownView() == view; }, 10'000))
            << "shown " << int(m_section->shownView());
    }
    // The row of a file, its folder opened.
    QModelIndex fileRow(const QString& path) const
    {
        // Searches the folders in order for the row whose path matches exactly and expands that
        // one folder, since a row in a collapsed folder has no place on screen. Without a match
        // the index is invalid and nothing is expanded.
        IOSMediaTreeModel* model = m_section->browserModel();
        for (int folder = 0; folder < model->rowCount(); ++folder) {
            const QModelIndex parent = model->index(folder, 0);
            for (int row = 0; row < model->rowCount(parent); ++row)
                if (model->index(row, 0, parent).data(IOSMediaTreeModel::PathRole) == path) {
                    m_section->browser()->expand(parent);
                    return model->index(row, 0, parent);
                }
        }
        return {};
    }
    // Ticks a file with the keyboard: the row made current, then Space.
    void tick(const QString& path) const
    {
        // Looked up anew on each call, because an index must not be kept across a reload of the
        // model.
        const QModelIndex row = fileRow(path);
        ASSERT_TRUE(row.isValid()) << path.toStdString();
        m_section->browser()->setFocus(Qt::TabFocusReason);
        m_section->browser()->setCurrentIndex(row);
        // Space toggles, so calling this twice for the same file takes the tick away again.
        QTest::keyClick(m_section->browser(), Qt::Key_Space);
    }

    std::unique_ptr<IOSMediaSection> m_section;
};

} // namespace

TEST_F(CameraRollSection, ReadingThenBrowserEmptyOrFailure)
{
    // Holds the first load back for 800 ms so that the loading view can be checked before the list
    // arrives.
    m_afc.setDelay(800);
    IOSMediaSection& section = show();
    EXPECT_EQ(section.shownView(), View::Loading);
    EXPECT_FALSE(section.refreshButton()->isVisible());
    waitFor(View::Browser);
    EXPECT_TRUE(section.refreshButton()->isVisible());
    EXPECT_EQ(section.browserModel()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(section.browser()->isExpanded(section.browserModel()->index(row, 0)))
            << "collapsed at first";
    // The two counts cover the plural and the singular wording.
    EXPECT_EQ(section.browserModel()->index(0, 0).data(IOSMediaTreeModel::CountTextRole), "2 files");
    EXPECT_EQ(section.browserModel()->index(1, 0).data(IOSMediaTreeModel::CountTextRole), "1 file");

    m_afc.setDelay(0);
    // Removes the files but leaves their folders, so folders without any media have to count as an
    // empty camera roll.
    for (const char* path : {"/DCIM/100APPLE/IMG_0001.HEIC", "/DCIM/100APPLE/IMG_0002.MOV",
                             "/DCIM/101APPLE/IMG_0100.heic", "/DCIM/102APPLE/CLIP.m4v"})
        QFile::remove(m_afc.deviceRoot() + path);
    QTest::mouseClick(section.refreshButton(), Qt::LeftButton);
    waitFor(View::Empty);
    EXPECT_TRUE(section.refreshButton()->isVisible());
    EXPECT_FALSE(section.exportButton()->isVisible()) << "no action bar";

    // With the tool itself gone the next load cannot start, which leads to the failure view and
    // its message.
    QFile::remove(m_afc.toolPath());
    QTest::mouseClick(section.refreshButton(), Qt::LeftButton);
    waitFor(View::Failed);
    EXPECT_EQ(section.failureLabel()->text(),
              QString::fromUtf8("afcclient not found \u2014 install libimobiledevice"));
    EXPECT_EQ(section.failureLabel()->palette().color(QPalette::WindowText), Theme::orange());
    EXPECT_FALSE(section.refreshButton()->isVisible()) << "no retry from the failure";
}

TEST_F(CameraRollSection, TicksEnableTheActionsAndSymbolsFollowTheExtension)
{
    IOSMediaSection& section = show();
    waitFor(View::Browser);
    EXPECT_EQ(section.selectedLabel()->text(), "0 files selected");
    EXPECT_FALSE(section.exportButton()->isEnabled());
    EXPECT_FALSE(section.deleteButton()->isEnabled());

    tick("/DCIM/100APPLE/IMG_0002.MOV");
    // Compares the whole set and not just its size, so the tick is known to be on the right file.
    EXPECT_EQ(section.viewModel().selection(), QSet<QString>{"/DCIM/100APPLE/IMG_0002.MOV"});
    EXPECT_EQ(section.selectedLabel()->text(), "1 file selected");
    EXPECT_TRUE(section.exportButton()->isEnabled());
    EXPECT_TRUE(section.deleteButton()->isEnabled());
    tick("/DCIM/100APPLE/IMG_0002.MOV");
    EXPECT_TRUE(section.viewModel().selection().isEmpty()) << "Space unticks too";

    // A click on the tick box ticks; a click on the name does not.
    const QModelIndex heic = fileRow("/DCIM/101APPLE/IMG_0100.heic");
    // Lets the tree lay out the folder just expanded; the rectangle read next depends on it.
    QCoreApplication::processEvents();
    const QRect rect = section.browser()->visualRect(heic);
    // Uses the delegate's own rectangle, so the click follows the tick box if its position in the
    // row changes.
    QTest::mouseClick(section.browser()->viewport(), Qt::LeftButton, {},
                      IOSMediaDelegate::checkboxRect(rect).center());
    EXPECT_EQ(section.viewModel().selection().size(), 1);
    // 40 pixels right of the row's middle is clear of the tick box, so the selection has to stay
    // at one file.
    QTest::mouseClick(section.browser()->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
    EXPECT_EQ(section.viewModel().selection().size(), 1);

    // Compares rendered pixels at 14 by 14, because two icons made separately cannot be compared
    // as objects.
    const auto symbolOf = [&](const QString& path) {
        return fileRow(path).data(Qt::DecorationRole).value<QIcon>().pixmap(14, 14).toImage();
    };
    const QImage video = Symbols::icon(u"video.fill", Theme::purple()).pixmap(14, 14).toImage();
    const QImage photo = Symbols::icon(u"photo.fill", Theme::teal()).pixmap(14, 14).toImage();
    // An upper-case .MOV and a lower-case .m4v get the video symbol and a lower-case .heic the
    // photo symbol, so the case of the extension does not decide.
    EXPECT_EQ(symbolOf("/DCIM/100APPLE/IMG_0002.MOV"), video);
    EXPECT_EQ(symbolOf("/DCIM/102APPLE/CLIP.m4v"), video);
    EXPECT_EQ(symbolOf("/DCIM/101APPLE/IMG_0100.heic"), photo);
    // Were both symbols drawn alike, for instance blank, the comparisons above would prove
    // nothing.
    EXPECT_NE(video, photo);
}

TEST_F(CameraRollSection, ExportByKeyboardDisablesTheActionsWhileItRuns)
{
    // The export writes into this folder, so it is created before the section is used.
    QDir().mkpath(Paths::downloads());
    IOSMediaSection& section = show();
    waitFor(View::Browser);
    tick("/DCIM/100APPLE/IMG_0001.HEIC");
    // Set after the list has loaded, so that it slows the export and not the first reading. The
    // checks that follow need the export to be still running.
    m_afc.setDelay(400);
    section.exportButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section.exportButton(), Qt::Key_Space);
    EXPECT_TRUE(section.viewModel().working());
    EXPECT_FALSE(section.exportButton()->isEnabled());
    EXPECT_FALSE(section.deleteButton()->isEnabled());
    // Qt moves the focus away from a button that gets disabled, so the section has to place it
    // itself; here it goes to the browser.
    EXPECT_TRUE(section.browser()->hasFocus()) << "the keyboard stays in the section";
    EXPECT_EQ(section.statusLabel()->text(), QString::fromUtf8("Exporting 1 file to Downloads\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.viewModel().working(); }, 10'000));
    EXPECT_EQ(section.statusLabel()->text(), "Exported 1 file to Downloads.");
    EXPECT_TRUE(section.statusLabel()->isVisible());
    EXPECT_TRUE(section.exportButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(Paths::downloads() + "/IMG_0001.HEIC"));
}

TEST_F(CameraRollSection, DeleteAsksAndOnlyDeletePermanentlyDeletes)
{
    IOSMediaSection& section = show();
    waitFor(View::Browser);
    tick("/DCIM/100APPLE/IMG_0001.HEIC");
    tick("/DCIM/102APPLE/CLIP.m4v");

    // Opens the dialog through the keyboard. The callers assert on the returned pointer, because
    // ASSERT cannot be used in a function that returns a value.
    const auto openDialog = [&] {
        section.deleteButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(section.deleteButton(), Qt::Key_Space);
        EXPECT_TRUE(section.confirmDelete());
        return section.confirmationDialog();
    };
    QMessageBox* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Delete 2 files from Anna's iPhone?");
    EXPECT_EQ(dialog->informativeText(),
              "This permanently deletes the files from the device. It cannot be undone. "
              "Export anything you want to keep first.");
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The question is withdrawn once the event loop has handled the closing, so it is waited for
    // before the dialog is opened again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.confirmDelete(); }));
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Return); // Cancel is the default
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.confirmDelete(); }));
    // Looks at the commands the fake device received, which would show even an attempt to delete
    // that failed.
    for (const QByteArray& line : m_afc.commandLines())
        EXPECT_FALSE(line.startsWith("rm ")) << "nothing was deleted: " << line.constData();
    // Cancelling twice has kept the ticks, so the dialog opened next asks about the same two
    // files.
    EXPECT_EQ(section.viewModel().selection().size(), 2);

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* destructive = dialog->findChild<QPushButton*>("destructive");
    ASSERT_TRUE(destructive);
    EXPECT_EQ(destructive->text(), "Delete Permanently");
    destructive->setFocus(Qt::TabFocusReason);
    QTest::keyClick(destructive, Qt::Key_Space);
    // Read right after the key press, before the deletion can have ended and replaced the text.
    EXPECT_EQ(section.statusLabel()->text(), QString::fromUtf8("Deleting 2 files\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.confirmDelete(); }));
    // The files are gone and the status is final once the work has ended; the wait for the browser
    // after it covers the reloaded list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.viewModel().working(); }, 10'000));
    waitFor(View::Browser);
    EXPECT_EQ(section.statusLabel()->text(), "Deleted 2 files.");
    EXPECT_FALSE(m_afc.exists("/DCIM/100APPLE/IMG_0001.HEIC"));
    EXPECT_FALSE(m_afc.exists("/DCIM/102APPLE/CLIP.m4v"));
    // The folder 102APPLE lost its only file and is no longer listed, while 100APPLE still has its
    // video: three folders become two.
    EXPECT_EQ(section.browserModel()->rowCount(), 2);
}
