#include "App/AppState.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Scan/ScanResultDelegate.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/FocusRing.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/Theme.h"

#include "support/TempHome.h"
#include "UI/Scan/TestScanners.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// Hands out the scanners a test queues, one per start; nothing when the queue is empty.
struct ScannerQueue {
    QList<std::shared_ptr<const JunkScanner>> next;
    int handedOut = 0;

    ScanView::ScannerFactory factory()
    {
        return [this](CleanerModule) -> std::shared_ptr<const JunkScanner> {
            if (next.isEmpty())
                return nullptr;
            ++handedOut;
            return next.takeFirst();
        };
    }
};

} // namespace

class ScanScreen : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Settings::setConfirmBeforeCleaning(true);
        Settings::setMoveToTrashInsteadOfDelete(true);
    }

    void TearDown() override
    {
        if (m_blocking)
            m_blocking->release();
        if (m_view)
            m_view->viewModel().scanTask().waitForFinished();
        waitForPosted();
        m_view.reset();
    }

    ScanView& makeView(CleanerModule module = CleanerModule::systemJunk, bool show = true)
    {
        m_view = std::make_unique<ScanView>(module, m_state, m_scanners.factory());
        m_view->resize(900, 640);
        if (show) {
            m_view->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        }
        return *m_view;
    }

    void waitForView(ScanView::View view)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->shownView() == view; }))
            << "shown " << static_cast<int>(m_view->shownView()) << ", wanted " << static_cast<int>(view);
    }

    static void waitForPosted()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Findings on real files of the fixture home: two pre-selected, one not.
    QList<ScanItem> fixtureFindings()
    {
        return {
            ScanItem(writeFile("Library/Caches/com.example.one/data", QByteArray(3000, 'a')),
                     QStringLiteral("one"), "User Caches", 3000, true),
            ScanItem(writeFile("Library/Logs/app.log", QByteArray(2000, 'b')), std::nullopt, "Log Files",
                     2000, true),
            ScanItem(writeFile("Library/Caches/com.apple.kept/data", QByteArray(1000, 'c')),
                     QStringLiteral("kept"), "User Caches", 1000, false),
        };
    }

    // Queues a scanner with these findings and presses `button` (by default "Start Scan").
    void scanWith(QList<ScanItem> findings, QPushButton* button = nullptr)
    {
        m_scanners.next.append(std::make_shared<ImmediateScanner>(std::move(findings)));
        button = button ? button : m_view->startButton();
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks the checkbox of the row showing `item`.
    void clickCheckbox(const ScanItem& item)
    {
        QListView* list = m_view->results()->list();
        const QModelIndex index = m_view->results()->model()->index(m_view->results()->model()->rowOf(item));
        list->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        auto* delegate = static_cast<ScanResultDelegate*>(list->itemDelegate());
        const QPoint box = delegate->rowGeometry(option, index).checkbox.center().toPoint();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    }

    QStringList trashedNames() const
    {
        return QDir(Paths::trashFolder() + "/files")
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }

    AppState m_state;
    ScannerQueue m_scanners;
    std::shared_ptr<BlockingScanner> m_blocking;
    std::unique_ptr<ScanView> m_view;
};

TEST_F(ScanScreen, StartShowsProgressAndCancelReturnsToIdle)
{
    ScanView& view = makeView(CleanerModule::largeFiles);
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);
    EXPECT_EQ(view.startButton()->text(), "Start Scan");

    const QString longPath = "/Users/someone/" + QString(300, 'x') + "/end.bin";
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw,
                                                   ScanProgress{longPath, 3, 1500000});
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    waitForView(ScanView::View::Scanning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.foundLabel()->text() == "1.5 MB found"; }));
    EXPECT_EQ(view.currentPathLabel()->text(), longPath);
    // One line, its middle elided, no wider than 420.
    EXPECT_LE(view.currentPathLabel()->width(), 420);
    EXPECT_TRUE(view.currentPathLabel()->shownText().startsWith("/Users/"));
    EXPECT_TRUE(view.currentPathLabel()->shownText().endsWith("end.bin"));
    EXPECT_TRUE(view.currentPathLabel()->shownText().contains(QChar(0x2026)));

    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);
    view.viewModel().scanTask().waitForFinished();
    waitForPosted();
    EXPECT_EQ(view.shownView(), ScanView::View::Idle);

    // The next scan's figure starts at zero at once, not rolling down from the last one.
    m_blocking->release();
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw);
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    EXPECT_EQ(view.foundLabel()->text(), "Zero KB found");
    EXPECT_FALSE(view.foundLabel()->isTransitioning());
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
}

TEST_F(ScanScreen, ResultsTickUntickAndSelectAll)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    ScanResultsList& results = *view.results();
    ScanResultsModel& model = *results.model();

    // Sections by category in order of first appearance; the rows ticked are the pre-selected ones.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const bool section = index.data(ScanResultsModel::IsSectionRole).toBool();
        rows << (section
                     ? "[" + index.data().toString() + "]"
                     : index.data().toString() +
                           (index.data(Qt::CheckStateRole) == Qt::Checked ? " +" : " -") +
                           (index.data(ScanResultsModel::SelectableByDefaultRole).toBool() ? "" : " shield"));
    }
    EXPECT_EQ(rows, (QStringList{"[User Caches]", "one +", "kept - shield", "[Log Files]", "app.log +"}));
    EXPECT_EQ(results.selectedTotal()->text(), "5 KB");
    EXPECT_EQ(results.foundTotal()->text(), "selected of 6 KB found");
    EXPECT_EQ(results.selectionButton()->text(), "Select All");
    EXPECT_TRUE(results.cleanButton()->isEnabled());

    // Hovering the shield tells why the finding was not pre-selected.
    {
        QListView* list = results.list();
        const QModelIndex index = model.index(model.rowOf(findings[2]));
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        auto* delegate = static_cast<ScanResultDelegate*>(list->itemDelegate());
        const QPoint shield = delegate->rowGeometry(option, index).shield.center().toPoint();
        ASSERT_FALSE(delegate->rowGeometry(option, index).shield.isEmpty());
        EXPECT_TRUE(delegate->rowGeometry(option, model.index(model.rowOf(findings[0]))).shield.isEmpty());
        QHelpEvent help(QEvent::ToolTip, shield, list->viewport()->mapToGlobal(shield));
        QCoreApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), "Not selected by default — may be in use or needed by the system.");
    }

    // Ticking the last unticked row by hand: the shield stays, the total grows, the label turns.
    clickCheckbox(findings[2]);
    EXPECT_TRUE(view.viewModel().selection().contains(findings[2].id));
    EXPECT_FALSE(
        model.index(model.rowOf(findings[2])).data(ScanResultsModel::SelectableByDefaultRole).toBool());
    EXPECT_EQ(results.selectedTotal()->text(), "6 KB");
    EXPECT_TRUE(results.selectedTotal()->isTransitioning()) << "the total rolls to its new figure";
    EXPECT_EQ(results.selectionButton()->text(), "Deselect All");

    // A click on a row outside its checkbox changes nothing.
    QListView* list = results.list();
    const QRect row = list->visualRect(model.index(model.rowOf(findings[0])));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_EQ(view.viewModel().selection().size(), 3);

    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    EXPECT_TRUE(view.viewModel().selection().isEmpty());
    EXPECT_FALSE(results.cleanButton()->isEnabled());
    EXPECT_EQ(results.selectedTotal()->text(), "Zero KB");
    EXPECT_EQ(results.selectionButton()->text(), "Select All");

    clickCheckbox(findings[1]);
    EXPECT_EQ(view.viewModel().selection(), QSet<QUuid>{findings[1].id});
    EXPECT_EQ(results.selectedTotal()->text(), "2 KB");
    clickCheckbox(findings[1]);
    EXPECT_TRUE(view.viewModel().selection().isEmpty());

    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    EXPECT_EQ(view.viewModel().selection().size(), 3);
    EXPECT_EQ(results.selectionButton()->text(), "Deselect All");

    // Rescan starts over.
    m_blocking = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw);
    m_scanners.next.append(m_blocking);
    QTest::mouseClick(results.rescanButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    EXPECT_TRUE(view.viewModel().items().isEmpty());
}

TEST_F(ScanScreen, NothingFoundShowsAllCleanAndScanAgain)
{
    ScanView& view = makeView(CleanerModule::duplicates);
    scanWith({});
    waitForView(ScanView::View::AllClean);
    ASSERT_NE(view.allCleanScanAgainButton(), nullptr);
    EXPECT_EQ(view.allCleanScanAgainButton()->text(), "Scan Again");
    scanWith({}, view.allCleanScanAgainButton());
    EXPECT_EQ(m_scanners.handedOut, 2);
    waitForView(ScanView::View::AllClean);
    // A module without a scanner: the start action does nothing.
    QTest::mouseClick(view.allCleanScanAgainButton(), Qt::LeftButton);
    EXPECT_EQ(view.shownView(), ScanView::View::AllClean);
}

TEST_F(ScanScreen, CleanFollowsBothSettingsAtTheMomentOfThePress)
{
    struct Case {
        bool confirm;
        bool trash;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "confirm " << c.confirm << " trash " << c.trash);
        Settings::setConfirmBeforeCleaning(c.confirm);
        Settings::setMoveToTrashInsteadOfDelete(c.trash);
        ScanView& view = makeView();
        const QList<ScanItem> findings = fixtureFindings();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        const QStringList trashedBefore = trashedNames();

        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        if (c.confirm) {
            ASSERT_TRUE(view.confirmClean());
            QMessageBox* dialog = view.confirmationDialog();
            EXPECT_EQ(dialog->text(), "Clean 2 items?");
            EXPECT_EQ(dialog->informativeText(),
                      c.trash ? "5 KB will be moved to Trash. You can restore it from there."
                              : "5 KB will be permanently deleted.");
            QAbstractButton* destructive = nullptr;
            for (QAbstractButton* button : dialog->buttons())
                if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
                    destructive = button;
            ASSERT_NE(destructive, nullptr);
            EXPECT_EQ(destructive->text(), c.trash ? "Move to Trash" : "Delete Permanently");
            EXPECT_NE(dialog->button(QMessageBox::Cancel), nullptr);
            EXPECT_EQ(view.viewModel().phase(), ScanViewModel::Phase(ScanViewModel::Results{}));
            QTest::mouseClick(destructive, Qt::LeftButton);
            EXPECT_FALSE(view.confirmClean());
        }
        EXPECT_NE(view.shownView(), ScanView::View::Results);
        waitForView(ScanView::View::Cleaned);
        EXPECT_EQ(view.freedLabel()->text(), "5 KB cleaned");
        EXPECT_EQ(view.doneCountLabel()->text(), "2 items moved to Trash or removed");
        EXPECT_FALSE(view.failedCountLabel()->isVisible());
        EXPECT_FALSE(QFile::exists(findings[0].url));
        EXPECT_FALSE(QFile::exists(findings[1].url));
        EXPECT_TRUE(QFile::exists(findings[2].url)) << "not selected, not cleaned";
        EXPECT_EQ(trashedNames().size() - trashedBefore.size(), c.trash ? 2 : 0);
        EXPECT_EQ(Settings::lastCleanedBytes(), 5000);
        m_view.reset();
    }
}

TEST_F(ScanScreen, DialogFollowsASettingChangedWhileItIsOpen)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    ASSERT_TRUE(view.confirmClean());
    Settings::setMoveToTrashInsteadOfDelete(false);
    QMessageBox* dialog = view.confirmationDialog();
    EXPECT_EQ(dialog->informativeText(), "5 KB will be permanently deleted.");
    const QStringList trashedBefore = trashedNames();
    for (QAbstractButton* button : dialog->buttons())
        if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
            QTest::mouseClick(button, Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(trashedNames(), trashedBefore) << "deleted, as the setting said at the press";
    EXPECT_FALSE(QFile::exists(findings[0].url));
}

TEST_F(ScanScreen, CancellingTheDialogChangesNothing)
{
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    const QSet<QUuid> selection = view.viewModel().selection();
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    ASSERT_TRUE(view.confirmClean());
    QTest::mouseClick(view.confirmationDialog()->button(QMessageBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(view.confirmClean());
    waitForPosted();
    EXPECT_EQ(view.shownView(), ScanView::View::Results);
    EXPECT_EQ(view.viewModel().selection(), selection);
    for (const ScanItem& item : findings)
        EXPECT_TRUE(QFile::exists(item.url));
}

TEST_F(ScanScreen, CleanedSummaryNamesWhatCouldNotBeRemoved)
{
    Settings::setConfirmBeforeCleaning(false);
    struct Case {
        int missing; // findings that no longer exist, so their removal fails
        QString done;
        QString failed;
        QString symbol;
    };
    const Case cases[] = {
        {0, "3 items moved to Trash or removed", "", "checkmark.circle.fill"},
        {1, "3 items moved to Trash or removed", "1 item could not be removed",
         "exclamationmark.triangle.fill"},
        {2, "3 items moved to Trash or removed", "2 items could not be removed",
         "exclamationmark.triangle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        ScanView& view = makeView();
        QList<ScanItem> findings = fixtureFindings();
        for (int i = 0; i < c.missing; ++i)
            findings.insert(1, ScanItem(path(QStringLiteral("Library/Caches/gone-%1").arg(i)), std::nullopt,
                                        "User Caches", 10, true));
        scanWith(findings);
        waitForView(ScanView::View::Results);
        view.viewModel().toggleSelectAll();
        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        waitForView(ScanView::View::Cleaned);
        EXPECT_EQ(view.doneCountLabel()->text(), c.done);
        EXPECT_EQ(view.failedCountLabel()->isVisible(), c.missing > 0);
        EXPECT_EQ(view.failureList()->isVisible(), c.missing > 0);
        if (c.missing > 0) {
            EXPECT_EQ(view.failedCountLabel()->text(), c.failed);
        }
        EXPECT_EQ(view.cleanedSymbol(), c.symbol);

        // One row per failed item, in item order: its path and the system's reason.
        const auto& result = std::get<ScanViewModel::Cleaned>(view.viewModel().phase()).result;
        ASSERT_EQ(view.failureList()->count(), c.missing);
        for (int i = 0; i < c.missing; ++i) {
            const QString row = view.failureList()->item(i)->text();
            EXPECT_EQ(row, result.failures[i].url + " — " + result.failures[i].message);
            EXPECT_TRUE(
                row.startsWith(path(QStringLiteral("Library/Caches/gone-%1").arg(c.missing - 1 - i))));
            EXPECT_FALSE(result.failures[i].message.isEmpty());
        }
        EXPECT_EQ(view.cleanedScanAgainButton()->text(), "Scan Again");
        m_view.reset();
    }

    // After a clean with failures, one without shows the plain check again.
    ScanView& view = makeView();
    scanWith({ScanItem(path("Library/Caches/gone"), std::nullopt, "User Caches", 10, true)});
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(view.cleanedSymbol(), "exclamationmark.triangle.fill");
    scanWith({ScanItem(writeFile("Library/Caches/there"), std::nullopt, "User Caches", 10, true)},
             view.cleanedScanAgainButton());
    waitForView(ScanView::View::Results);
    QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
    waitForView(ScanView::View::Cleaned);
    EXPECT_EQ(view.cleanedSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(view.doneCountLabel()->text(), "1 item moved to Trash or removed");
    EXPECT_FALSE(view.failureList()->isVisible());
}

// What is already in the Trash is deleted for good whatever the setting says: the dialog says which part
// goes to the Trash and which is gone for good.
TEST_F(ScanScreen, DialogSaysWhatIsDeletedForGoodWhenTheTrashIsTicked)
{
    const QString trash = Paths::trashFolder();
    QDir().mkpath(trash + "/files");
    struct Case {
        const char* name;
        bool moveToTrash;
        QStringList ticked; // "trash", "in-trash", "sibling", "file"
        QString title;
        QString message;
        QString button;
    };
    const Case cases[] = {
        {"the Trash and a file",
         true,
         {"trash", "file"},
         "Clean 2 items?",
         "3 KB will be moved to Trash. You can restore it from there. 4 KB already in the Trash will be "
         "permanently deleted.",
         "Move to Trash"},
        {"only what is in the Trash",
         true,
         {"in-trash"},
         "Clean 1 item?",
         "2 KB will be permanently deleted.",
         "Delete Permanently"},
        {"the Trash and something in it",
         true,
         {"trash", "in-trash"},
         "Clean 2 items?",
         "6 KB will be permanently deleted.",
         "Delete Permanently"},
        {"a sibling whose name starts like the Trash's",
         true,
         {"sibling", "file"},
         "Clean 2 items?",
         "4 KB will be moved to Trash. You can restore it from there.",
         "Move to Trash"},
        {"deleting, the Trash and a file",
         false,
         {"trash", "file"},
         "Clean 2 items?",
         "7 KB will be permanently deleted.",
         "Delete Permanently"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::setMoveToTrashInsteadOfDelete(c.moveToTrash);
        const QMap<QString, ScanItem> all{
            {"trash", ScanItem(trash, QStringLiteral("Trash"), "Trash", 4000, true)},
            {"in-trash", ScanItem(trash + "/files/old.bin", std::nullopt, "Trash", 2000, true)},
            {"sibling", ScanItem(trash + "-old", std::nullopt, "Caches", 1000, true)},
            {"file", ScanItem(path("Library/Caches/one"), std::nullopt, "Caches", 3000, true)},
        };
        QList<ScanItem> findings;
        for (const QString& key : c.ticked)
            findings.append(all.value(key, all.first()));
        findings.append(ScanItem(path("Library/Caches/unticked"), std::nullopt, "Caches", 9000, false));
        ScanView& view = makeView();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
        ASSERT_TRUE(view.confirmClean());
        QMessageBox* dialog = view.confirmationDialog();
        EXPECT_EQ(dialog->text(), c.title);
        EXPECT_EQ(dialog->informativeText(), c.message);
        QString destructive;
        for (QAbstractButton* button : dialog->buttons())
            if (dialog->buttonRole(button) == QMessageBox::DestructiveRole)
                destructive = button->text();
        EXPECT_EQ(destructive, c.button);
        QTest::mouseClick(dialog->button(QMessageBox::Cancel), Qt::LeftButton);
        m_view.reset();
    }
}

TEST_F(ScanScreen, RequestsAreTakenUpOnlyWhenIdleAndOnlyForThisModule)
{
    // A request pending before the screen comes into view starts it there.
    m_state.requestScan(CleanerModule::systemJunk);
    m_blocking = std::make_shared<BlockingScanner>(fixtureFindings(), BlockingScanner::OnStop::Throw);
    m_scanners.next.append(m_blocking);
    ScanView& view = makeView();
    EXPECT_EQ(view.shownView(), ScanView::View::Scanning);
    EXPECT_FALSE(m_state.pendingScan());

    // While busy: consumed and dropped, with no scanner asked for (one stands ready all the same).
    m_scanners.next.append(std::make_shared<ImmediateScanner>(QList<ScanItem>{}));
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_FALSE(m_state.pendingScan());
    EXPECT_EQ(m_scanners.handedOut, 1);
    m_blocking->release();
    waitForView(ScanView::View::Results);
    const QList<ScanItem> shown = view.viewModel().items();

    // While showing results: the list stays as it is.
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_FALSE(m_state.pendingScan());
    EXPECT_EQ(m_scanners.handedOut, 1);
    EXPECT_EQ(view.viewModel().items(), shown);
    EXPECT_EQ(view.shownView(), ScanView::View::Results);

    // Another module's request is left for that module's screen.
    m_state.setPendingScan(CleanerModule::largeFiles);
    EXPECT_EQ(m_state.pendingScan(), CleanerModule::largeFiles);
    EXPECT_EQ(view.viewModel().items(), shown);

    // Rescan still works normally afterwards.
    m_scanners.next.clear();
    scanWith({}, view.results()->rescanButton());
    waitForView(ScanView::View::AllClean);
    EXPECT_EQ(m_scanners.handedOut, 2);

    // Idle and shown: a request starts a scan at once.
    m_view.reset();
    ScanView& idle = makeView();
    m_scanners.next.append(std::make_shared<ImmediateScanner>(QList<ScanItem>{}));
    m_state.requestScan(CleanerModule::systemJunk);
    EXPECT_EQ(idle.shownView(), ScanView::View::Scanning);
    waitForView(ScanView::View::AllClean);
}

TEST_F(ScanScreen, TenThousandFindingsStayAList)
{
    ScanView& view = makeView(CleanerModule::duplicates);
    QList<ScanItem> findings;
    for (int i = 0; i < 10'000; ++i)
        findings.append(ScanItem(QStringLiteral("/nowhere/group-%1/copy-%2.bin").arg(i / 2).arg(i),
                                 std::nullopt, QStringLiteral("Group %1").arg(i / 2), 1000 + i, i % 2 == 1));
    scanWith(findings);
    waitForView(ScanView::View::Results);
    ScanResultsModel& model = *view.results()->model();
    EXPECT_EQ(model.rowCount(), 15'000) << "5 000 sections of two copies";
    // Rows are painted by the delegate: no widget per finding.
    EXPECT_LT(view.results()->list()->findChildren<QWidget*>().size(), 20);
    EXPECT_EQ(model.index(14'999).data().toString(), "copy-9999.bin");
    EXPECT_EQ(model.index(14'997).data().toString(), "Group 4999");
}

TEST_F(ScanScreen, ResultsWorkByKeyboardWithTheFocusAlwaysShown)
{
    Theme::applyApplicationLook();
    ScanView& view = makeView();
    const QList<ScanItem> findings = fixtureFindings();
    scanWith(findings);
    waitForView(ScanView::View::Results);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ScanResultsList& results = *view.results();
    ScanResultsModel& model = *results.model();
    QListView* list = results.list();
    const auto currentFinding = [&] { return model.itemAt(list->currentIndex().row()); };
    const auto ticked = [&](const ScanItem& item) { return view.viewModel().selection().contains(item.id); };

    // Tab reaches the list, whose current row is its first finding, not the heading above it.
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_NE(currentFinding(), nullptr);
    EXPECT_EQ(currentFinding()->id, findings[0].id);

    // A click on a footer button leaves the keyboard in the list: Space ticks the row, not the button.
    QTest::mouseClick(results.selectionButton(), Qt::LeftButton);
    EXPECT_EQ(view.viewModel().selection().size(), 3);
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(ticked(findings[0]));
    EXPECT_EQ(view.viewModel().selection().size(), 2);

    // The arrows move between findings only, over the headings; at either end the row stays.
    struct Step {
        Qt::Key key;
        const ScanItem& current;
    };
    const Step steps[] = {{Qt::Key_Down, findings[2]}, {Qt::Key_Down, findings[1]},
                          {Qt::Key_Down, findings[1]}, {Qt::Key_Up, findings[2]},
                          {Qt::Key_Home, findings[0]}, {Qt::Key_Up, findings[0]},
                          {Qt::Key_End, findings[1]}};
    for (const Step& step : steps) {
        QTest::keyClick(list, step.key);
        ASSERT_NE(currentFinding(), nullptr);
        EXPECT_EQ(currentFinding()->id, step.current.id) << QKeySequence(step.key).toString().toStdString();
    }
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(ticked(findings[1]));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(ticked(findings[1]));
    EXPECT_EQ(results.selectedTotal()->text(), "3 KB");

    // Tab goes on through every footer button, each wearing the focus ring.
    for (QPushButton* button : {results.selectionButton(), results.rescanButton(), results.cleanButton()}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
        ASSERT_NE(FocusRing::current(), nullptr);
        EXPECT_EQ(FocusRing::current()->target(), button);
        EXPECT_TRUE(FocusRing::current()->isVisible());
        EXPECT_TRUE(FocusRing::current()->geometry().contains(button->geometry()));
    }

    // Space presses the focused Clean; the dialog's default button then has the focus, and shows it.
    QTest::keyClick(results.cleanButton(), Qt::Key_Space);
    ASSERT_TRUE(view.confirmClean());
    QMessageBox* dialog = view.confirmationDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->defaultButton(); }));
    ASSERT_NE(FocusRing::current(), nullptr);
    EXPECT_EQ(FocusRing::current()->target(), dialog->defaultButton());
    EXPECT_TRUE(FocusRing::current()->isVisible());
    QTest::keyClick(dialog->defaultButton(), Qt::Key_Space);
    EXPECT_FALSE(view.confirmClean());
    EXPECT_EQ(view.shownView(), ScanView::View::Results) << "the default choice is Cancel";
}

TEST_F(ScanScreen, EachNewListOpensAtItsTop)
{
    Settings::setConfirmBeforeCleaning(false);
    QList<ScanItem> findings;
    for (int i = 0; i < 300; ++i)
        findings.append(ScanItem(QStringLiteral("/nowhere/%1/file-%2").arg(i / 10).arg(i), std::nullopt,
                                 QStringLiteral("Group %1").arg(i / 10), 1000, i % 3 == 0));
    enum class Restart { Rescan, ScanAgainAfterClean };
    for (Restart restart : {Restart::Rescan, Restart::ScanAgainAfterClean}) {
        SCOPED_TRACE(static_cast<int>(restart));
        ScanView& view = makeView();
        scanWith(findings);
        waitForView(ScanView::View::Results);
        QListView* list = view.results()->list();
        QScrollBar* bar = list->verticalScrollBar();
        list->scrollToBottom();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));

        // Select All ticks everything where the user is: the list does not move.
        const int scrolled = bar->value();
        QTest::mouseClick(view.results()->selectionButton(), Qt::LeftButton);
        waitForPosted();
        EXPECT_EQ(bar->value(), scrolled);

        if (restart == Restart::Rescan) {
            scanWith(findings, view.results()->rescanButton());
        } else {
            QTest::mouseClick(view.results()->cleanButton(), Qt::LeftButton);
            waitForView(ScanView::View::Cleaned);
            scanWith(findings, view.cleanedScanAgainButton());
        }
        waitForView(ScanView::View::Results);
        waitForPosted();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(list->indexAt(QPoint(list->viewport()->width() / 2, 2)).row(), 0)
            << "the first heading shows";
        m_view.reset();
    }
}
