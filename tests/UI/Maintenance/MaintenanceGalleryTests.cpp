// Pictures of the maintenance screen for a person to look at: the three card states, a long list of all
// three domains, the removal dialog, at the detail width of the smallest window and of a 1600-point one.

#include "App/AppState.h"
#include "fixtures/PlistFixtures.h"
#include "MaintenanceFixture.h"
#include "support/Gallery.h"
#include "UI/Maintenance/LaunchAgentsList.h"
#include "UI/Maintenance/LaunchAgentsModel.h"
#include "UI/Maintenance/MaintenanceView.h"
#include "UI/Maintenance/MaintenanceViewModel.h"
#include "UI/Maintenance/TaskCard.h"
#include "UI/Shell/ContentView.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// The detail area beside the 220-point sidebar.
constexpr int sidebarWidth = 221;

// Puts the program in as the first element of ProgramArguments, where the fixture's addAgent
// writes a Program key, so the pictures go through the array form. The path is inserted without
// XML escaping and must not hold characters such as & or <.
QByteArray agentPlist(const QString& label, const std::optional<QString>& program)
{
    QByteArray body = stringEntry(QStringLiteral("Label"), label);
    if (program)
        body += "<key>ProgramArguments</key><array><string>" + program->toUtf8() + "</string></array>";
    return xmlPlist("<dict>" + body + "</dict>");
}

} // namespace

// Fills the three folders with 14 agents apiece, 42 rows in all, and gives the script runner a
// different behaviour for each task, so that one screen can show a spinning, a finished and a
// failed card together.
class MaintenanceGallery : public MaintenanceFixture {
protected:
    // The script tells the tasks apart by its second argument. flushDNS matches neither pattern,
    // so the case statement falls through and the script exits with 0.
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // Applied before makeView builds a widget, so that the pictures show the application's own
        // look.
        Theme::applyApplicationLook();
        // freeRAM waits for ever (its card keeps spinning), flushDNS succeeds, reindexSpotlight fails.
        m_runner = m_tools.addScript(QStringLiteral("osascript"),
                                     "case \"$2\" in\n"
                                     "  *purge*) while [ ! -e \"$state/go\" ]; do sleep 0.05; done;;\n"
                                     "  *mdutil*) echo 'execution error: Spotlight server is disabled for "
                                     "the volume at / and cannot be "
                                     "rebuilt until indexing is turned on again. (1)' >&2; exit 1;;\n"
                                     "esac");
        const char* vendors[] = {"com.apple", "com.google", "org.mozilla", "com.microsoft", "io.example"};
        // The vendors repeat every five turns, so the running number is what keeps labels apart:
        // turns 0 and 5 share a vendor but end in agent0 and agent5.
        for (int i = 0; i < 14; ++i) {
            const QString vendor = QString::fromLatin1(vendors[i % 5]);
            // Agents 3, 7 and 11 get no program, which puts rows with the fallback line among the
            // ordinary ones.
            put(m_userFolder, QStringLiteral("%1.agent%2").arg(vendor).arg(i),
                i % 4 == 3 ? std::nullopt
                           : std::optional(
                                 QStringLiteral("/Users/me/Applications/%1 Helper.app/Contents/MacOS/helper")
                                     .arg(vendor)));
            put(m_systemAgents, QStringLiteral("%1.system.agent%2").arg(vendor).arg(i),
                QStringLiteral("/Library/Application Support/%1/Updater.app/Contents/MacOS/updater")
                    .arg(vendor));
            // Daemons 2, 7 and 12 get no program. The same remainder picks the vendor, so these
            // are the daemons of the third vendor in the array.
            put(m_systemDaemons, QStringLiteral("%1.daemon%2").arg(vendor).arg(i),
                i % 5 == 2 ? std::nullopt
                           : std::optional(QStringLiteral("/usr/local/libexec/%1-daemon").arg(vendor)));
        }
    }
    // The label doubles as the file name, so it has to be unique within its folder.
    static void put(const QString& folder, const QString& label, const std::optional<QString>& program)
    {
        writeBytes(folder + QLatin1Char('/') + label + QStringLiteral(".plist"), agentPlist(label, program));
    }

    // Nothing here asks for a listing: the view starts it by itself. The wait for agents relies on
    // SetUp having filled the folders, since an empty listing would look the same as one that has
    // not arrived and run into the timeout.
    std::unique_ptr<MaintenanceView> makeView(QSize size) const
    {
        auto view = std::make_unique<MaintenanceView>(
            std::make_unique<MaintenanceViewModel>(m_runner, m_tools.toolPath(QStringLiteral("launchctl")),
                                                   LaunchAgentsScanner(m_systemAgents, m_systemDaemons)));
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().agents().isEmpty(); }));
        return view;
    }

    // Starts the tasks together and returns once flushDNS is done and reindexSpotlight has failed.
    // freeRAM is left out of the wait because its script cannot end before the go file exists, so
    // the card is still spinning when the picture is taken.
    static void runAllTasks(MaintenanceView& view)
    {
        for (MaintenanceTask task : allMaintenanceTasks)
            view.viewModel().run(task);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return view.taskCard(MaintenanceTask::flushDNS)->shownStatus() == TaskCard::Status::Done &&
                   view.taskCard(MaintenanceTask::reindexSpotlight)->shownStatus() ==
                       TaskCard::Status::Failed;
        }));
    }
};

// Takes four pictures per size. The order matters: idle comes before the tasks start, and the go
// file is written after the last picture, or the spinner would be gone from it.
TEST_F(MaintenanceGallery, CardStatesAndTheLongList)
{
    // The sizes are those of the detail area alone, so the sidebar is taken off the window width:
    // 1600 - 221 leaves 1379 points.
    const struct {
        const char* name;
        QSize size;
    } shots[] = {
        {"maintenance-minimum",
         QSize(ContentView::minimumContentWidth - sidebarWidth, ContentView::minimumContentHeight)},
        {"maintenance-1600", QSize(1600 - sidebarWidth, 1000)},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        const auto view = makeView(shot.size);
        saveToGallery(*view, QString::fromLatin1(shot.name) + QStringLiteral("-idle"));
        runAllTasks(*view);
        saveToGallery(*view, QString::fromLatin1(shot.name) + QStringLiteral("-states"));

        // Further down the list, with the keyboard on a user agent's row and then on a system row.
        LaunchAgentsList* list = view->agentsList();
        // A focus frame is drawn in an active window, so activation comes before the focus and the
        // current row are set.
        view->activateWindow();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(3, 0));
        saveToGallery(*view, QString::fromLatin1(shot.name) + QStringLiteral("-list-focus"));
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        saveToGallery(*view, QString::fromLatin1(shot.name) + QStringLiteral("-list-end"));

        // Let the spinning run end, and the next shot's run wait again.
        const QString go = m_tools.stateFolder(QStringLiteral("osascript")) + QStringLiteral("/go");
        // An empty file is enough, as the script tests for existence alone. It looks every 0.05
        // seconds, then leaves its loop and exits with 0, which turns the card to Done.
        writeBytes(go, "");
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return view->taskCard(MaintenanceTask::freeRAM)->shownStatus() == TaskCard::Status::Done;
        }));
        // Removed only after the card reads Done. Taken away sooner, the file could come and go
        // between two looks of the script, which would then spin on.
        QFile::remove(go);
    }
}

TEST_F(MaintenanceGallery, RemovalDialog)
{
    const auto view =
        makeView(QSize(ContentView::minimumContentWidth - sidebarWidth, ContentView::minimumContentHeight));
    LaunchAgentsList* list = view->agentsList();
    // Asks for the first removable row, wherever the sorting puts it. If there were none, no
    // dialog would open and the ASSERT below would end the test.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->agentsModel().agent(row).removable()) {
            view->requestRemove(list->agentsModel().agent(row));
            break;
        }
    }
    QMessageBox* dialog = view->confirmationDialog();
    ASSERT_NE(dialog, nullptr);
    saveToGallery(*dialog, QStringLiteral("maintenance-dialog"));
    // Rejecting closes the dialog without confirming, so the agent's file stays where it is.
    dialog->reject();
}

// ContentView builds the maintenance screen itself, so the fake tool paths are not passed in and
// no task is run here. The agents in the temporary home are enough to fill the list.
TEST_F(MaintenanceGallery, InTheWindow)
{
    AppState state;
    ContentView window(state);
    window.resize(ContentView::minimumContentWidth, ContentView::minimumContentHeight);
    state.setSelectedModule(CleanerModule::maintenance);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* view = qobject_cast<MaintenanceView*>(window.detailScreen());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewModel().agents().isEmpty(); }));
    saveToGallery(window, QStringLiteral("window-maintenance"));
}
