// Pictures of the shell's states that need particular data or focus: unknown free space on the dashboard,
// and the keyboard in the sidebar and on a module card.

#include "App/AppState.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Shell/ModuleCard.h"
#include "UI/Theme/Theme.h"

#include "support/Gallery.h"

#include <QListView>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::saveToGallery;

TEST(ShellGallery, DashboardWithUnknownFreeSpaceAndFocusedCard)
{
    Theme::applyApplicationLook();
    AppState state;
    DashboardView dashboard(state, [] { return VolumeCapacity{494'384'795'648, std::nullopt}; });
    dashboard.resize(900, 700);
    dashboard.show();
    dashboard.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dashboard));
    saveToGallery(dashboard, QStringLiteral("dashboard-free-space-unknown"));
    dashboard.moduleCards().at(1)->setFocus(Qt::TabFocusReason);
    saveToGallery(dashboard, QStringLiteral("dashboard-focused-card"));
    dashboard.storageCard()->smartScanButton()->setFocus(Qt::TabFocusReason);
    saveToGallery(dashboard, QStringLiteral("dashboard-focused-smart-scan"));
}

TEST(ShellGallery, SidebarWithTheKeyboard)
{
    Theme::applyApplicationLook();
    AppState state;
    ContentView view(state);
    view.resize(1100, 720);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Tabbed into with nothing selected: the first module row wears the ring, the dashboard stays.
    view.sidebar()->setFocus(Qt::TabFocusReason);
    saveToGallery(view, QStringLiteral("window-sidebar-focused"));
    state.setSelectedModule(CleanerModule::maintenance);
    view.sidebar()->setFocus(Qt::TabFocusReason);
    saveToGallery(view, QStringLiteral("window-sidebar-focused-selection"));
}
