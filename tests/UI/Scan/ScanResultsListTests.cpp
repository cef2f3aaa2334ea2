// The results list of the scan screen: ticking, Select All, the keyboard and the focus, and where a new
// list opens.

#include "UI/Theme/FocusRing.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/Theme.h"

#include "UI/Scan/ScanScreen.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolTip>

using namespace kelvora;
using namespace kelvora::test;

// Walks one results list through its ticking states, checking after each step that the view
// model's selection, the totals and the button labels agree.
TEST_F(ScanScreen, ResultsTickUntickAndSelectAll)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    ScanResultsList& results = *view.results();
    ScanResultsModel& model = *results.model();

    // Sections by category in order of first appearance; the rows ticked are the pre-selected ones.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const bool section = index.data(ScanResultsModel::IsSectionRole).toBool();
        // Each row becomes one string: a heading in brackets, or a finding with + or - for its
        // tick and "shield" when it was not pre-selected. One comparison then covers order,
        // grouping and ticks.
        rows << (section
                     ? "[" + index.data().toString() + "]"
                     : index.data().toString() +
                           (index.data(Qt::CheckStateRole) == Qt::Checked ? " +" : " -") +
                           (index.data(ScanResultsModel::SelectableByDefaultRole).toBool() ? "" : " shield"));
    }
    // The findings arrive as one, app.log, kept. The last belongs to User Caches, so it moves up
    // under the first heading, ahead of app.log.
    EXPECT_EQ(rows, (QStringList{"[User Caches]", "one +", "kept - shield", "[Log Files]", "app.log +"}));
    // The ticked findings are 3000 and 2000 bytes; the unticked 1000 make up the 6 KB found.
    EXPECT_EQ(results.selectedTotal()->text(), "5 KB");
    EXPECT_EQ(results.foundTotal()->text(), "selected of 6 KB found");
    EXPECT_EQ(results.selectionButton()->text(), "Select All");
    EXPECT_TRUE(results.cleanButton()->isEnabled());

    // Hovering the shield tells why the finding was not pre-selected.
    {
        QListView* list = results.list();
        const QModelIndex index = model.index(model.rowOf(findings[2]));
        // The delegate paints its rows, so there is no shield widget to hover. Its position comes
        // from the delegate's own geometry, which needs an option holding the row's rectangle in
        // the viewport.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        auto* delegate = static_cast<ScanResultDelegate*>(list->itemDelegate());
        const QPoint shield = delegate->rowGeometry(option, index).shield.center().toPoint();
        // The centre of an empty rectangle would be a meaningless place to hover, so this stops
        // the test first.
        ASSERT_FALSE(delegate->rowGeometry(option, index).shield.isEmpty());
        EXPECT_TRUE(delegate->rowGeometry(option, model.index(model.rowOf(findings[0]))).shield.isEmpty());
        QHelpEvent help(QEvent::ToolTip, shield, list->viewport()->mapToGlobal(shield));
        // sendEvent returns after the event was handled, so the tooltip text can be read right
        // away. It goes to the viewport, where an item view receives its mouse and help events.
        QCoreApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), "Not selected by default — may be in use or needed by the system.");
    }

    // Ticking the last unticked row by hand: the shield stays, the total grows, the label turns.
    clickCheckbox(findings[2]);
    // findings[2] was the only one left out, so all three are now ticked and the label below must
    // turn.
    EXPECT_TRUE(view.viewModel().selection().contains(findings[2].id));
    EXPECT_FALSE(
        model.index(model.rowOf(findings[2])).data(ScanResultsModel::SelectableByDefaultRole).toBool());
    EXPECT_EQ(results.selectedTotal()->text(), "6 KB");
    // text() already gives the final figure while the animation is still running, so the checks on
    // totals need no wait.
    EXPECT_TRUE(results.selectedTotal()->isTransitioning()) << "the total rolls to its new figure";
    EXPECT_EQ(results.selectionButton()->text(), "Deselect All");

    // A click on a row outside its checkbox changes nothing.
    QListView* list = results.list();
    const QRect row = list->visualRect(model.index(model.rowOf(findings[0])));
    // The middle of the row lies well away from the checkbox.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_EQ(view.viewModel().selection().size(), 3);

    // With everything ticked the same button clears the selection, and an empty selection disables
    // Clean.
    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    EXPECT_TRUE(view.viewModel().selection().isEmpty());
    EXPECT_FALSE(results.cleanButton()->isEnabled());
    EXPECT_EQ(results.selectedTotal()->text(), "Zero KB");
    EXPECT_EQ(results.selectionButton()->text(), "Select All");

    // Ticks app.log alone, 2000 bytes, then clears it again with a second click on the same box.
    clickCheckbox(findings[1]);
    EXPECT_EQ(view.viewModel().selection(), QSet<QUuid>{findings[1].id});
    EXPECT_EQ(results.selectedTotal()->text(), "2 KB");
    clickCheckbox(findings[1]);
    EXPECT_TRUE(view.viewModel().selection().isEmpty());

    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    EXPECT_EQ(view.viewModel().selection().size(), 3);
    EXPECT_EQ(results.selectionButton()->text(), "Deselect All");

    // Rescan starts over.
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw);
    // A scanner that blocks holds the screen in Scanning long enough to be checked. TearDown
    // releases it through m_blocking.
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(results.rescanButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    // The old findings are gone as soon as the new scan starts, not when it ends.
    EXPECT_TRUE(view.viewModel().items().isEmpty());
}

// Guards the list against growing a widget per row, and checks the row arithmetic at its far end.
TEST_F(ScanScreen, TenThousandFindingsStayAList)
{
    ScanView& view = makeView(CleanerModule::duplicates);
    QList<ScanItem> findings;
    // i / 2 puts two neighbours in a group, so 9998 and 9999 share Group 4999, and the odd one of
    // each pair is pre-selected. The paths do not exist, which does no harm as nothing is cleaned.
    for (int i = 0; i < 10'000; ++i)
        findings.append(ScanItem(QStringLiteral("/nowhere/group-%1/copy-%2.bin").arg(i / 2).arg(i),
                                 std::nullopt, QStringLiteral("Group %1").arg(i / 2), 1000 + i, i % 2 == 1));
    scanWith(findings);
    waitForView(ScanView::View::Results);
    ScanResultsModel& model = *view.results()->model();
    EXPECT_EQ(model.rowCount(), 15'000) << "5 000 sections of two copies";
    // Rows are painted by the delegate: no widget per finding.
    EXPECT_LT(view.results()->list()->findChildren<QWidget*>().size(), 20);
    // A group takes three rows, its heading at 3 * g. Group 4999 therefore starts at row 14997 and
    // its second copy is row 14999, the last.
    EXPECT_EQ(model.index(14'999).data().toString(), "copy-9999.bin");
    EXPECT_EQ(model.index(14'997).data().toString(), "Group 4999");
}

// Goes through the whole screen by keyboard, from the list over the footer buttons to the
// confirmation dialog, checking where the focus is after each key.
TEST_F(ScanScreen, ResultsWorkByKeyboardWithTheFocusAlwaysShown)
{
    Theme::applyApplicationLook();
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    view.activateWindow();
    // QApplication::focusWidget() is null while no window is active, so the checks below need an
    // active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ScanResultsList& results = *view.results();
    ScanResultsModel& model = *results.model();
    QListView* list = results.list();
    // Yields a pointer that is checked for null before each use, since the current row has to hold
    // a finding.
    const auto currentFinding = [&] { return model.itemAt(list->currentIndex().row()); };
    const auto ticked = [&](const ScanItem& item) { return view.viewModel().selection().contains(item.id); };

    // Tab reaches the list, whose current row is its first finding, not the heading above it.
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_NE(currentFinding(), nullptr);
    EXPECT_EQ(currentFinding()->id, findings[0].id);

    // A click on a footer button leaves the keyboard in the list: Space ticks the row, not the button.
    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    // One finding was not pre-selected, so Select All raises the count from two to three.
    EXPECT_EQ(view.viewModel().selection().size(), 3);
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(ticked(findings[0]));
    EXPECT_EQ(view.viewModel().selection().size(), 2);

    // The arrows move between findings only, over the headings; at either end the row stays.
    struct Step {
        Qt::Key key;
        const ScanItem& current;
    };
    // On screen the order is findings 0, 2, 1, because kept sits under the first heading. Down
    // therefore goes to 2, then 1, and stays there. Up from 0 stays too, as only a heading lies
    // above it.
    const Step steps[] = {{Qt::Key_Down, findings[2]}, {Qt::Key_Down, findings[1]},
                          {Qt::Key_Down, findings[1]}, {Qt::Key_Up, findings[2]},
                          {Qt::Key_Home, findings[0]}, {Qt::Key_Up, findings[0]},
                          {Qt::Key_End, findings[1]}};
    for (const Step& step : steps) {
        QTest::keyClick(list, step.key);
        ASSERT_NE(currentFinding(), nullptr);
        EXPECT_EQ(currentFinding()->id, step.current.id) << QKeySequence(step.key).toString().toStdString();
    }
    // End left app.log current, so Space unticks and reticks that one. With the first finding
    // unticked earlier, 2000 and 1000 bytes remain.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(ticked(findings[1]));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(ticked(findings[1]));
    EXPECT_EQ(results.selectedTotal()->text(), "3 KB");

    // Tab goes on through every footer button, each wearing the focus ring.
    for (QPushButton* button : {results.selectionButton(), results.rescanButton(), results.cleanButton()}) {
        // The key goes to whichever widget has the focus, so each pass starts where the last one
        // ended: from the list, then from button to button in footer order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
        ASSERT_NE(FocusRing::current(), nullptr);
        EXPECT_EQ(FocusRing::current()->target(), button);
        EXPECT_TRUE(FocusRing::current()->isVisible());
        // The ring has to enclose the whole button, not merely overlap it.
        EXPECT_TRUE(FocusRing::current()->geometry().contains(button->geometry()));
    }

    // Space presses the focused Clean; the dialog's default button then has the focus, and shows it.
    QTest::keyClick(results.cleanButton(), Qt::Key_Space);
    ASSERT_TRUE(view.confirmClean());
    QMessageBox* dialog = view.confirmationDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // The focus may reach the default button only after the window has become active, hence a
    // second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->defaultButton(); }));
    ASSERT_NE(FocusRing::current(), nullptr);
    EXPECT_EQ(FocusRing::current()->target(), dialog->defaultButton());
    EXPECT_TRUE(FocusRing::current()->isVisible());
    QTest::keyClick(dialog->defaultButton(), Qt::Key_Space);
    EXPECT_FALSE(view.confirmClean());
    EXPECT_EQ(view.shownView(), ScanView::View::Results) << "the default choice is Cancel";
}

TEST_F(ScanScreen, EachNewListOpensAtItsTop)
{
    // Clean must run without a dialog, which would otherwise stop the second round.
    Settings::setConfirmBeforeCleaning(false);
    QList<ScanItem> findings;
    // Thirty groups of ten give 330 rows, far more than a window 640 high can show, so the list
    // has to scroll. Nothing exists at these paths, yet a clean whose items fail still ends in
    // Cleaned.
    for (int i = 0; i < 300; ++i)
        findings.append(ScanItem(QStringLiteral("/nowhere/%1/file-%2").arg(i / 10).arg(i), std::nullopt,
                                 QStringLiteral("Group %1").arg(i / 10), 1000, i % 3 == 0));
    enum class Restart { Rescan, ScanAgainAfterClean };
    for (Restart restart : {Restart::Rescan, Restart::ScanAgainAfterClean}) {
        SCOPED_TRACE(static_cast<int>(restart));
        ScanView& view = makeView();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        QListView* list = view.results()->list();
        QScrollBar* bar = list->verticalScrollBar();
        list->scrollToBottom();
        // An unscrollable bar also has its value equal to its maximum, both zero; asking for a
        // value above zero rules that out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));

        // Select All ticks everything where the user is: the list does not move.
        const int scrolled = bar->value();
        QTest::mouseClick(view.results()->selectionButton(), Qt::LeftButton);
        // A scroll that was posted rather than done at once would come after the check, so pending
        // events are handled first.
        waitForPosted();
        EXPECT_EQ(bar->value(), scrolled);

        if (restart == Restart::Rescan) {
            // The click leaves Results at once for Scanning, so the wait below cannot be met by
            // the old list.
            scanWith(findings, view.results()->rescanButton());
        } else {
            QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
            waitForView(ScanView::View::Cleaned);
            scanWith(findings, view.cleanedScanAgainButton());
        }
        waitForView(ScanView::View::Results);
        waitForPosted();
        EXPECT_EQ(bar->value(), 0);
        // Probes two pixels below the top edge. Row 0 there means the heading itself is in sight,
        // beyond the scroll bar reading zero.
        EXPECT_EQ(list->indexAt(QPoint(list->viewport()->width() / 2, 2)).row(), 0)
            << "the first heading shows";
        // Ends this round's view before the next is built; view, list and bar are invalid from
        // here on.
        m_view.reset();
    }
}
