/*
 * Drives the maintenance screen as a user would, with clicks and keys, and checks what its cards,
 * list and dialog show. In the MaintenanceViewTest fixture, show builds the screen on the fake
 * tools and returns after the first listing; a test then clicks or presses, waits for the status
 * or row count to change, and looks at the files and the launchctl calls. Agents have to be on
 * disk before show, since that is when the list is read. The last test goes through ContentView
 * instead, where the application builds the screen itself.
 */
#include "UI/Maintenance/MaintenanceView.h"

#include "App/AppState.h"
#include "fixtures/PlistFixtures.h"
#include "MaintenanceFixture.h"
#include "UI/Maintenance/LaunchAgentDelegate.h"
#include "UI/Maintenance/LaunchAgentsList.h"
#include "UI/Maintenance/LaunchAgentsModel.h"
#include "UI/Maintenance/MaintenanceViewModel.h"
#include "UI/Maintenance/TaskCard.h"
#include "UI/Shell/ContentView.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/Spinner.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora;
using namespace kelvora::test;
using Status = TaskCard::Status;

namespace {

QStringList rowLabels(const LaunchAgentsList& list)
{
    QStringList labels;
    for (int row = 0; row < list.agentsModel().rowCount(); ++row)
        labels.append(list.agentsModel().agent(row).label);
    return labels;
}

// The window takes the keyboard, as a click on it or a dialog opening over it would give it.
bool activated(QWidget* window)
{
    // Activation is granted by the window system and may come later, so the event loop turns until
    // it has happened or the wait runs out.
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Gives -1 when no row carries the label.
int rowOf(const LaunchAgentsList& list, const QString& label)
{
    return int(rowLabels(list).indexOf(label));
}

} // namespace

// Owns the screen under test. A further call to show replaces the screen, so references taken from
// an earlier one must not be used afterwards; the tests that loop over cases fetch their widgets
// anew in every turn.
class MaintenanceViewTest : public MaintenanceFixture {
protected:
    void TearDown() override
    {
        // The screen goes before the base class drains the pool and the event queue, so late
        // results find no widget left to update.
        m_view.reset();
        MaintenanceFixture::TearDown();
    }

    // The screen, shown at `size`, with its first listing in place.
    MaintenanceView& show(QSize size = QSize(1000, 900))
    {
        m_view = std::make_unique<MaintenanceView>(makeViewModel());
        // Attached before the screen is shown, so that a listing which arrives while the window is
        // being exposed is counted too.
        QSignalSpy listed(&m_view->viewModel(), &MaintenanceViewModel::agentsChanged);
        m_view->resize(size);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // The count is looked at first because wait expects a further signal: if the listing has
        // already come, waiting for another would time out.
        EXPECT_TRUE(listed.count() > 0 || listed.wait());
        // Lets layout work queued by the new rows run, so the geometry that tests read is settled.
        QCoreApplication::processEvents();
        return *m_view;
    }

    // Waits for the listing that follows a removal.
    bool relisted(int expectedRows) const
    {
        // The row count is polled rather than a signal awaited, so it does not matter whether the
        // listing arrived before the call.
        return QTest::qWaitFor(
            [&] { return m_view->agentsList()->agentsModel().rowCount() == expectedRows; });
    }

    // The ASSERT leaves this helper alone, not the calling test, which is why callers check for
    // the dialog themselves.
    void clickTrash(const QString& label) const
    {
        LaunchAgentsList* list = m_view->agentsList();
        const auto rect = list->trashButtonRect(rowOf(*list, label));
        ASSERT_TRUE(rect) << label.toStdString();
        // A list view takes its mouse input on the viewport, and the button is a painted area of
        // the row, not a widget of its own.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect->center());
    }

    std::unique_ptr<MaintenanceView> m_view;
};

// As many columns of at least 240 points as the width inside the 28-point insets holds, 16 apart; the three
// cards fill the first ones and wrap into more rows when fewer than three fit.
TEST_F(MaintenanceViewTest, TaskCardsStandSideBySideWhileTheWidthHoldsColumnsOf240)
{
    // With insets of 28 on both sides and gaps of 16, the count is (width - 56 + 16) / 256 rounded
    // down. 808 gives 768 / 256 = 3 and 807 falls just short, so 2; likewise 552 gives 2 and 551
    // gives 1. At 1600 there is room for 6 columns although three cards exist.
    const struct {
        int width;
        int columns;
        int rows;
    } cases[] = {{1600, 6, 1}, {1200, 4, 1}, {808, 3, 1}, {807, 2, 2}, {552, 2, 2}, {551, 1, 3}, {300, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        MaintenanceView& view = show(QSize(c.width, 1200));
        EXPECT_EQ(view.taskGridColumnCount(), c.columns);
        // Cards in one row share their top edge, so the number of different tops is the number of
        // rows.
        QList<int> rows;
        for (MaintenanceTask task : allMaintenanceTasks) {
            const QRect card = view.taskCard(task)->geometry();
            // Below 296 points even a single column could not be 240 wide. The narrowest case,
            // 300, leaves 244.
            if (c.width >= 240 + 2 * 28) {
                EXPECT_GE(card.width(), 240);
            }
            if (!rows.contains(card.top()))
                rows.append(card.top());
        }
        EXPECT_EQ(rows.size(), c.rows);
    }
}

TEST_F(MaintenanceViewTest, RunShowsTheSpinnerOnItsOwnCardThenDone)
{
    const QString go = m_tools.stateFolder(QStringLiteral("osascript")) + QStringLiteral("/go");
    // The script holds the run open until the go file appears, so the running state can be
    // examined without racing the tool.
    m_tools.addScript(QStringLiteral("osascript"), "while [ ! -e \"$state/go\" ]; do sleep 0.02; done");
    MaintenanceView& view = show();
    TaskCard* freeRam = view.taskCard(MaintenanceTask::freeRAM);
    QTest::mouseClick(freeRam->runButton(), Qt::LeftButton);

    // No event loop has turned since the click, so the card must have changed within the click
    // itself.
    EXPECT_EQ(freeRam->shownStatus(), Status::Running);
    EXPECT_TRUE(freeRam->spinner()->isVisible());
    EXPECT_TRUE(freeRam->spinner()->isSpinning());
    // The button is locked while its task runs, which keeps a second run of the same task from
    // being started there; the loop below shows that the other cards stay usable.
    EXPECT_FALSE(freeRam->runButton()->isEnabled());
    for (MaintenanceTask other : {MaintenanceTask::flushDNS, MaintenanceTask::reindexSpotlight}) {
        EXPECT_EQ(view.taskCard(other)->shownStatus(), Status::None);
        EXPECT_TRUE(view.taskCard(other)->runButton()->isEnabled());
        EXPECT_FALSE(view.taskCard(other)->spinner()->isVisible());
    }

    writeBytes(go, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return freeRam->shownStatus() == Status::Done; }));
    EXPECT_TRUE(freeRam->runButton()->isEnabled());
    EXPECT_FALSE(freeRam->spinner()->isVisible());
}

TEST_F(MaintenanceViewTest, AFailureShowsTheCommandsTextOnOneLineAfterTheWarning)
{
    // Comes to 220 characters, too many for the card at this window width, so the label has to
    // shorten it. It has no outer white space that the view model would strip, hence the verbatim
    // comparison.
    const QString longText =
        QStringLiteral("execution error: ") + QStringLiteral("word ").repeated(40) + QStringLiteral("end");
    const struct {
        const char* name;
        QString message;
    } cases[] = {{"long text", longText}, {"empty text", QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_tools.addTool(QStringLiteral("osascript"), {{}, c.message.toUtf8(), 1});
        MaintenanceView& view = show(QSize(900, 900));
        TaskCard* card = view.taskCard(MaintenanceTask::reindexSpotlight);
        QTest::mouseClick(card->runButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->shownStatus() == Status::Failed; }));
        // The label has just received its text; its new size and visibility are read after the
        // pending layout events have run.
        QCoreApplication::processEvents();
        ElidedLabel* text = card->failureLabel();
        // The label's text stays complete while shownText is what fits on the line. The character
        // checked for below is the ellipsis.
        EXPECT_EQ(text->text(), c.message) << "verbatim";
        EXPECT_EQ(text->isVisible(), !c.message.isEmpty()) << "an empty text shows the symbol alone";
        if (!c.message.isEmpty()) {
            EXPECT_EQ(text->height(), text->fontMetrics().height()) << "one line";
            EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026)));
            // The button's left edge is mapped into the card's coordinates, the same ones the
            // label's geometry uses, so the two can be compared.
            EXPECT_LE(text->geometry().right(), card->runButton()->mapTo(card, QPoint(0, 0)).x());
        }
        EXPECT_TRUE(card->runButton()->isEnabled());
    }
}

TEST_F(MaintenanceViewTest, OnlyAUserAgentsRowHasATrashButtonAndAMissingProgramShowsThePath)
{
    addAgent(m_userFolder, QStringLiteral("u.plist"), QStringLiteral("user.agent"));
    const QString bare = addAgent(m_systemAgents, QStringLiteral("s.plist"), QStringLiteral("system.agent"));
    addAgent(m_systemDaemons, QStringLiteral("d.plist"), QStringLiteral("system.daemon"),
             QStringLiteral("/usr/bin/true"));
    MaintenanceView& view = show();
    LaunchAgentsList* list = view.agentsList();
    // The rows are sorted by label across the domains, which fixes the row numbers used below.
    ASSERT_EQ(rowLabels(*list), QStringList({"system.agent", "system.daemon", "user.agent"}));
    EXPECT_FALSE(list->trashButtonRect(0));
    EXPECT_FALSE(list->trashButtonRect(1));
    EXPECT_TRUE(list->trashButtonRect(2));
    const LaunchAgentsModel& model = list->agentsModel();
    // This agent has no program, so its second line falls back to the path of its property list.
    EXPECT_EQ(model.index(0).data(LaunchAgentsModel::ProgramLineRole).toString(), bare);
    EXPECT_EQ(model.index(1).data(LaunchAgentsModel::ProgramLineRole).toString(), "/usr/bin/true");
    EXPECT_EQ(model.index(1).data(LaunchAgentsModel::DomainRole).toString(), "System Daemons");

    // A click on a system row asks for nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      LaunchAgentDelegate::trashRect(list->visualRect(model.index(0))).center());
    // The click landed where a button would be on a row that may be removed, so it is the row's
    // domain that prevents the dialog.
    EXPECT_EQ(view.confirmationDialog(), nullptr);
}

// Follows one removal through the screen: the button in the row, the question with its exact
// wording, the confirmation, then the new listing with its count, the file and the launchctl call.
TEST_F(MaintenanceViewTest, MoveToTrashRemovesTheRowAndTheCountDropsByOne)
{
    const QString file = addAgent(m_userFolder, QStringLiteral("com.example.helper.plist"),
                                  QStringLiteral("com.example.helper"));
    addAgent(m_userFolder, QStringLiteral("other.plist"), QStringLiteral("other"));
    addAgent(m_systemDaemons, QStringLiteral("d.plist"), QStringLiteral("daemon"));
    MaintenanceView& view = show();
    EXPECT_EQ(view.agentsHeading()->text(), "Background Items (3)");

    clickTrash(QStringLiteral("com.example.helper"));
    QMessageBox* dialog = view.confirmationDialog();
    ASSERT_NE(dialog, nullptr);
    // While the question is open the screen remembers which agent it is about.
    ASSERT_TRUE(view.agentToRemove());
    EXPECT_EQ(view.agentToRemove()->label, "com.example.helper");
    EXPECT_EQ(dialog->text(), "Remove com.example.helper?");
    EXPECT_EQ(dialog->informativeText(),
              "The launch agent file will be moved to Trash. It stops running after the next login.");
    ASSERT_EQ(dialog->buttons().size(), 2);
    EXPECT_EQ(view.moveToTrashButton()->text(), "Move to Trash");
    EXPECT_EQ(dialog->buttonRole(view.moveToTrashButton()), QMessageBox::DestructiveRole);
    EXPECT_NE(dialog->button(QMessageBox::Cancel), nullptr);

    QTest::mouseClick(view.moveToTrashButton(), Qt::LeftButton);
    // The dialog may already be gone or just be hidden and waiting for deletion; both count as
    // closed. The remembered agent is cleared right away, before the removal has finished.
    EXPECT_FALSE(view.confirmationDialog() && view.confirmationDialog()->isVisible());
    EXPECT_FALSE(view.agentToRemove());
    // The row does not vanish on the click. It goes when the listing that follows the removal
    // arrives, so the heading is checked after this wait.
    ASSERT_TRUE(relisted(2));
    EXPECT_EQ(rowLabels(*view.agentsList()), QStringList({"daemon", "other"}));
    EXPECT_EQ(view.agentsHeading()->text(), "Background Items (2)");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(launchctlRuns(), 1);
}

TEST_F(MaintenanceViewTest, CancelOrEscapeChangesNothingAndTheNextButtonAsksForItsOwnAgent)
{
    addAgent(m_userFolder, QStringLiteral("a.plist"), QStringLiteral("alpha"));
    addAgent(m_userFolder, QStringLiteral("b.plist"), QStringLiteral("beta"));
    MaintenanceView& view = show();

    clickTrash(QStringLiteral("alpha"));
    ASSERT_NE(view.confirmationDialog(), nullptr);
    QTest::mouseClick(view.confirmationDialog()->button(QMessageBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(view.agentToRemove());
    // The closed dialog waits for a deferred deletion. Sending those events by hand makes it
    // happen now, so the next check sees no dialog and the next request starts afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.confirmationDialog(), nullptr);

    clickTrash(QStringLiteral("beta"));
    ASSERT_NE(view.confirmationDialog(), nullptr);
    // The question names beta, so nothing of the cancelled request for alpha was carried over.
    EXPECT_EQ(view.confirmationDialog()->text(), "Remove beta?");
    QTest::keyClick(view.confirmationDialog(), Qt::Key_Escape);
    EXPECT_FALSE(view.agentToRemove());

    // Lets a removal started by mistake run to its end, so the unchanged list and files below mean
    // something.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowLabels(*view.agentsList()), QStringList({"alpha", "beta"}));
    EXPECT_EQ(launchctlRuns(), 0);
    EXPECT_TRUE(QFile::exists(m_userFolder + QStringLiteral("/a.plist")));
    EXPECT_TRUE(QFile::exists(m_userFolder + QStringLiteral("/b.plist")));
}

// An empty listing is announced as well, since show waits for that signal. The list then shrinks
// to no height, so no empty frame remains under the heading.
TEST_F(MaintenanceViewTest, AnEmptyListReadsZeroAndShowsNoCard)
{
    MaintenanceView& view = show();
    EXPECT_EQ(view.agentsHeading()->text(), "Background Items (0)");
    EXPECT_EQ(view.agentsList()->height(), 0);
}

TEST_F(MaintenanceViewTest, EveryButtonAndTheDialogWorkFromTheKeyboard)
{
    addAgent(m_systemDaemons, QStringLiteral("d.plist"), QStringLiteral("a.daemon"));
    const QString file = addAgent(m_userFolder, QStringLiteral("u.plist"), QStringLiteral("b.user"));
    MaintenanceView& view = show();
    view.activateWindow();
    // Keyboard focus belongs to the active window; without this wait focusWidget could be null
    // when the first key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Looks up the focused widget at the moment of the press, so a key goes where a user's would.
    // Some widget must have the focus when it is called.
    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };

    // Tab visits the three Run buttons in card order, then the list.
    view.taskCard(MaintenanceTask::freeRAM)->runButton()->setFocus(Qt::TabFocusReason);
    for (MaintenanceTask task : {MaintenanceTask::flushDNS, MaintenanceTask::reindexSpotlight}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view.taskCard(task)->runButton());
    }
    press(Qt::Key_Tab);
    LaunchAgentsList* list = view.agentsList();
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Reaching the list by Tab has to select a row, or Space and Delete would have nothing to act
    // on.
    ASSERT_EQ(list->currentIndex().row(), 0);
    for (MaintenanceTask task : allMaintenanceTasks) {
        SCOPED_TRACE(rawValue(task).toStdString());
        // The focus is set anew for each task because the button is disabled while its run is
        // going, and a disabled widget cannot keep the focus.
        view.taskCard(task)->runButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        EXPECT_EQ(view.taskCard(task)->shownStatus(), Status::Running);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.taskCard(task)->shownStatus() == Status::Done; }));
    }
    list->setFocus(Qt::TabFocusReason);

    // The daemon's row asks nothing; the user agent's row below it opens the dialog.
    press(Qt::Key_Space);
    EXPECT_EQ(view.confirmationDialog(), nullptr);
    press(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    press(Qt::Key_Space);
    QMessageBox* dialog = view.confirmationDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is a window of its own and has to become active before its focused button can be
    // asked for.
    ASSERT_TRUE(activated(dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog->button(QMessageBox::Cancel)) << "the safe choice first";
    press(Qt::Key_Escape);
    EXPECT_FALSE(view.agentToRemove());

    // After Escape the screen has to become active again before the list can receive keys. The
    // current row is still the user agent's, so Delete asks about the same agent as Space did.
    ASSERT_TRUE(activated(&view));
    list->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Delete);
    dialog = view.confirmationDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(activated(dialog));
    // How many Tabs lead to the button is left open. The limit of four ends the loop if it cannot
    // be reached, and the ASSERT below then reports it.
    for (int i = 0; i < 4 && QApplication::focusWidget() != view.moveToTrashButton(); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.moveToTrashButton());
    press(Qt::Key_Space);
    // The daemon's row is the one that remains.
    ASSERT_TRUE(relisted(1));
    EXPECT_FALSE(QFile::exists(file));
}

// Leaves the module and comes back. The failure shown on the first screen must not reappear,
// because the second screen has its own view model and starts without task states.
TEST_F(MaintenanceViewTest, ComingBackToTheModuleBuildsFreshCardsAndListsAgain)
{
    addAgent(m_userFolder, QStringLiteral("u.plist"), QStringLiteral("user.agent"));
    AppState state;
    ContentView window(state);
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    state.setSelectedModule(CleanerModule::maintenance);
    auto* first = qobject_cast<MaintenanceView*>(window.detailScreen());
    ASSERT_NE(first, nullptr);
    // The application's own scan finds the agent that the fixture wrote into the temporary home.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->viewModel().agents().size() == 1; }));
    // The application's script runner is not on this system: the run fails, and says so.
    QTest::mouseClick(first->taskCard(MaintenanceTask::flushDNS)->runButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first->taskCard(MaintenanceTask::flushDNS)->shownStatus() == Status::Failed; }));

    // Clearing the selection first makes the next line a real change of module, so a new screen is
    // built.
    state.setSelectedModule(std::nullopt);
    state.setSelectedModule(CleanerModule::maintenance);
    auto* second = qobject_cast<MaintenanceView*>(window.detailScreen());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    for (MaintenanceTask task : allMaintenanceTasks)
        EXPECT_EQ(second->taskCard(task)->shownStatus(), Status::None);
    // The new listing has not been delivered yet, as no event has been processed since the screen
    // was built. An empty list here shows that the rows come from a fresh listing and not from the
    // first screen.
    EXPECT_TRUE(second->viewModel().agents().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->viewModel().agents().size() == 1; }));
    // Background work ends here, while the window and its state, both local to the test, still
    // exist.
    QThreadPool::globalInstance()->waitForDone();
}
