// Pictures of the scan screen's states that need a particular setting or focus: the clean dialog with the
// Trash ticked, a clean that left items behind, and the keyboard's focus in the results.

#include "App/AppState.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/Theme.h"

#include "support/Gallery.h"
#include "support/TempHome.h"
#include "UI/Scan/TestScanners.h"

#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::saveToGallery;

// Each test opens a real ScanView on a temporary home, drives it into one state and saves a
// picture of it.
class ScanGallery : public test::TempHome {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so the look is applied with the temporary home already in
        // place.
        TempHome::SetUp();
        Theme::applyApplicationLook();
    }

    // Shows the junk screen with these findings as its results.
    ScanView& showResults(QList<ScanItem> findings)
    {
        // The scanner is queued before the view exists, because start() asks the factory for one.
        // The factory takes from the front and answers null once the queue is empty.
        m_scanners.append(std::make_shared<test::ImmediateScanner>(std::move(findings)));
        m_view = std::make_unique<ScanView>(CleanerModule::systemJunk, m_state, [this](CleanerModule) {
            return m_scanners.isEmpty() ? nullptr : m_scanners.takeFirst();
        });
        m_view->resize(900, 640);
        m_view->show();
        // The waits use EXPECT, since gtest's ASSERT macros return void and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // Qt gives keyboard focus only within the active window, so the focus pictures depend on
        // this wait.
        m_view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        m_view->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view->shownView() == ScanView::View::Results; }));
        return *m_view;
    }

    AppState m_state;
    QList<std::shared_ptr<const JunkScanner>> m_scanners;
    // Declared last and so destroyed first: the view's factory captures this fixture and reads
    // m_scanners.
    std::unique_ptr<ScanView> m_view;
};

TEST_F(ScanGallery, DialogWithTheTrashTicked)
{
    Settings::setConfirmBeforeCleaning(true);
    Settings::setMoveToTrashInsteadOfDelete(true);
    // Sizes are the figures handed to ScanItem, not measured on disk: 1.84 GB and 770 MB, both
    // ticked, make 2.61 GB. The second finding is the Trash folder itself.
    ScanView& view = showResults({
        ScanItem(makeDir("Library/Caches/com.google.Chrome"), std::nullopt, "User Caches", 1'840'000'000,
                 true),
        ScanItem(Paths::trashFolder(), QStringLiteral("Trash"), "Trash", 770'000'000, true),
    });
    view.requestClean();
    QMessageBox* dialog = view.confirmationDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    saveToGallery(*dialog, QStringLiteral("scan-dialog-trash-ticked"));
}

TEST_F(ScanGallery, CleanedWithFailures)
{
    // Without the confirmation, the click on Clean below goes straight to cleaning.
    Settings::setConfirmBeforeCleaning(false);
    // Two findings have real files behind them, 560.5 MB together. The other two are only paths
    // where nothing was created, so cleaning them fails and the screen has failures to show.
    ScanView& view = showResults({
        ScanItem(writeFile("Library/Caches/com.example.one/data"), std::nullopt, "User Caches", 512'300'000,
                 true),
        ScanItem(path("Library/Caches/com.example.gone"), std::nullopt, "User Caches", 230'000'000, true),
        ScanItem(writeFile("Library/Logs/app.log"), std::nullopt, "Log Files", 48'200'000, true),
        ScanItem(path("Library/Developer/Xcode/DerivedData/Kelvora-gdxqz-removed-while-cleaning"),
                 std::nullopt, "Xcode Junk", 3'210'000'000, true),
    });
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownView() == ScanView::View::Cleaned; }));
    saveToGallery(view, QStringLiteral("scan-cleaned-with-failures"));
}

TEST_F(ScanGallery, FocusedRowAndButton)
{
    ScanView& view = showResults({
        ScanItem(makeDir("Library/Caches/com.google.Chrome"), std::nullopt, "User Caches", 1'840'000'000,
                 true),
        ScanItem(makeDir("Library/Caches/com.apple.Safari"), std::nullopt, "User Caches", 230'000'000, false),
        ScanItem(writeFile("Library/Logs/DiagnosticReports.log"), std::nullopt, "Log Files", 48'200'000,
                 true),
    });
    QListView* list = view.results()->list();
    list->setFocus(Qt::TabFocusReason);
    // Focus arriving by Tab puts the current row on the first finding, so Down moves to the second
    // one, which is unticked.
    QTest::keyClick(list, Qt::Key_Down);
    saveToGallery(view, QStringLiteral("scan-results-focused-row"));
    view.results()->cleanButton()->setFocus(Qt::TabFocusReason);
    saveToGallery(view, QStringLiteral("scan-results-focused-clean"));
    view.results()->rescanButton()->setFocus(Qt::TabFocusReason);
    saveToGallery(view, QStringLiteral("scan-results-focused-rescan"));
}
