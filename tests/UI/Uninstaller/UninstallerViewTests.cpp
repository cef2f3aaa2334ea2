/*
 * Drives the uninstaller screen with clicks and keys and compares what its widgets show with the
 * view model behind it. Input goes to the scan button, list, search field or dialog, the view
 * model does the work in the background, and the tests settle it before reading pages, rows and
 * labels. Most tests start from `loadedView()`, which has already scanned, so bundles must be on
 * disk before that call. Closed gates hold a scan or the cleaner long enough to see the page shown
 * meanwhile. The last test puts the screen into the real window to check what happens on leaving
 * it.
 */
#include "UI/Uninstaller/UninstallerView.h"

#include "App/AppState.h"
#include "Platform/FileSystem.h"
#include "UI/Shell/ContentView.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Uninstaller/LeftoverRow.h"
#include "UI/Uninstaller/SizeLabel.h"
#include "UI/Uninstaller/UninstallerAppListModel.h"
#include "UI/Uninstaller/UninstallerDetail.h"

#include "UninstallerFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>

using namespace kelvora;
using namespace kelvora::test;

// Adds a scanned screen and ways to read and operate its widgets. Helpers that return a value
// report problems with EXPECT or ADD_FAILURE, since ASSERT needs a function returning void; a test
// therefore goes on after such a failure.
class UninstallerViewTest : public UninstallerTest {
protected:
    // A scanned screen, shown, at the detail area's size in a window of minimum size.
    std::unique_ptr<UninstallerView> loadedView()
    {
        auto view = std::make_unique<UninstallerView>(model());
        view->resize(ContentView::minimumContentWidth - 220, ContentView::minimumContentHeight);
        view->show();
        // Later clicks aim at positions inside the list, which need a shown window with its layout
        // done.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Scans through the button rather than the view model, so every test using this helper
        // also covers that connection.
        view->scanButton()->click();
        settle(view->viewModel());
        return view;
    }

    // Finds the row by its displayed name and clicks its middle. With two rows of the same name
    // the first one is taken, and the list is not scrolled, so the row has to be in view.
    static void clickRow(UninstallerView& view, const QString& name)
    {
        const UninstallerAppListModel& rows = *view.listModel();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row);
            if (index.data().toString() == name) {
                // An item view receives its mouse events on the viewport, and `visualRect` is in
                // viewport coordinates as well.
                QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                                  view.list()->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << name.toStdString() << " is not listed";
    }

    // Reads the names from the list's model in row order, so a search narrows the result.
    static QStringList listed(const UninstallerView& view)
    {
        QStringList out;
        for (int row = 0; row < view.listModel()->rowCount(); ++row)
            out.append(view.listModel()->index(row).data().toString());
        return out;
    }

    static QStringList headers(const UninstallerDetail& detail)
    {
        QStringList out;
        for (const QLabel* label : detail.sectionHeaders())
            out.append(label->text());
        return out;
    }

    // Opens the dialog with the Uninstall button and gives its message.
    static QString dialogMessage(UninstallerView& view)
    {
        // The dialog does not block this call, so its appearance is awaited. It is left open on
        // return: the caller has to reject or accept it before opening it again.
        view.detail()->uninstallButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.confirmUninstall(); }));
        // If the dialog did not open, an empty string is returned instead of reaching through
        // `confirmationDialog()`, and the caller's comparison fails as well.
        return view.confirmUninstall() ? view.confirmationDialog()->informativeText() : QString();
    }
};

TEST_F(UninstallerViewTest, StartsIdleScansWithThePathShownAndLoadsWithNothingSelected)
{
    const QString bundle = app(m_system, "Editor", QStringLiteral("org.example.Editor"));
    Gate gate;
    gate.close();
    // The first report passes, the second waits at the gate.
    UninstallerView view(model([&gate] {
        // Each clock gets its own counter, held by a shared pointer so that the lambda can count
        // without being mutable and copies of the clock share one count.
        return [&gate, readings = std::make_shared<std::atomic<int>>(0)] {
            if ((*readings)++ > 0)
                gate.pass();
            return std::chrono::steady_clock::now();
        };
    }));
    view.resize(700, 600);
    view.show();
    EXPECT_EQ(view.shownPage(), view.idleView());
    EXPECT_EQ(view.viewModel().phase(), UninstallerViewModel::Phase::idle); // showing starts nothing

    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownPage(), view.scanningView());
    // The scan is stopped at its second reading here, so the path can be seen for as long as
    // needed. Without the gate, a scan of one small bundle could be over before the label was
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentPathLabel()->text() == bundle; }));
    gate.release();
    settle(view.viewModel());
    EXPECT_EQ(view.shownPage(), view.loadedView());
    EXPECT_EQ(listed(view), QStringList{"Editor"});
    EXPECT_TRUE(view.detail()->showsPlaceholder());
    // Lets pending layout work finish, as widths are measured next.
    QCoreApplication::processEvents();
    // The label is found by its text, so this flag makes the test fail if the text changes,
    // instead of passing without having compared a width.
    bool described = false;
    for (const QLabel* label : view.detail()->placeholder()->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Pick an app to see its size and leftover files.")) {
            described = true;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())); // all of it
        }
    }
    EXPECT_TRUE(described);
    EXPECT_GE(view.appList()->width(), UninstallerView::listMinimumWidth);
    EXPECT_GE(view.detail()->width(), UninstallerDetail::minimumWidth);
}

// What the list row, the header and the detail list show for each kind of application.
TEST_F(UninstallerViewTest, RowsAndDetailShowTotalsTheBundleAloneAndEveryLeftoverPath)
{
    const QString id = QStringLiteral("org.example.Editor");
    // The sizes of 32, 16 and 8 KiB fix the list order asserted below.
    const QString editor = app(m_system, "Editor", id, 32);
    const QStringList leftovers = threeLeftovers(id);
    const QString plain = app(m_system, "Plain", QStringLiteral("org.example.Plain"), 16);
    const QString nameless = app(m_system, "Nameless", std::nullopt, 8);
    const auto view = loadedView();
    ASSERT_EQ(listed(*view), (QStringList{"Editor", "Plain", "Nameless"}));

    struct Case {
        QString name;
        QString bundle;
        QString identifierShown;
        QStringList leftovers;
        QString countText;
        QString message;
    };
    // The three kinds are one with leftovers, one without, and one without an identifier, which
    // shows its bundle path instead. With no leftovers the row's count text is empty, while the
    // dialog still spells out 0.
    const Case cases[] = {
        {"Editor", editor, id, leftovers, "3 leftover items",
         "The app and 3 leftover items will be moved to Trash."},
        {"Plain", plain, "org.example.Plain", {}, "", "The app and 0 leftover items will be moved to Trash."},
        {"Nameless", nameless, nameless, {}, "", "The app and 0 leftover items will be moved to Trash."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Called on the spot so that `shown` can be const. It is a copy, used as the reference for
        // the sizes expected below.
        const InstalledApp shown = [&] {
            for (const InstalledApp& a : view->viewModel().apps())
                if (a.name == c.name)
                    return a;
            return view->viewModel().apps().first();
        }();
        // Rows are looked up by id, as the row number depends on sorting and on the search.
        const int row = view->listModel()->rowOf(shown.id);
        const QModelIndex index = view->listModel()->index(row);
        EXPECT_EQ(index.data(UninstallerAppListModel::CountTextRole).toString(), c.countText);
        EXPECT_EQ(index.data(UninstallerAppListModel::SizeTextRole).toString(),
                  formattedBytes(shown.totalSize()));

        clickRow(*view, c.name);
        ASSERT_EQ(view->viewModel().selectedAppID(), shown.id);
        UninstallerDetail& detail = *view->detail();
        ASSERT_FALSE(detail.showsPlaceholder());
        EXPECT_EQ(detail.nameLabel()->text(), c.name);
        EXPECT_EQ(detail.identifierLabel()->text(), c.identifierShown);
        EXPECT_FALSE(detail.runningLabel()->isVisible());
        EXPECT_EQ(detail.sizeLabel()->text(), formattedBytes(shown.totalSize()));

        QStringList expectedHeaders{"Application"};
        // The leftovers section has no header at all when there are none, rather than one reading
        // `Leftovers (0)`.
        if (!c.leftovers.isEmpty())
            expectedHeaders.append(QStringLiteral("Leftovers (%1)").arg(c.leftovers.size()));
        EXPECT_EQ(headers(detail), expectedHeaders);
        const QList<LeftoverRow*> rows = detail.rows();
        // Row 0 is the bundle and leftover i is at row i + 1, so Editor with three leftovers has
        // four rows.
        ASSERT_EQ(rows.size(), 1 + c.leftovers.size());
        EXPECT_EQ(rows[0]->name(), c.bundle.section('/', -1));
        EXPECT_EQ(rows[0]->path(), c.bundle);
        EXPECT_EQ(rows[0]->sizeText(), formattedBytes(shown.sizeInBytes)); // the bundle alone
        for (qsizetype i = 0; i < c.leftovers.size(); ++i) {
            EXPECT_EQ(rows[i + 1]->name(), c.leftovers[i].section('/', -1));
            EXPECT_EQ(rows[i + 1]->path(), c.leftovers[i]);
            // The label may shorten a long path, so the tooltip has to carry it in full.
            EXPECT_EQ(rows[i + 1]->pathLabel()->toolTip(), c.leftovers[i]);
            EXPECT_EQ(rows[i + 1]->sizeText(), formattedBytes(shown.leftovers[i].sizeInBytes));
        }
        EXPECT_EQ(detail.sharedNote(), nullptr);

        EXPECT_EQ(dialogMessage(*view), c.message);
        EXPECT_EQ(view->confirmationDialog()->text(), QStringLiteral("Uninstall %1?").arg(c.name));
        view->confirmationDialog()->reject();
        // The next case opens the dialog again, so this one has to be gone first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->confirmUninstall(); }));
    }

    // One leftover: the singular.
    writeFile("Library/Caches/org.example.Plain/x", 4096, 'x');
    // The new cache folder is found by a fresh scan. That scan also leaves the old selection
    // without a match, so the row has to be clicked again before the detail is read.
    view->viewModel().scan();
    settle(view->viewModel());
    clickRow(*view, "Plain");
    EXPECT_EQ(headers(*view->detail()), (QStringList{"Application", "Leftovers (1)"}));
    EXPECT_EQ(view->listModel()
                  ->index(view->listModel()->rowOf(*view->viewModel().selectedAppID()))
                  .data(UninstallerAppListModel::CountTextRole),
              QStringLiteral("1 leftover item"));
    EXPECT_EQ(dialogMessage(*view), QStringLiteral("The app and 1 leftover item will be moved to Trash."));
    view->confirmationDialog()->reject();
}

TEST_F(UninstallerViewTest, LongPathsAreShortenedInTheMiddleOnOneLine)
{
    const QString id =
        QStringLiteral("org.example.an.application.with.a.really.quite.long.bundle.identifier");
    app(m_system, "Long", id);
    // The leftover is the folder, not the file in it: the section from 0 to -2 drops the last
    // part, turning `.../Caches/<id>/x` into `.../Caches/<id>`.
    const QString leftover = writeFile("Library/Caches/" + id + "/x", 4096, 'x').section('/', 0, -2);
    const auto view = loadedView();
    clickRow(*view, "Long");
    // The bundle's row comes first, so the last row is the one leftover.
    const ElidedLabel* path = view->detail()->rows().last()->pathLabel();
    const QString shown = path->shownText();
    EXPECT_LT(shown.size(), leftover.size());
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // U+2026 is the ellipsis. What stands before it must begin the full path and what follows must
    // end it, so `/a/b…y/z` would fit `/a/b/c/x/y/z`. This proves that the cut is in the middle.
    EXPECT_TRUE(leftover.startsWith(shown.section(QChar(0x2026), 0, 0)));
    EXPECT_TRUE(leftover.endsWith(shown.section(QChar(0x2026), 1)));
    EXPECT_EQ(path->height(), path->fontMetrics().height());
}

TEST_F(UninstallerViewTest, ASearchMatchingNothingEmptiesTheListButKeepsTheDetail)
{
    app(m_system, "Editor", QStringLiteral("org.example.Editor"), 8);
    app(m_system, "Mail", QStringLiteral("org.example.Mail"), 4);
    const auto view = loadedView();
    clickRow(*view, "Editor");
    // Typed in capitals against `Mail`, so the match also shows that letter case is ignored. The
    // next keys extend the text to `MAzz`, which matches neither name.
    QTest::keyClicks(view->searchField(), QStringLiteral("MA"));
    EXPECT_EQ(view->viewModel().searchText(), QStringLiteral("MA"));
    EXPECT_EQ(listed(*view), QStringList{"Mail"});
    EXPECT_EQ(view->detail()->nameLabel()->text(), QStringLiteral("Editor"));
    QTest::keyClicks(view->searchField(), QStringLiteral("zz"));
    EXPECT_TRUE(listed(*view).isEmpty());
    EXPECT_FALSE(view->detail()->showsPlaceholder());
    EXPECT_EQ(view->detail()->nameLabel()->text(), QStringLiteral("Editor"));

    // Cleared again, the row shows up selected.
    view->searchField()->clear();
    EXPECT_EQ(listed(*view), (QStringList{"Editor", "Mail"}));
    // Row 0 is Editor, at 8 KiB against 4. The selection outlived the time its row was missing
    // from the list.
    EXPECT_TRUE(view->list()->selectionModel()->isRowSelected(0));
}

TEST_F(UninstallerViewTest, ARunningApplicationCannotBeUninstalled)
{
    const QString bundle = app(m_system, "Busy", uniqueIdentifier(QStringLiteral("org.example.Busy")));
    QProcess process;
    // Started before the row is clicked, because the running state is read when the detail is
    // filled.
    startFrom(process, bundle);

    const auto view = loadedView();
    clickRow(*view, "Busy");
    EXPECT_TRUE(view->detail()->runningLabel()->isVisible());
    EXPECT_FALSE(view->detail()->uninstallButton()->isEnabled());
    QTest::mouseClick(view->detail()->uninstallButton(), Qt::LeftButton);
    // Calls the request directly as well, past the disabled button: the request itself has to
    // refuse, or another route to it could open the dialog.
    view->requestUninstall();
    EXPECT_FALSE(view->confirmUninstall());

    process.kill();
    process.waitForFinished();
    // Read again when the pane is next filled, not watched.
    EXPECT_FALSE(view->detail()->uninstallButton()->isEnabled());
    // `B` still matches Busy, so the row stays listed; changing the search is simply what fills
    // the pane again.
    view->searchField()->setText(QStringLiteral("B"));
    EXPECT_TRUE(view->detail()->uninstallButton()->isEnabled());
    EXPECT_FALSE(view->detail()->runningLabel()->isVisible());
}

TEST_F(UninstallerViewTest, MoveToTrashShowsTheScanningPageThenTheListWithoutTheApplication)
{
    const QString bundle = app(m_system, "Editor", QStringLiteral("org.example.Editor"), 8);
    app(m_system, "Mail", QStringLiteral("org.example.Mail"), 4);
    const auto view = loadedView();
    clickRow(*view, "Editor");
    // Called to open the dialog; its message is covered by other tests.
    dialogMessage(*view);
    ASSERT_TRUE(view->confirmUninstall());

    // Holds the cleaner, so the scanning page stays up while it is checked and does not give way
    // to the list at once.
    m_cleaner.gate.close();
    view->moveToTrashButton()->click();
    EXPECT_FALSE(view->confirmUninstall());
    EXPECT_EQ(view->shownPage(), view->scanningView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cleaner.gate.hasReached(); }));
    m_cleaner.gate.release();
    settle(view->viewModel());
    EXPECT_EQ(view->shownPage(), view->loadedView());
    // The selected application is gone and Mail is not picked in its place, which is why the
    // detail falls back to its placeholder.
    EXPECT_EQ(listed(*view), QStringList{"Mail"});
    EXPECT_TRUE(view->detail()->showsPlaceholder());
    EXPECT_FALSE(FileSystem::exists(bundle));
}

TEST_F(UninstallerViewTest, AnotherCopySaysItsLeftoversAreKept)
{
    const QString id = QStringLiteral("org.example.Twice");
    app(m_system, "Twice", id, 8);
    app(m_user, "Twice", id, 4);
    threeLeftovers(id);
    const auto view = loadedView();
    // Selected by id because both rows read `Twice`. The first is the system copy, at 8 KiB
    // against 4.
    view->viewModel().setSelectedAppID(view->viewModel().apps().first().id);
    ASSERT_NE(view->detail()->sharedNote(), nullptr);
    EXPECT_EQ(view->detail()->sharedNote()->text(),
              QStringLiteral("Leftovers are kept: another copy of this app is installed."));
    // The bundle and its three leftovers. The detail lists what exists, while the dialog counts
    // what would be moved, which is 0 as long as another copy is installed.
    EXPECT_EQ(view->detail()->rows().size(), 4); // still shown
    EXPECT_EQ(dialogMessage(*view), QStringLiteral("The app and 0 leftover items will be moved to Trash."));
    view->confirmationDialog()->reject();
}

// The list, the search field, Uninstall and the dialog without a mouse.
TEST_F(UninstallerViewTest, EverythingWorksByKeyboard)
{
    const QString first = app(m_system, "Alpha", QStringLiteral("org.example.Alpha"), 16);
    app(m_system, "Beta", QStringLiteral("org.example.Beta"), 8);
    // Built by hand instead of with `loadedView()`, so that the scan is started from the keyboard
    // too.
    auto view = std::make_unique<UninstallerView>(model());
    view->resize(740, 620);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Keyboard focus belongs to the active window; without this `hasFocus()` could be false
    // however Tab moved.
    view->activateWindow();
    view->scanButton()->setFocus();
    QTest::keyClick(view->scanButton(), Qt::Key_Return);
    settle(view->viewModel());

    view->searchField()->setFocus();
    QTest::keyClicks(view->searchField(), QStringLiteral("a"));
    EXPECT_EQ(view->viewModel().searchText(), QStringLiteral("a"));
    // Empties the field again before Tab moves on, so the list is unfiltered when the arrow keys
    // are tried.
    QTest::keyClick(view->searchField(), Qt::Key_Backspace);
    QTest::keyClick(view->searchField(), Qt::Key_Tab);
    ASSERT_TRUE(view->list()->hasFocus());
    QTest::keyClick(view->list(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Down);
    // The detail follows the list's current row, so the arrow keys are enough to select. Beta is
    // the last row, and Up goes back to Alpha, which the rest of the test removes.
    EXPECT_EQ(view->detail()->nameLabel()->text(), QStringLiteral("Beta"));
    QTest::keyClick(view->list(), Qt::Key_Up);
    EXPECT_EQ(view->detail()->nameLabel()->text(), QStringLiteral("Alpha"));

    QTest::keyClick(view->list(), Qt::Key_Tab);
    QPushButton* uninstall = view->detail()->uninstallButton();
    ASSERT_TRUE(uninstall->hasFocus());
    QTest::keyClick(uninstall, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->confirmUninstall(); }));
    // Escape has to close the dialog without starting anything; the bundle is checked on disk as
    // well as the model's state.
    QTest::keyClick(view->confirmationDialog(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->confirmUninstall(); }));
    EXPECT_FALSE(view->viewModel().isUninstalling());
    EXPECT_TRUE(FileSystem::exists(first));

    QTest::keyClick(uninstall, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->confirmUninstall(); }));
    QMessageBox* dialog = view->confirmationDialog();
    // Cancel is the default; Tab reaches Move to Trash, and Return presses the focused button.
    ASSERT_NE(dialog->focusWidget(), nullptr);
    // Limited to four steps, so a tab order that misses the button fails the assertion below
    // instead of looping forever.
    for (int i = 0; i < 4 && dialog->focusWidget() != view->moveToTrashButton(); ++i)
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), view->moveToTrashButton());
    QTest::keyClick(view->moveToTrashButton(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog == nullptr || !dialog->isVisible(); }));
    // Waits for the removal and the rescan that follows it, as the list and the disk are compared
    // next.
    settle(view->viewModel());
    EXPECT_EQ(listed(*view), QStringList{"Beta"});
    EXPECT_FALSE(FileSystem::exists(first));
}

TEST_F(UninstallerViewTest, LeavingAndComingBackShowsTheIdlePage)
{
    app(m_user, "Editor", QStringLiteral("org.example.Editor"));
    // Declared before the window that refers to it, so it is destroyed after it.
    AppState state;
    ContentView window(state);
    state.setSelectedModule(CleanerModule::uninstaller);
    auto* view = qobject_cast<UninstallerView*>(window.detailScreen());
    ASSERT_NE(view, nullptr);
    view->scanButton()->click();
    settle(view->viewModel());
    EXPECT_EQ(view->shownPage(), view->loadedView());

    state.setSelectedModule(CleanerModule::maintenance);
    state.setSelectedModule(CleanerModule::uninstaller);
    // Fetched again, because the earlier pointer belongs to the screen that was left. The idle
    // page and the empty list show that no scan result is carried over to the new visit.
    view = qobject_cast<UninstallerView*>(window.detailScreen());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownPage(), view->idleView());
    EXPECT_TRUE(view->viewModel().apps().isEmpty());
}
