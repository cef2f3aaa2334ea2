/*
 * Checks the menu bar's menu by reading its entries as text and triggering its actions directly.
 * The fixture hands MenuBarView callbacks that count openings and quits, a task runner and a clock
 * fixed at fixedNow, so that relative times such as "1 hour ago" come out the same on each run.
 * The lines about the last cleanup come from Settings, which the tests write before the menu is
 * shown or rebuilt. Choices that select a module or request a scan are observed through AppState.
 */
#include "App/AppState.h"
#include "Platform/Settings.h"
#include "UI/Shell/MenuBarView.h"

#include "fixtures/FakeTools.h"
#include "support/Gallery.h"

#include <QTimeZone>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

// Noon keeps the nearby test times on the intended day: 5400 seconds earlier is 10:30 the same
// day, and one day earlier is December 18, which reads as "yesterday".
const QDateTime fixedNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

// The menu's entries as text: "---" for a separator, "(text)" for a line that cannot be chosen.
QStringList entries(const QMenu& menu)
{
    QStringList list;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            list << "---";
        else
            list << (action->isEnabled() ? action->text() : "(" + action->text() + ")");
    }
    return list;
}

// Compares the action's own text, so a disabled line is found without the brackets that entries()
// adds. A miss is recorded as a failure and yields null.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// Shows the menu as the menu bar does, which rebuilds it, and reads it.
QStringList shownEntries(QMenu& menu)
{
    // popup() returns at once, unlike exec(), so the entries can be read while the menu is up.
    menu.popup(QPoint(0, 0));
    const QStringList list = entries(menu);
    menu.hide();
    return list;
}

class MenuBar : public ::testing::Test {
protected:
    // Without a runner, tasks are noted in m_tasks and nothing is run; the default-constructed
    // QFuture returned then counts as canceled and finished. Calling this again destroys the
    // previous menu, so a reference from an earlier call must not be used afterwards.
    MenuBarView& makeMenu(MenuBarView::TaskRunner runner = {})
    {
        if (!runner)
            runner = [this](MaintenanceTask task) {
                m_tasks << task;
                return QFuture<void>();
            };
        m_menu = std::make_unique<MenuBarView>(
            m_state, [this] { ++m_opened; }, [this] { ++m_quits; }, std::move(runner),
            [] { return fixedNow; });
        return *m_menu;
    }

    AppState m_state;
    int m_opened = 0;
    int m_quits = 0;
    QList<MaintenanceTask> m_tasks;
    // Declared last and so destroyed first, while the state and the counters its callbacks refer
    // to still exist.
    std::unique_ptr<MenuBarView> m_menu;
};

const QStringList commands{"Open Kelvora", "Scan System Junk", "Free Up RAM", "---", "Quit Kelvora"};

TEST_F(MenuBar, ShowsTheLastCleanupOnlyWhenItFreedSomething)
{
    // The cases run in order on one settings store, and an empty optional leaves the stored value
    // alone, so "nothing stored" has to stay first. A date of 0 counts as no date, and 0 bytes
    // hides the whole head even with a date. Ages are cut down to whole units: 5400 seconds is 1.5
    // hours and reads "1 hour ago". Sizes use decimal units, so 1'500'000 bytes is 1.5 MB. A date
    // too large for a calendar drops its line but keeps the size.
    const struct {
        const char* name;
        std::optional<qint64> bytes;
        std::optional<double> date;
        QStringList head;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {}},
        {"bytes without a date", 1'500'000, 0.0, {"(Last cleanup: 1.5 MB)", "---"}},
        {"a clean that freed nothing", 0, fixedNow.addSecs(-60).toSecsSinceEpoch(), {}},
        {"both, an hour and a half ago",
         2'000'000'000,
         fixedNow.addSecs(-5400).toSecsSinceEpoch(),
         {"(Last cleanup: 2 GB)", "(1 hour ago)", "---"}},
        {"both, yesterday",
         999,
         fixedNow.addDays(-1).toSecsSinceEpoch() - 0.25,
         {"(Last cleanup: 999 bytes)", "(yesterday)", "---"}},
        {"a date in the future",
         1000,
         fixedNow.addSecs(180).toSecsSinceEpoch(),
         {"(Last cleanup: 1 KB)", "(in 3 minutes)", "---"}},
        {"a date beyond any calendar", 1000, 1e300, {"(Last cleanup: 1 KB)", "---"}},
    };
    MenuBarView& menu = makeMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            Settings::setLastCleanedBytes(*c.bytes);
        if (c.date)
            Settings::setLastCleanedDate(*c.date);
        // Each showing reads the stored values anew.
        EXPECT_EQ(shownEntries(menu).join(" | ").toStdString(),
                  (c.head + commands).join(" | ").toStdString());
    }
}

TEST_F(MenuBar, CommandsOpenScanFreeMemoryAndQuit)
{
    MenuBarView& menu = makeMenu();
    entry(menu, "Open Kelvora")->trigger();
    EXPECT_EQ(m_opened, 1);
    EXPECT_FALSE(m_state.selectedModule());

    // Notes m_opened at the moment the scan is requested. "Open Kelvora" has already made it 1, so
    // a recorded 2 proves that the window callback ran before the request.
    QStringList order;
    QObject::connect(&m_state, &AppState::pendingScanChanged,
                     [&] { order << "pending after " + QString::number(m_opened); });
    entry(menu, "Scan System Junk")->trigger();
    EXPECT_EQ(order, QStringList{"pending after 2"}) << "the window is opened first";
    EXPECT_EQ(m_state.selectedModule(), CleanerModule::systemJunk);
    EXPECT_EQ(m_state.pendingScan(), CleanerModule::systemJunk);

    entry(menu, "Free Up RAM")->trigger();
    entry(menu, "Free Up RAM")->trigger();
    EXPECT_EQ(m_tasks, (QList<MaintenanceTask>{MaintenanceTask::freeRAM, MaintenanceTask::freeRAM}))
        << "a second choice starts a second run";
    EXPECT_EQ(m_opened, 2) << "freeing memory opens no window";

    EXPECT_EQ(m_quits, 0);
    entry(menu, "Quit Kelvora")->trigger();
    EXPECT_EQ(m_quits, 1);
}

TEST_F(MenuBar, FreeUpRamRunsTheScriptRunnerAndAFailureChangesNothing)
{
    test::FakeTools tools;
    // The task goes through the real MaintenanceRunner but to this fake osascript, set up to fail
    // like a prompt the user cancels, so no memory is purged.
    const QString runner = tools.addTool("osascript", {{}, "User canceled.\n", 1});
    // Kept so that the test can wait for the run to finish before reading the calls the tool
    // recorded.
    QList<QFuture<void>> runs;
    MenuBarView& menu = makeMenu([&](MaintenanceTask task) {
        runs << MaintenanceRunner::run(task, runner);
        return runs.last();
    });
    Settings::setLastCleanedBytes(5000);
    const QStringList before = shownEntries(menu);

    entry(menu, "Free Up RAM")->trigger();
    ASSERT_EQ(runs.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.first().isFinished(); }, 60000));
    const auto calls = tools.invocations("osascript");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().arguments,
              (QStringList{"-e", R"(do shell script "/usr/sbin/purge" with administrator privileges)"}));

    EXPECT_EQ(m_opened, 0);
    EXPECT_FALSE(m_state.selectedModule());
    EXPECT_FALSE(m_state.pendingScan());
    // Reads with entries() and not shownEntries(), because showing the menu rebuilds it and could
    // cover up a change left by the failed run.
    EXPECT_EQ(entries(menu).join(" | ").toStdString(), before.join(" | ").toStdString());
    EXPECT_EQ(Settings::lastCleanedBytes(), 5000);
}

TEST_F(MenuBar, Gallery)
{
    const struct {
        const char* name;
        qint64 bytes;
        double date;
    } states[] = {
        {"menu-nothing-cleaned", 0, 0},
        {"menu-cleaned-no-date", 1'230'000'000, 0},
        {"menu-cleaned-hours-ago", 1'230'000'000, double(fixedNow.addSecs(-3 * 3600).toSecsSinceEpoch())},
    };
    MenuBarView& menu = makeMenu();
    for (const auto& s : states) {
        Settings::setLastCleanedBytes(s.bytes);
        Settings::setLastCleanedDate(s.date);
        // Nothing here calls popup(), so the menu is rebuilt by hand to pick up the new settings,
        // and then sized to its new entries before the picture is taken.
        menu.rebuild();
        menu.adjustSize();
        test::saveToGallery(menu, s.name);
        menu.hide();
    }
}

} // namespace
