/*
 * Runs the whole application object and checks that its main windows, sidebar, detail screen and
 * AppState stay in step. A click on a sidebar row, a module card or the smart scan button changes
 * the selected module in AppState, and the sidebar selection and the detail screen match that
 * value; no selection means the dashboard. A change of module builds a new screen and discards the
 * old one, so the tests fetch detailScreen() again afterwards. The quit test runs itself in a
 * child process, because quitting is expected to end the process.
 */
#include "App/AppState.h"
#include "App/KelvoraApp.h"
#include "UI/Maintenance/MaintenanceView.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Shell/ModuleCard.h"
#include "UI/Shell/SidebarDelegate.h"
#include "UI/Shell/StorageOverviewCard.h"

#include "support/ChildRun.h"

#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QtConcurrent/QtConcurrent>
#include <QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <semaphore>

using namespace kelvora;

namespace {

// Null when the central widget is of another type, which SetUp() asserts against.
ContentView* contentOf(QMainWindow* window)
{
    return qobject_cast<ContentView*>(window->centralWidget());
}

// The sidebar's rows as "Section" headings and module titles, in order.
QStringList sidebarRows(const ContentView& view)
{
    QStringList rows;
    QAbstractItemModel* model = view.sidebar()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString text = index.data().toString();
        rows << (index.data(SidebarDelegate::IsSectionRole).toBool() ? "[" + text + "]" : text);
    }
    return rows;
}

// Headings are ruled out before the module is read, because toInt() gives 0 for a row without
// module data and that could pass for a real module. A module without a row gives an invalid
// index.
QModelIndex sidebarIndex(const ContentView& view, CleanerModule module)
{
    QAbstractItemModel* model = view.sidebar()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!index.data(SidebarDelegate::IsSectionRole).toBool() &&
            index.data(SidebarDelegate::ModuleRole).toInt() == static_cast<int>(module))
            return index;
    }
    return {};
}

// Reads the selection and not the current index, since an item view can have a current row with
// nothing selected. An empty result has the same meaning as in AppState::selectedModule(), so the
// two can be compared directly.
std::optional<CleanerModule> sidebarSelection(const ContentView& view)
{
    const QModelIndexList selected = view.sidebar()->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<CleanerModule>(selected.first().data(SidebarDelegate::ModuleRole).toInt());
}

void clickSidebarRow(ContentView& view, CleanerModule module)
{
    // visualRect() is in the viewport's coordinates, and the viewport is the widget that receives
    // an item view's mouse events, so the click goes there and not to the list itself.
    const QRect rect = view.sidebar()->visualRect(sidebarIndex(view, module));
    QTest::mouseClick(view.sidebar()->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// Gives each test a new application object with one main window already exposed, starting on the
// dashboard. The window and view pointers are borrowed: the fixture does not delete them.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = m_app.openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        m_view = contentOf(m_window);
        ASSERT_NE(m_view, nullptr);
    }

    KelvoraApp m_app;
    QMainWindow* m_window = nullptr;
    ContentView* m_view = nullptr;
};

TEST_F(Shell, LaunchesOnTheDashboardWithNothingSelectedOrPending)
{
    EXPECT_EQ(m_window->windowTitle(), "Kelvora");
    EXPECT_EQ(m_window->objectName(), KelvoraApp::mainWindowIdentifier);
    EXPECT_FALSE(m_app.appState().selectedModule());
    EXPECT_FALSE(m_app.appState().pendingScan());
    EXPECT_FALSE(sidebarSelection(*m_view));
    EXPECT_NE(qobject_cast<DashboardView*>(m_view->detailScreen()), nullptr);
    EXPECT_EQ(m_view->bannerArea()->parentWidget(), m_view->detailScreen()->parentWidget());

    // The application menu holds the standard Settings and Quit commands.
    QStringList roles;
    // Finds the commands by role and not by menu title, because on macOS Qt moves actions with
    // these roles into the application menu. The list keeps the order of the menus, so Settings
    // has to come before Quit.
    for (QAction* menu : m_window->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->menuRole() == QAction::PreferencesRole || action->menuRole() == QAction::QuitRole)
                roles << action->text();
    EXPECT_EQ(roles, (QStringList{"Settings…", "Quit Kelvora"}));
}

TEST_F(Shell, SidebarListsTheModulesInThreeSections)
{
    EXPECT_EQ(sidebarRows(*m_view),
              (QStringList{"[Cleanup]", "System Junk", "Large & Old Files", "Duplicates", "Uninstaller",
                           "[Speed]", "Maintenance", "[Devices]", "iPhone & iPad"}));
    // Headings cannot be selected; every module row can.
    QAbstractItemModel* model = m_view->sidebar()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        EXPECT_EQ(bool(index.flags() & Qt::ItemIsSelectable),
                  !index.data(SidebarDelegate::IsSectionRole).toBool());
    }
    // A click on a heading selects nothing.
    QTest::mouseClick(m_view->sidebar()->viewport(), Qt::LeftButton, {},
                      m_view->sidebar()->visualRect(model->index(0, 0)).center());
    EXPECT_FALSE(m_app.appState().selectedModule());
}

// Headings are not items: a click on one, or the arrow keys, never clear the selection (which would drop
// the user on the dashboard), and every module can be reached with Up and Down.
TEST_F(Shell, SidebarHeadingsAreNotItems)
{
    AppState& state = m_app.appState();
    QListView* sidebar = m_view->sidebar();
    clickSidebarRow(*m_view, CleanerModule::duplicates);
    // Held to show that a click on a heading builds no new screen. A QPointer turns null when its
    // widget is deleted, so the comparison cannot be fooled by a new screen at the old address.
    QPointer<QWidget> screen = m_view->detailScreen();
    // Row numbers in the order the sidebar lists them: heading 0, four modules in rows 1 to 4,
    // heading 5, Maintenance in row 6, heading 7. The assertion in the loop catches a changed
    // order.
    for (int heading : {0, 5, 7}) {
        const QModelIndex index = sidebar->model()->index(heading, 0);
        ASSERT_TRUE(index.data(SidebarDelegate::IsSectionRole).toBool());
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(index).center());
        EXPECT_EQ(state.selectedModule(), CleanerModule::duplicates) << heading;
        EXPECT_EQ(m_view->detailScreen(), screen.data()) << "the shown screen stays";
        // The current index is separate from the selection and is where the arrow keys start, so
        // it must stay off the headings as well.
        EXPECT_FALSE(
            sidebar->model()->data(sidebar->currentIndex(), SidebarDelegate::IsSectionRole).toBool());
    }

    clickSidebarRow(*m_view, CleanerModule::systemJunk);
    struct Step {
        Qt::Key key;
        CleanerModule selected;
    };
    // Each step starts where the one before it ended, the first at System Junk in row 1. Down from
    // Uninstaller in row 4 passes the heading in row 5 and lands on Maintenance in row 6. Down on
    // the last module and Up on the first change nothing, and Home goes to the first module, not
    // to the heading above it.
    const Step steps[] = {
        {Qt::Key_Down, CleanerModule::largeFiles},  {Qt::Key_Down, CleanerModule::duplicates},
        {Qt::Key_Down, CleanerModule::uninstaller}, {Qt::Key_Down, CleanerModule::maintenance},
        {Qt::Key_Down, CleanerModule::iosDevice},   {Qt::Key_Down, CleanerModule::iosDevice},
        {Qt::Key_Up, CleanerModule::maintenance},   {Qt::Key_Up, CleanerModule::uninstaller},
        {Qt::Key_Home, CleanerModule::systemJunk},  {Qt::Key_Up, CleanerModule::systemJunk},
        {Qt::Key_End, CleanerModule::iosDevice},
    };
    for (const Step& step : steps) {
        QTest::keyClick(sidebar, step.key);
        EXPECT_EQ(state.selectedModule(), step.selected) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(sidebarSelection(*m_view), step.selected);
    }

    // Typing a name that a heading starts with ("S" for "Speed" after "Uninstaller") passes the heading.
    clickSidebarRow(*m_view, CleanerModule::uninstaller);
    QTest::keyClick(sidebar, Qt::Key_S);
    EXPECT_FALSE(sidebar->model()->data(sidebar->currentIndex(), SidebarDelegate::IsSectionRole).toBool());
    // Which module the search ends on is left open; it matters that one is still selected.
    EXPECT_TRUE(state.selectedModule());
}

TEST_F(Shell, SidebarAndAppStateFollowEachOtherAndEveryChangeBuildsANewScreen)
{
    AppState& state = m_app.appState();
    QPointer<QWidget> previous = m_view->detailScreen();

    clickSidebarRow(*m_view, CleanerModule::maintenance);
    EXPECT_EQ(state.selectedModule(), CleanerModule::maintenance);
    EXPECT_NE(qobject_cast<MaintenanceView*>(m_view->detailScreen()), nullptr);

    // The empty entry in the middle covers both ways, from a module to the dashboard and back.
    // Neighbouring entries differ, so each step is a real change and has to bring a new screen.
    const QList<std::optional<CleanerModule>> sequence{
        CleanerModule::iosDevice, CleanerModule::uninstaller, std::nullopt,
        CleanerModule::iosDevice, CleanerModule::largeFiles,  CleanerModule::systemJunk};
    for (const std::optional<CleanerModule>& module : sequence) {
        previous = m_view->detailScreen();
        state.setSelectedModule(module);
        EXPECT_EQ(sidebarSelection(*m_view), module);
        // Compared before pending deletions are delivered, so the old screen is not confused with
        // a new one that reuses its memory.
        EXPECT_NE(m_view->detailScreen(), previous.data());
        EXPECT_EQ(qobject_cast<DashboardView*>(m_view->detailScreen()) != nullptr, !module);
        // An object released with deleteLater() normally lives on until control returns to an
        // event loop. Delivering the deletions here lets the next line check at once that the old
        // screen is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(previous.isNull()) << "the screen that left is discarded";
    }

    // Clearing the sidebar's selection brings the dashboard back.
    m_view->sidebar()->selectionModel()->clearSelection();
    EXPECT_FALSE(state.selectedModule());
    EXPECT_NE(qobject_cast<DashboardView*>(m_view->detailScreen()), nullptr);
}

TEST_F(Shell, EachScanningModuleGetsAFreshIdleScreen)
{
    clickSidebarRow(*m_view, CleanerModule::systemJunk);
    auto* junk = qobject_cast<ScanView*>(m_view->detailScreen());
    ASSERT_NE(junk, nullptr);
    EXPECT_EQ(junk->module(), CleanerModule::systemJunk);
    QTest::mouseClick(junk->startButton(), Qt::LeftButton);
    // How the scan ends is left open. A screen that had not started would also pass this wait,
    // which is why the next line rules out Idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return junk->shownView() != ScanView::View::Scanning; }));
    EXPECT_NE(junk->shownView(), ScanView::View::Idle);

    // Ends on System Junk, the module scanned above, so a screen kept from the first visit would
    // give itself away by its old state or items.
    for (CleanerModule module :
         {CleanerModule::largeFiles, CleanerModule::duplicates, CleanerModule::systemJunk}) {
        clickSidebarRow(*m_view, module);
        auto* screen = qobject_cast<ScanView*>(m_view->detailScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->module(), module);
        EXPECT_EQ(screen->shownView(), ScanView::View::Idle);
        EXPECT_TRUE(screen->viewModel().items().isEmpty());
    }
}

TEST_F(Shell, ModuleCardSelectsItsModuleWithoutStartingAnything)
{
    auto* dashboard = qobject_cast<DashboardView*>(m_view->detailScreen());
    ASSERT_NE(dashboard, nullptr);
    ModuleCard* card = nullptr;
    for (ModuleCard* candidate : dashboard->moduleCards())
        if (candidate->module() == CleanerModule::duplicates)
            card = candidate;
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    // The click has replaced the dashboard, so the pointers to it and to the card must not be
    // followed from here on.
    EXPECT_EQ(m_app.appState().selectedModule(), CleanerModule::duplicates);
    // A card selects and nothing more, unlike the smart scan button, which also requests a scan.
    EXPECT_FALSE(m_app.appState().pendingScan());
    EXPECT_EQ(sidebarSelection(*m_view), CleanerModule::duplicates);
    EXPECT_EQ(qobject_cast<DashboardView*>(m_view->detailScreen()), nullptr);
}

TEST_F(Shell, SmartScanSelectsSystemJunkThenRequestsItsScan)
{
    AppState& state = m_app.appState();
    // Both signals write to this one list, which is what makes their order visible.
    QStringList events;
    QObject::connect(&state, &AppState::selectedModuleChanged, [&](auto module) {
        events << "selected " + (module ? rawValue(*module) : QString("none"));
    });
    QObject::connect(&state, &AppState::pendingScanChanged, [&](auto module) {
        events << "pending " + (module ? rawValue(*module) : QString("none"));
    });
    auto* dashboard = qobject_cast<DashboardView*>(m_view->detailScreen());
    ASSERT_NE(dashboard, nullptr);
    QPushButton* smartScan = dashboard->storageCard()->smartScanButton();
    EXPECT_EQ(smartScan->text(), "Smart Scan");
    QTest::mouseClick(smartScan, Qt::LeftButton);
    ASSERT_GE(events.size(), 2);
    // Selecting comes first, so that the System Junk screen is in place when its scan is
    // requested. Further events may follow, for instance when the request is cleared, so just the
    // first two are compared.
    EXPECT_EQ(events.mid(0, 2), (QStringList{"selected systemJunk", "pending systemJunk"}));
    EXPECT_EQ(sidebarSelection(*m_view), CleanerModule::systemJunk);
}

TEST_F(Shell, WindowCannotShrinkBelowItsMinimumAndTheSidebarBelow200)
{
    // Asks for less than the minimum in both directions. The content view is measured, not the
    // window, whose own size also includes the menu bar where there is one inside it.
    m_window->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(m_view->width(), 960);
    EXPECT_GE(m_view->height(), 620);
    // Growing still has to work, which tells a minimum size from a fixed one.
    m_window->resize(1400, 900);
    QCoreApplication::processEvents();
    EXPECT_GT(m_view->width(), 960);

    auto* splitter = m_view->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    // Asks for a sidebar 20 pixels wide, which the splitter has to raise to at least 200.
    splitter->setSizes({20, 2000});
    EXPECT_GE(splitter->widget(0)->width(), 200);
}

TEST_F(Shell, EveryMainWindowSharesTheOneAppState)
{
    QMainWindow* second = m_app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    // Compares addresses, so two states that merely hold equal values would not pass.
    EXPECT_EQ(&contentOf(second)->appState(), &m_app.appState());
    // Clicked in the first window and read in the second, so the change has to travel through the
    // shared state.
    clickSidebarRow(*m_view, CleanerModule::iosDevice);
    EXPECT_EQ(sidebarSelection(*contentOf(second)), CleanerModule::iosDevice);
    EXPECT_EQ(m_app.mainWindows().size(), 2);
    // With two windows open, the one opened first is returned, not the latest.
    EXPECT_EQ(m_app.showMainWindow(), m_window);
}

// Quitting must not wait for work on the global pool: a child process quits while a task on the pool is
// blocked for good. If quitting waited, the child would never end.
TEST(ShellQuit, DoesNotWaitForBackgroundWork)
{
    // The same test body runs in both processes. The child, recognised by this variable, takes
    // this branch, while the parent skips it, starts the child and judges how it ended.
    if (test::isChildRun("KELVORA_QUIT_CHILD")) {
        // Starts at 0 and is not released anywhere, so acquire() blocks for good. Static storage
        // keeps it alive for the pool thread even after this block is left.
        static std::binary_semaphore never(0);
        [[maybe_unused]] auto blocked = QtConcurrent::run([] { never.acquire(); });
        auto* app = new KelvoraApp;
        // A zero timer fires once the event loop is running. Calling quit() directly here would do
        // nothing, as there is no loop to leave before run().
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        app->run();
        // Quitting is expected to end the process from within run(), so getting here is recorded
        // as a failure, which the parent then sees in the exit code.
        ADD_FAILURE() << "run() returned";
        return;
    }
    // The checks that follow tell three outcomes apart: a child that hung, one that crashed and
    // one that ended by itself but reported a failure.
    const test::ChildOutcome child = test::runCurrentTestInChild("KELVORA_QUIT_CHILD");
    ASSERT_TRUE(child.finished) << "quitting waited for the blocked task";
    EXPECT_TRUE(child.normalExit);
    EXPECT_EQ(child.exitCode, 0);
}
