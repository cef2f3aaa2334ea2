/*
 * Drives a real application object from its tray menu and its window's menu bar, and looks at the
 * windows that result. A menu command goes through the application state to the content view,
 * whose detail screen takes the request up; the tests trigger the action and then inspect both
 * ends. Quitting ends the process, so that test runs itself again in a child and judges the exit.
 */
#include "App/AppState.h"
#include "App/KelvoraApp.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/MenuBarView.h"
#include "UI/Shell/SettingsView.h"

#include "support/ChildRun.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Rebuilds the menu first, so the entries match the application's state at this moment. The text
// must match exactly; with no match the test is marked failed and null comes back.
QAction* menuEntry(const KelvoraApp& app, const QString& text)
{
    app.menuBarView()->rebuild();
    for (QAction* action : app.menuBarView()->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// Null when the detail screen is some other kind of screen. The window's central widget must be a
// ContentView, as the inner cast is not checked.
ScanView* shownScan(QMainWindow* window)
{
    return qobject_cast<ScanView*>(qobject_cast<ContentView*>(window->centralWidget())->detailScreen());
}

TEST(MenuBarExtra, IsTheAppsOwnItemAndOnlyATrayKeepsTheAppRunningWithoutWindows)
{
    KelvoraApp app;
    QSystemTrayIcon* item = app.menuBarExtra();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->toolTip(), "Kelvora");
    EXPECT_EQ(item->contextMenu(), app.menuBarView());
    EXPECT_FALSE(item->icon().isNull());
    // Offscreen there is no tray: the item stays hidden and closing the last window quits as usual.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST(MenuBarExtra, ScanSystemJunkOpensTheWindowAndStartsTheScanWhetherOrNotOneIsOpen)
{
    for (const bool windowOpen : {false, true}) {
        SCOPED_TRACE(windowOpen ? "window open" : "no window");
        KelvoraApp app;
        if (windowOpen)
            app.openMainWindow();
        // No event is processed between this call and the checks below, so opening the window,
        // selecting the module and starting the scan must all happen within the trigger itself.
        menuEntry(app, "Scan System Junk")->trigger();
        ASSERT_EQ(app.mainWindows().size(), 1);
        QMainWindow* window = app.mainWindows().first();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(app.appState().selectedModule(), CleanerModule::systemJunk);
        EXPECT_FALSE(app.appState().pendingScan()) << "the scan screen took the request up";
        ScanView* scan = shownScan(window);
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->module(), CleanerModule::systemJunk);
        EXPECT_NE(scan->viewModel().phase(), ScanViewModel::Phase(ScanViewModel::Idle{}));
        // The scan works in the background. It is waited for, and the events it posted are
        // delivered, before the application object is destroyed at the end of the round.
        scan->viewModel().scanTask().waitForFinished();
        QCoreApplication::processEvents();
    }
}

TEST(MenuBarExtra, OpenKelvoraBringsTheMainWindowBackAfterItWasClosed)
{
    KelvoraApp app;
    QMainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    app.appState().setSelectedModule(CleanerModule::maintenance);
    window->close();
    // The closed window is removed by a deferred delete, which needs an event loop or this
    // explicit call to take effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(app.mainWindows().isEmpty());

    menuEntry(app, "Open Kelvora")->trigger();
    ASSERT_EQ(app.mainWindows().size(), 1);
    EXPECT_TRUE(app.mainWindows().first()->isVisible());
    EXPECT_EQ(app.mainWindows().first()->objectName(), KelvoraApp::mainWindowIdentifier);
    menuEntry(app, "Open Kelvora")->trigger();
    EXPECT_EQ(app.mainWindows().size(), 1) << "an open window is raised, not doubled";
}

TEST(SettingsScene, TheSettingsCommandShowsOneSettingsWindow)
{
    KelvoraApp app;
    int made = 0;
    app.setSettingsScene([&] {
        ++made;
        return new SettingsView;
    });
    QMainWindow* window = app.openMainWindow();
    QAction* settings = nullptr;
    // The entry is looked for by its role, so the test does not depend on its text or on the menu
    // that holds it.
    for (QAction* menu : window->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->menuRole() == QAction::PreferencesRole)
                settings = action;
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    QWidget* settingsWindow = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<SettingsView*>(top) && top->isVisible())
            settingsWindow = top;
    ASSERT_NE(settingsWindow, nullptr);
    settingsWindow->close();
    settings->trigger();
    EXPECT_TRUE(settingsWindow->isVisible()) << "the same window opens again";
    EXPECT_EQ(made, 1);
}

// "Quit Kelvora" ends the process, run in a child: the test would end with it.
TEST(MenuBarExtra, QuitEndsTheApplication)
{
    if (test::isChildRun("KELVORA_MENU_QUIT_CHILD")) {
        auto* app = new KelvoraApp;
        // The zero timer fires once run() has its event loop turning; a quit before that would
        // have no loop to end.
        QTimer::singleShot(0, app, [app] { menuEntry(*app, "Quit Kelvora")->trigger(); });
        app->run();
        ADD_FAILURE() << "run() returned";
        return;
    }
    const test::ChildOutcome child = test::runCurrentTestInChild("KELVORA_MENU_QUIT_CHILD");
    ASSERT_TRUE(child.finished) << "the application did not quit";
    EXPECT_TRUE(child.normalExit);
    EXPECT_EQ(child.exitCode, 0);
}

} // namespace
