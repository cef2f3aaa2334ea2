// Renders the uninstaller in each of its states offscreen into the gallery folder, for a person to look at.

#include "App/AppState.h"
#include "UI/Shell/ContentView.h"
#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/UninstallerAppListModel.h"
#include "UI/Uninstaller/UninstallerDetail.h"
#include "UI/Uninstaller/UninstallerView.h"

#include "support/Gallery.h"
#include "UninstallerFixture.h"

#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// The detail area of the main window at its minimum size, and of a window 1600 points wide.
const QSize minimumDetail(ContentView::minimumContentWidth - 220, ContentView::minimumContentHeight);
const QSize wideDetail(1600 - 220, 900);

} // namespace

// Adds a set of applications to the fixture's folders and a way to select one by name.
// makeApplications() may replace m_system, so it must run before model(), which hands the folder
// list to the view model.
class UninstallerGallery : public UninstallerTest {
protected:
    // A handful of applications like a real system's, one with every kind of leftover, one without any,
    // one without an identifier and one copy installed twice.
    // `homeOnly`: all in the home's Applications folder, the only one the application's own view model
    // finds here.
    void makeApplications(bool homeOnly = false)
    {
        // Deep enough that the scanning page must shorten the path it shows.
        m_system = homeOnly ? m_user
                            : makeScratchDir(QStringLiteral(
                                  "Volumes/Macintosh HD — Backup of the old laptop/Applications"));
        // The bundle and its leftovers share this identifier, which is how they belong together.
        // Its length also shows how the page copes with long text.
        const QString editor = QStringLiteral("com.example.CodeEditor.with.a.rather.long.identifier");
        app(m_system, "Code Editor", editor, 900);
        writeFile("Library/Application Support/" + editor + "/workspace/state.db", 600 * 1024, 'a');
        writeFile("Library/Caches/" + editor + "/Cache.db", 300 * 1024, 'c');
        writeFile("Library/Preferences/" + editor + ".plist", 4096, 'p');
        writeFile("Library/Saved Application State/" + editor + ".savedState/windows.plist", 8192, 's');
        writeFile("Library/HTTPStorages/" + editor + "/cookies", 4096, 'h');
        writeFile("Library/WebKit/" + editor + "/WebsiteData/LocalStorage/x", 12 * 1024, 'w');
        writeFile("Library/Containers/" + editor + "/Data/Library/x", 40 * 1024, 'k');
        app(m_system, "Calculator", QStringLiteral("com.example.Calculator"), 120);
        app(m_system, "Notes", QStringLiteral("com.example.Notes"), 260);
        threeLeftovers(QStringLiteral("com.example.Notes"));
        // Without an identifier there is nothing to look leftovers up by.
        app(m_system, "Old Tool", std::nullopt, 40);
        app(m_system, "Music Player", QStringLiteral("com.example.Music"), 500);
        // With homeOnly both roots are the same folder, and a second bundle of this name would
        // land on the first.
        if (!homeOnly)
            app(m_user, "Music Player", QStringLiteral("com.example.Music"), 480);
        // Both copies of Music Player have this identifier, so the cache belongs to either of
        // them.
        writeFile("Library/Caches/com.example.Music/artwork", 200 * 1024, 'm');
        app(m_user, "Terminal Helper", uniqueIdentifier(QStringLiteral("com.example.Terminal")), 60);
    }

    static void select(UninstallerView& view, const QString& name)
    {
        // Takes the first application of that name. With two copies of Music Player, the one
        // listed first is selected.
        for (const InstalledApp& a : view.viewModel().apps()) {
            if (a.name == name) {
                view.viewModel().setSelectedAppID(a.id);
                return;
            }
        }
        // Records the failure but does not stop the test, so the pictures that follow are still
        // made.
        ADD_FAILURE() << name.toStdString();
    }
};

TEST_F(UninstallerGallery, EveryState)
{
    Theme::applyApplicationLook();
    makeApplications();
    QProcess busy;
    // Started before the scans and kept for both sizes, so that Terminal Helper counts as running
    // in each round.
    startFrom(busy, m_user + "/Terminal Helper.app");

    for (const auto& [size, suffix] : {std::pair{minimumDetail, "min"}, std::pair{wideDetail, "wide"}}) {
        const QString stem = QStringLiteral("uninstaller-%1-").arg(QLatin1String(suffix));
        Gate gate;
        // Closed before the scan button is clicked, or the scan could finish before its picture is
        // taken.
        gate.close();
        int scans = 0;
        // The first scan shows its first report, then waits at the gate.
        UninstallerView view(model([&]() -> ProgressThrottle::Clock {
            // Later scans get the plain clock and are not held up.
            if (scans++ > 0)
                return [] { return std::chrono::steady_clock::now(); };
            // The flag sits behind a shared pointer, so copies of the clock function share it.
            return [&gate, first = std::make_shared<std::atomic<bool>>(true)] {
                // exchange() returns true for the first reading only. That one goes straight
                // through, which lets a report out, and the next waits at the gate.
                if (!first->exchange(false))
                    gate.pass();
                return std::chrono::steady_clock::now();
            };
        }));
        view.resize(size);
        saveToGallery(view, stem + "1-idle");

        view.scanButton()->click();
        // A path in the progress means that the first report has arrived and the page has
        // something to show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.viewModel().progress().currentPath.isEmpty(); }));
        saveToGallery(view, stem + "2-scanning");
        // Must come before settle(): the worker would stay at the gate and the wait would time
        // out.
        gate.release();
        settle(view.viewModel());
        saveToGallery(view, stem + "3-loaded");

        select(view, "Code Editor");
        saveToGallery(view, stem + "4-selected");
        select(view, "Terminal Helper");
        saveToGallery(view, stem + "5-running");
        select(view, "Calculator");
        saveToGallery(view, stem + "6-no-leftovers");
        select(view, "Old Tool");
        saveToGallery(view, stem + "7-no-identifier");
        select(view, "Music Player");
        saveToGallery(view, stem + "8-another-copy");
        // Selected before the search text is set, so that the filter hides an application that is
        // already selected.
        select(view, "Code Editor");
        view.viewModel().setSearchText(QStringLiteral("zzz"));
        saveToGallery(view, stem + "9-search-hides-selection");
        // Clears the filter again before the uninstall is requested.
        view.viewModel().setSearchText(QString());

        view.requestUninstall();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.confirmUninstall(); }));
        saveToGallery(*view.confirmationDialog(), stem + "10-dialog");
        // Turning the dialog down leaves the applications in place for the round with the other
        // size.
        view.confirmationDialog()->reject();
    }
    // Ends the helper and waits for it, so that the QProcess is not destroyed while its program
    // still runs.
    busy.kill();
    busy.waitForFinished();
}

TEST_F(UninstallerGallery, MainWindowAtMinimumAndWide)
{
    Theme::applyApplicationLook();
    makeApplications(true);
    for (const auto& [size, suffix] :
         {std::pair{QSize(ContentView::minimumContentWidth, ContentView::minimumContentHeight), "min"},
          std::pair{QSize(1600, 900), "wide"}}) {
        // A new state and window for each size, so the second round starts without the first one's
        // scan or selection.
        AppState state;
        ContentView window(state);
        window.resize(size);
        // Selects the module through the state instead of a sidebar click. It must precede
        // detailScreen(), which is expected to return the uninstaller's view.
        state.setSelectedModule(CleanerModule::uninstaller);
        auto* view = qobject_cast<UninstallerView*>(window.detailScreen());
        ASSERT_NE(view, nullptr);
        view->scanButton()->click();
        settle(view->viewModel());
        select(*view, "Code Editor");
        saveToGallery(window, QStringLiteral("uninstaller-window-%1").arg(QLatin1String(suffix)));
    }
}
