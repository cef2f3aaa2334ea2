/*
 * Drives a ScanView through its pages with mouse clicks and checks what it shows: idle, scanning,
 * all clean, results, the confirmation dialog and the cleaned summary. The tests queue scanners in
 * m_scanners.next, press a start or rescan button, then wait for the expected page before using
 * its widgets, because scans and cleans finish through the event loop. Where a check follows a
 * click with no wait, the change has to be immediate. Findings name files by path, so a clean is
 * checked on disk and in the Trash as well as in the labels. Loops that build several views drop
 * the old one with m_view.reset() before the next round.
 */
#include "App/AppState.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/NumericTextLabel.h"

#include "UI/Scan/ScanScreen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::test;

TEST_F(ScanScreen, StartShowsProgressAndCancelReturnsToIdle)
{
    ScanView& view = makeView(CleanerModule::largeFiles);
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);
    EXPECT_EQ(view.startButton()->text(), "Start Scan");

    // More than 300 characters cannot fit in 420 pixels, so the label has to elide. The
    // recognisable start and end let the checks below tell that the middle was cut.
    const QString longPath = "/Users/someone/" + QString(300, 'x') + "/end.bin";
    // The scanner reports once and then waits, which holds the view on Scanning for as long as the
    // test needs. Its report of 1500000 bytes is the source of "1.5 MB found", so the figure
    // counts in decimal units.
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw,
                                                   ScanProgress{longPath, 3, 1500000});
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    waitForView(ScanView::View::Scanning);
    // Polled rather than read once: the report has to travel from the running scan to the label,
    // and the label may show other figures on its way to the final one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.foundLabel()->text() == "1.5 MB found"; }));
    EXPECT_EQ(view.currentPathLabel()->text(), longPath);
    // One line, its middle elided, no wider than 420.
    EXPECT_LE(view.currentPathLabel()->width(), 420);
    // text() gives back the whole path, while shownText() is what is left of it after eliding, so
    // both are checked.
    EXPECT_TRUE(view.currentPathLabel()->shownText().startsWith("/Users/"));
    EXPECT_TRUE(view.currentPathLabel()->shownText().endsWith("end.bin"));
    EXPECT_TRUE(view.currentPathLabel()->shownText().contains(QChar(0x2026)));

    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    // There is no wait before this check: cancelling returns to idle without waiting for the scan
    // itself to end.
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);
    // The scan is left to end and its posted calls are delivered before the second look at the
    // view, so a late result from the cancelled scan would show up here if it moved the page.
    view.viewModel().scanTask().waitForFinished();
    waitForPosted();
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);

    // The next scan's figure starts at zero at once, not rolling down from the last one.
    m_blocking->release();
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw);
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    // Read straight after the click, before the new scanner's own first report is waited for. The
    // last scan left 1.5 MB here, so the zero has to come from starting the scan.
    EXPECT_EQ(view.foundLabel()->text(), "Zero KB found");
    EXPECT_FALSE(view.foundLabel()->isTransitioning());
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
}

TEST_F(ScanScreen, NothingFoundShowsAllCleanAndScanAgain)
{
    ScanView& view = makeView(CleanerModule::duplicates);
    scanWith({});
    waitForView(ScanView::View::AllClean);
    ASSERT_NE(view.allCleanScanAgainButton(), nullptr);
    EXPECT_EQ(view.allCleanScanAgainButton()->text(), "Scan Again");
    scanWith({}, view.allCleanScanAgainButton());
    // The page alone cannot prove that a second scan ran, because both end on AllClean. The count
    // of scanners handed out can.
    EXPECT_EQ(m_scanners.handedOut, 2);
    waitForView(ScanView::View::AllClean);
    // A module without a scanner: the start action does nothing.
    QTest::mouseClick(view.allCleanScanAgainButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::AllClean);
}

TEST_F(ScanScreen, CleanFollowsBothSettingsAtTheMomentOfThePress)
{
    struct Case {
        bool confirm;
        bool trash;
    };
    // The four pairs cover both settings independently: the first decides whether a dialog comes
    // between the press and the clean, the second what happens to the files.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "confirm " << c.confirm << " trash " << c.trash);
        Settings::setConfirmBeforeCleaning(c.confirm);
        Settings::setMoveToTrashInsteadOfDelete(c.trash);
        ScanView& view = makeView();
        // The checks below rest on this list: its first two findings are selected and add up to
        // 5000 bytes, and the third is not selected.
        const QList<ScanItem> findings = fixtureFindings();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        // Earlier rounds may have left entries in the Trash, so the names are taken before the
        // press and only the growth is compared later.
        const QStringList trashedBefore = trashedNames();

        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        // With confirmation on, the press only opens the dialog and the destructive button starts
        // the clean. With it off, the press starts the clean itself, so the checks after this
        // block hold for both paths.
        if (c.confirm) {
            ASSERT_TRUE(view.confirmClean());
            QMessageBox* dialog = view.confirmationDialog();
            EXPECT_EQ(dialog->text(), "Clean 2 items?");
            EXPECT_EQ(dialog->informativeText(),
                      c.trash ? "5 KB will be moved to Trash. You can restore it from there."
                              : "5 KB will be permanently deleted.");
            // The button is found by its role, not by its text, so that its wording can be checked
            // on its own for each setting.
            QAbstractButton* destructive = nullptr;
            for (QAbstractButton* button : dialog->buttons())
                if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
                    destructive = button;
            ASSERT_NE(destructive, nullptr);
            EXPECT_EQ(destructive->text(), c.trash ? "Move to Trash" : "Delete Permanently");
            EXPECT_NE(dialog->button(QMessageBox::Cancel), nullptr);
            // While the dialog is open the phase is still Results: nothing is cleaned before the
            // destructive button is pressed.
            EXPECT_EQ(view.viewModel().phase(), ScanViewModel::Phase(ScanViewModel::Results{}));
            QTest::mouseClick(destructive, Qt::LeftButton);
            EXPECT_FALSE(view.confirmClean());
        }
        EXPECT_NE(view.shownView(), ScanView::View::Results);
        waitForView(ScanView::View::Cleaned);
        EXPECT_EQ(view.freedLabel()->text(), "5 KB cleaned");
        // The summary reads the same for both settings, so the Trash count below is what tells
        // moving from deleting.
        EXPECT_EQ(view.doneCountLabel()->text(), "2 items moved to Trash or removed");
        EXPECT_FALSE(view.failedCountLabel()->isVisible());
        EXPECT_FALSE(QFile::exists(findings[0].url));
        EXPECT_FALSE(QFile::exists(findings[1].url));
        EXPECT_TRUE(QFile::exists(findings[2].url)) << "not selected, not cleaned";
        EXPECT_EQ(trashedNames().size() - trashedBefore.size(), c.trash ? 2 : 0);
        // The setting holds the last clean alone: it is still 5000 after the fourth round, not a
        // running total of 20000.
        EXPECT_EQ(Settings::lastCleanedBytes(), 5000);
        m_view.reset();
    }
}

TEST_F(ScanScreen, DialogFollowsASettingChangedWhileItIsOpen)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    ASSERT_TRUE(view.confirmClean());
    // Changed underneath the open dialog. The text is read next without a wait, so the dialog has
    // to be up to date by the time the setter returns.
    Settings::setMoveToTrashInsteadOfDelete(false);
    QMessageBox* dialog = view.confirmationDialog();
    EXPECT_EQ(dialog->informativeText(), "5 KB will be permanently deleted.");
    const QStringList trashedBefore = trashedNames();
    for (QAbstractButton* button : dialog->buttons())
        if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
            QTest::mouseClick(button, Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(trashedNames(), trashedBefore) << "deleted, as the setting said at the press";
    EXPECT_FALSE(QFile::exists(findings[0].url));
}

TEST_F(ScanScreen, CancellingTheDialogChangesNothing)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    // Kept to show that dismissing the dialog leaves the ticks as they were, not just the files.
    const QSet<QUuid> selection = view.viewModel().selection();
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    ASSERT_TRUE(view.confirmClean());
    QTest::mouseClick(view.confirmationDialog()->button(QMessageBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(view.confirmClean());
    // Posted calls are delivered first, so a clean started by mistake would have a chance to
    // change the page before it is checked.
    waitForPosted();
    EXPECT_EQ(view.shownView(), ScanView::View::Results);
    EXPECT_EQ(view.viewModel().selection(), selection);
    for (const ScanItem& item : findings)
        EXPECT_TRUE(QFile::exists(item.url));
}

TEST_F(ScanScreen, CleanedSummaryNamesWhatCouldNotBeRemoved)
{
    // Without confirmation the press on the clean button starts the clean directly, and no dialog
    // has to be answered in the loop.
    Settings::setConfirmBeforeCleaning(false);
    struct Case {
        int missing; // findings that no longer exist, so their removal fails
        QString done;
        QString failed;
        QString symbol;
    };
    const Case cases[] = {
        {0, "3 items moved to Trash or removed", "", "checkmark.circle.fill"},
        {1, "3 items moved to Trash or removed", "1 item could not be removed",
         "exclamationmark.triangle.fill"},
        {2, "3 items moved to Trash or removed", "2 items could not be removed",
         "exclamationmark.triangle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        ScanView& view = makeView();
        QList<ScanItem> findings = fixtureFindings();
        // The paths are never written to disk, which is what makes their removal fail. They go in
        // at index 1, between fixture findings, so the failures have successes on both sides.
        for (int i = 0; i < c.missing; ++i)
            findings.insert(1, ScanItem(path(QStringLiteral("Library/Caches/gone-%1").arg(i)), std::nullopt,
                                        "User Caches", 10, true));
        scanWith(findings);
        waitForView(ScanView::View::Results);
        // One fixture finding starts unticked, so the toggle ticks everything. That is why the
        // done count is 3 here and not the 2 of a plain clean.
        view.viewModel().toggleSelectAll();
        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        waitForView(ScanView::View::Cleaned);
        EXPECT_EQ(view.doneCountLabel()->text(), c.done);
        EXPECT_EQ(view.failedCountLabel()->isVisible(), c.missing > 0);
        EXPECT_EQ(view.failureList()->isVisible(), c.missing > 0);
        if (c.missing > 0) {
            EXPECT_EQ(view.failedCountLabel()->text(), c.failed);
        }
        EXPECT_EQ(view.cleanedSymbol(), c.symbol);

        // One row per failed item, in item order: its path and the system's reason.
        const auto& result = std::get<ScanViewModel::Cleaned>(view.viewModel().phase()).result;
        ASSERT_EQ(view.failureList()->count(), c.missing);
        for (int i = 0; i < c.missing; ++i) {
            // Inserting at index 1 each time reversed the names: with two missing, row 0 is gone-1
            // (2 - 1 - 0) and row 1 is gone-0.
            const QString row = view.failureList()->item(i)->text();
            EXPECT_EQ(row, result.failures[i].url + " — " + result.failures[i].message);
            EXPECT_TRUE(
                row.startsWith(path(QStringLiteral("Library/Caches/gone-%1").arg(c.missing - 1 - i))));
            EXPECT_FALSE(result.failures[i].message.isEmpty());
        }
        EXPECT_EQ(view.cleanedScanAgainButton()->text(), "Scan Again");
        m_view.reset();
    }

    // After a clean with failures, one without shows the plain check again.
    ScanView& view = makeView();
    // A single finding with no file behind it, so the whole clean fails and the summary shows the
    // warning symbol.
    scanWith({ScanItem(path("Library/Caches/gone"), std::nullopt, "User Caches", 10, true)});
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(view.cleanedSymbol(), "exclamationmark.triangle.fill");
    // The same view goes on from its summary page, so a symbol or failure list left over from the
    // last clean would show. writeFile puts a real file at the path, and its removal succeeds.
    scanWith({ScanItem(writeFile("Library/Caches/there"), std::nullopt, "User Caches", 10, true)},
             view.cleanedScanAgainButton());
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(view.cleanedSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(view.doneCountLabel()->text(), "1 item moved to Trash or removed");
    EXPECT_FALSE(view.failureList()->isVisible());
}

// What is already in the Trash is deleted for good whatever the setting says: the dialog says which part
// goes to the Trash and which is gone for good.
TEST_F(ScanScreen, DialogSaysWhatIsDeletedForGoodWhenTheTrashIsTicked)
{
    const QString trash = Paths::trashFolder();
    // Only the folders are made. The files named by the findings are not needed, because the
    // dialog's figures come from the sizes given to the items and each round ends with Cancel.
    QDir().mkpath(trash + "/files");
    struct Case {
        const char* name;
        bool moveToTrash;
        // Keys into the map of items built for each round.
        QStringList ticked; // "trash", "in-trash", "sibling", "file"
        QString title;
        QString message;
        QString button;
    };
    // The sums follow from the sizes below: trash 4000, in-trash 2000, sibling 1000, file 3000.
    // The Trash and a file split into 3 KB moved and 4 KB deleted; the Trash with an item inside
    // it is plainly added up to 6 KB. The sibling's path merely begins with the same characters,
    // so it counts as outside and gives 1000 + 3000 = 4 KB moved. With the setting off there is
    // nothing to split, and 3000 + 4000 gives one figure of 7 KB.
    const Case cases[] = {
        {"the Trash and a file",
         true,
         {"trash", "file"},
         "Clean 2 items?",
         "3 KB will be moved to Trash. You can restore it from there. 4 KB already in the Trash will be "
         "permanently deleted.",
         "Move to Trash"},
        {"only what is in the Trash",
         true,
         {"in-trash"},
         "Clean 1 item?",
         "2 KB will be permanently deleted.",
         "Delete Permanently"},
        {"the Trash and something in it",
         true,
         {"trash", "in-trash"},
         "Clean 2 items?",
         "6 KB will be permanently deleted.",
         "Delete Permanently"},
        {"a sibling whose name starts like the Trash's",
         true,
         {"sibling", "file"},
         "Clean 2 items?",
         "4 KB will be moved to Trash. You can restore it from there.",
         "Move to Trash"},
        {"deleting, the Trash and a file",
         false,
         {"trash", "file"},
         "Clean 2 items?",
         "7 KB will be permanently deleted.",
         "Delete Permanently"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::setMoveToTrashInsteadOfDelete(c.moveToTrash);
        const QMap<QString, ScanItem> all{
            {"trash", ScanItem(trash, QStringLiteral("Trash"), "Trash", 4000, true)},
            {"in-trash", ScanItem(trash + "/files/old.bin", std::nullopt, "Trash", 2000, true)},
            {"sibling", ScanItem(trash + "-old", std::nullopt, "Caches", 1000, true)},
            {"file", ScanItem(path("Library/Caches/one"), std::nullopt, "Caches", 3000, true)},
        };
        QList<ScanItem> findings;
        // The fallback to the first item is never used, since the map holds every key the cases
        // name.
        for (const QString& key : c.ticked)
            findings.append(all.value(key, all.first()));
        // Left unticked in each case: if its 9000 bytes or its count slipped in, the titles and
        // sums would no longer match.
        findings.append(ScanItem(path("Library/Caches/unticked"), std::nullopt, "Caches", 9000, false));
        ScanView& view = makeView();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        ASSERT_TRUE(view.confirmClean());
        QMessageBox* dialog = view.confirmationDialog();
        EXPECT_EQ(dialog->text(), c.title);
        EXPECT_EQ(dialog->informativeText(), c.message);
        QString destructive;
        for (QAbstractButton* button : dialog->buttons())
            if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
                destructive = button->text();
        EXPECT_EQ(destructive, c.button);
        // Cancelling ends the round with nothing removed, the Trash folder included, so the next
        // case starts from the same state.
        QTest::mouseClick(dialog->button(QMessageBox::Cancel), Qt::LeftButton);
        m_view.reset();
    }
}

TEST_F(ScanScreen, RequestsAreTakenUpOnlyWhenIdleAndOnlyForThisModule)
{
    // A request pending before the screen comes into view starts it there.
    m_state.requestScan(CleanerModule::systemJunk);
    // Queued before the view is made, because makeView() already takes up the pending request and
    // needs a scanner at that point.
    m_blocking = std::make_shared<BlockingScanner>(fixtureFindings(), BlockingScanner::OnStop::Throw);
    m_scanners.next.append(m_blocking);
    ScanView& view = makeView();
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    EXPECT_FALSE(m_state.pendingScan());

    // While busy: consumed and dropped, with no scanner asked for (one stands ready all the same).
    m_scanners.next.append(std::make_shared<ImmediateScanner>(QList<ScanItem>{}));
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_FALSE(m_state.pendingScan());
    EXPECT_EQ(m_scanners.handedOut, 1);
    // Lets the first scan return its findings. The results page therefore belongs to that scan,
    // not to the request dropped in the meantime.
    m_blocking->release();
    waitForView(ScanView::View::Results);
    const QList<ScanItem> shown = view.viewModel().items();

    // While showing results: the list stays as it is.
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_FALSE(m_state.pendingScan());
    EXPECT_EQ(m_scanners.handedOut, 1);
    EXPECT_EQ(view.viewModel().items(), shown);
    EXPECT_EQ(view.shownView(), ScanView::View::Results);

    // Another module's request is left for that module's screen.
    m_state.setPendingScan(CleanerModule::largeFiles);
    EXPECT_EQ(m_state.pendingScan(), CleanerModule::largeFiles);
    EXPECT_EQ(view.viewModel().items(), shown);

    // Rescan still works normally afterwards.
    m_scanners.next.clear();
    scanWith({}, view.results()->rescanButton());
    waitForView(ScanView::View::AllClean);
    // The two are the first scan and this rescan; the requests made while busy and while showing
    // results added none.
    EXPECT_EQ(m_scanners.handedOut, 2);

    // Idle and shown: a request starts a scan at once.
    m_view.reset();
    ScanView& idle = makeView();
    // The scanner has to be in place before the request, since starting without one does nothing
    // and the view would stay idle.
    m_scanners.next.append(std::make_shared<ImmediateScanner>(QList<ScanItem>{}));
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_EQ(idle.shownView(), ScanView::View::Scanning);
    waitForView(ScanView::View::AllClean);
}
