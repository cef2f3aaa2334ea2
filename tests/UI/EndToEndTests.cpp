// The main road: "Smart Scan" on the dashboard, the system junk scan of a fixture home with junk in every
// location, the default selection cleaned into the Trash, and the summary that reports it.

#include "App/AppState.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::test;

// Gives the test its own suite name on top of the temporary home, which receives the junk files
// and the Trash.
class MainRoad : public TempHome {};

TEST_F(MainRoad, SmartScanFindsJunkEverywhereAndCleansTheDefaultSelectionIntoTheTrash)
{
    writeFile("Library/Caches/com.example.editor/cache.db", QByteArray(40'000, 'a'));
    writeFile("Library/Caches/com.apple.Safari/History.db", QByteArray(20'000, 'b'));
    writeFile("Library/Logs/editor.log", QByteArray(12'000, 'c'));
    writeFile("Library/Developer/Xcode/DerivedData/App-abc/Build/app.o", QByteArray(30'000, 'd'));
    writeFile("Library/Developer/CoreSimulator/Caches/dyld/cache", QByteArray(25'000, 'e'));
    const QString temporary = Paths::temporaryFolder().value_or(QString());
    // Must stop the test here: with an empty folder the path below would become "/scratch.tmp", at
    // the root of the file system.
    ASSERT_FALSE(temporary.isEmpty()) << "the test main's TMPDIR is the user's own";
    {
        // The inner block closes the file, which flushes it, so the scan meets its full size. The
        // old Trash file below is written the same way.
        QFile scratch(temporary + "/scratch.tmp");
        ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
        scratch.write(QByteArray(15'000, 'f'));
    }
    const QString trashFiles = Paths::trashFolder() + "/files";
    QDir().mkpath(trashFiles);
    {
        QFile old(trashFiles + "/old-download.zip");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(18'000, 'g'));
    }

    // Declared before the window, which refers to it, so that it is destroyed after it.
    AppState state;
    ContentView window(state);
    window.resize(1100, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* dashboard = qobject_cast<DashboardView*>(window.detailScreen());
    ASSERT_NE(dashboard, nullptr);
    QTest::mouseClick(dashboard->storageCard()->smartScanButton(), Qt::LeftButton);

    // Asked for again because the click replaces the dashboard with the scan screen.
    auto* screen = qobject_cast<ScanView*>(window.detailScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->module(), CleanerModule::systemJunk);
    EXPECT_FALSE(state.pendingScan()) << "the screen took the request up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shownView() == ScanView::View::Results; }, 60'000));

    ScanViewModel& model = screen->viewModel();
    // Seven junk entries fall into five categories, since some share one. Sorting makes the check
    // independent of the order in which findings arrive.
    QStringList categories = model.categories();
    categories.sort();
    EXPECT_EQ(categories,
              (QStringList{"Log Files", "Temporary Files", "Trash", "User Caches", "Xcode Junk"}));

    QList<ScanItem> selected;
    QList<ScanItem> kept;
    // Splits the findings by the default selection, before anything is cleaned, so both lists can
    // be checked against the disk at the end.
    for (const ScanItem& item : model.items())
        (model.selection().contains(item.id) ? selected : kept).append(item);
    QStringList selectedNames;
    qint64 selectedBytes = 0;
    for (const ScanItem& item : selected) {
        selectedNames << item.displayName;
        // The expected total is summed from the items' own sizes, and the same sum must appear in
        // the results, the summary and the settings.
        selectedBytes += item.sizeInBytes;
    }
    selectedNames.sort();
    EXPECT_EQ(selectedNames, (QStringList{"App-abc", "com.example.editor", "editor.log"}));
    EXPECT_EQ(screen->results()->selectedTotal()->text(), formattedBytes(selectedBytes));

    QTest::mouseClick(screen->results()->cleanButton(), Qt::LeftButton);
    // The dialog opens without blocking the click above, so the test can read it and press its
    // button from here.
    ASSERT_TRUE(screen->confirmClean());
    QMessageBox* dialog = screen->confirmationDialog();
    EXPECT_EQ(dialog->text(), "Clean 3 items?");
    // Found by its text, so the order of the buttons does not matter; if the text changes, the
    // assertion below stops the test.
    QAbstractButton* moveToTrash = nullptr;
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == "Move to Trash")
            moveToTrash = button;
    ASSERT_NE(moveToTrash, nullptr);
    QTest::mouseClick(moveToTrash, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shownView() == ScanView::View::Cleaned; }, 60'000));

    EXPECT_EQ(screen->freedLabel()->text(), formattedBytes(selectedBytes) + " cleaned");
    EXPECT_EQ(screen->doneCountLabel()->text(), "3 items moved to Trash or removed");
    EXPECT_FALSE(screen->failedCountLabel()->isVisible());
    EXPECT_EQ(Settings::lastCleanedBytes(), selectedBytes);

    // What was cleaned is in the Trash, under its own name; what was not selected stays where it was.
    for (const ScanItem& item : selected) {
        // Both checks are needed: gone from its old place alone would also hold for a file deleted
        // outright.
        EXPECT_FALSE(QFile::exists(item.url)) << item.url.toStdString();
        EXPECT_TRUE(QFile::exists(trashFiles + "/" + item.displayName)) << item.displayName.toStdString();
    }
    // These include the Safari cache and the simulator cache, which the scan finds but does not
    // select.
    for (const ScanItem& item : kept)
        EXPECT_TRUE(QFile::exists(item.url)) << item.url.toStdString();
    // The old Trash content must survive a clean that moves new items into the same folder.
    EXPECT_TRUE(QFile::exists(trashFiles + "/old-download.zip"));
    EXPECT_TRUE(QFile::exists(temporary + "/scratch.tmp"));
}
