// The uninstaller's road through the main window: the sidebar, "Scan Applications", a click on the
// application, "Uninstall", "Move to Trash", and the bundle and its leftovers in the Trash with their
// content.

#include "App/AppState.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Shell/ContentView.h"
#include "UI/Uninstaller/UninstallerAppListModel.h"
#include "UI/Uninstaller/UninstallerDetail.h"
#include "UI/Uninstaller/UninstallerView.h"

#include "UninstallerFixture.h"

#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

using namespace kelvora;
using namespace kelvora::test;

using UninstallerRoad = UninstallerTest;

namespace {

// An unreadable file gives a marker instead of empty bytes, so it cannot pass for an empty file.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST_F(UninstallerRoad, AnApplicationAndItsThreeLeftoversEndInTheTrash)
{
    Settings::setMoveToTrashInsteadOfDelete(false); // an uninstall goes to the Trash all the same
    const QString id = QStringLiteral("org.example.Editor");
    const QString bundle = app(m_user, "Editor", id, 24);
    const QStringList leftovers = threeLeftovers(id);
    // A second application that must stay: at the end it is the only one listed.
    app(m_user, "Mail", QStringLiteral("org.example.Mail"), 8);
    // Contents are read now, because after the uninstall nothing is left at these paths to compare
    // with.
    const QByteArray executable = contentOf(bundle + "/Contents/MacOS/Editor");
    // leftovers holds the Application Support folder, the Caches folder and the preferences file,
    // in that order. The last is a file itself, while the first two need a file name added.
    const QByteArray preferences = contentOf(leftovers[2]);
    const QByteArray cache = contentOf(leftovers[1] + "/Cache.db");

    AppState state;
    ContentView window(state);
    window.resize(ContentView::minimumContentWidth, ContentView::minimumContentHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QListView* sidebar = window.sidebar();
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
        const QModelIndex index = sidebar->model()->index(row, 0);
        // The row is found by its text, so the sidebar's order does not matter.
        if (index.data().toString() == QLatin1String("Uninstaller"))
            QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(index).center());
    }
    auto* view = qobject_cast<UninstallerView*>(window.detailScreen());
    // The cast gives null if the click brought up another screen.
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->scanButton(), Qt::LeftButton);
    settle(view->viewModel());

    const QModelIndex editorRow = view->listModel()->index(0);
    // Makes sure that the first row is the Editor before it is clicked, since the wrong
    // application would be uninstalled otherwise.
    ASSERT_EQ(editorRow.data().toString(), QStringLiteral("Editor"));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                      view->list()->visualRect(editorRow).center());
    // The bundle and its three leftovers.
    ASSERT_EQ(view->detail()->rows().size(), 4);
    QTest::mouseClick(view->detail()->uninstallButton(), Qt::LeftButton);
    // The confirmation may open some time after the click, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->confirmUninstall(); }));
    EXPECT_EQ(view->confirmationDialog()->informativeText(),
              QStringLiteral("The app and 3 leftover items will be moved to Trash."));
    QTest::mouseClick(view->moveToTrashButton(), Qt::LeftButton);
    settle(view->viewModel());

    QStringList listed;
    for (int row = 0; row < view->listModel()->rowCount(); ++row)
        listed.append(view->listModel()->index(row).data().toString());
    EXPECT_EQ(listed, QStringList{"Mail"});
    for (const QString& path : QStringList{bundle} + leftovers)
        EXPECT_FALSE(FileSystem::exists(path)) << path.toStdString();
    // trashed() finds each item by its Trash record, because an item may have been given another
    // name there.
    EXPECT_EQ(contentOf(trashed(bundle) + "/Contents/MacOS/Editor"), executable);
    // threeLeftovers() filled this file with 4096 times 'a'.
    EXPECT_EQ(contentOf(trashed(leftovers[0]) + "/state"), QByteArray(4096, 'a'));
    EXPECT_EQ(contentOf(trashed(leftovers[1]) + "/Cache.db"), cache);
    EXPECT_EQ(contentOf(trashed(leftovers[2])), preferences);
}
