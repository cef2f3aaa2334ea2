/*
 * Drives ScanViewModel without a screen, from its idle state through scanning and results to
 * cleaning, and checks the phase, findings, selection and progress it exposes. Scans run in the
 * background and hand their outcome to the GUI thread as posted events, so the tests first wait
 * for a phase or a finished task and then deliver what is pending. Scanners that block, flood or
 * fail put cancels, restarts and deletion at chosen moments. The cleaning tests work on real files
 * in a temporary home and also check the last cleanup stored in Settings.
 */
#include "UI/Scan/ScanViewModel.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "support/TempHome.h"
#include "TestScanners.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace kelvora;
using namespace kelvora::test;
using Phase = ScanViewModel::Phase;

namespace {

// The default path is shared by many findings, which works because the selection goes by each
// finding's id and not by its path.
ScanItem finding(const QString& category, qint64 size, bool preselected,
                 const QString& url = QStringLiteral("/x"))
{
    return ScanItem(url, std::nullopt, category, size, preselected);
}

// Looks only at which alternative the phase holds, not at its contents. False means the wait timed
// out, so callers assert on it.
template <typename Case> bool waitForPhase(const ScanViewModel& model)
{
    return QTest::qWaitFor([&] { return std::holds_alternative<Case>(model.phase()); });
}

// A throttle clock a whole second further on at every call, so that no report is held back.
ProgressThrottle::Clock everyReportPasses()
{
    // The counter is shared, so copies of the returned function go on counting together. It is
    // atomic because a scan reads its clock off the GUI thread.
    auto seconds = std::make_shared<std::atomic<int>>(0);
    return [seconds] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds((*seconds)++); };
}

// Waits for the scan's background work to end and hands the GUI thread everything it posted.
void settle(const QFuture<void>& task)
{
    // ASSERT in a helper returns from the helper alone; the calling test goes on after a timeout.
    // Once the task is finished, what it posted is already queued, so a single delivery is enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isFinished(); }));
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(ScanViewModel, StartsIdleAndEmpty)
{
    ScanViewModel model;
    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Idle{}));
    EXPECT_EQ(model.progress(), ScanProgress{});
    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_TRUE(model.categories().isEmpty());
    EXPECT_EQ(model.totalBytes(), 0);
    EXPECT_EQ(model.selectedBytes(), 0);
    // With no findings there is nothing to select, and that does not count as everything being
    // selected. Toggling likewise leaves the selection empty.
    EXPECT_FALSE(model.allSelectableSelected());
    model.toggleSelectAll();
    EXPECT_TRUE(model.selection().isEmpty());
}

TEST(ScanViewModel, ResultsArePreselectedGroupedAndTotalled)
{
    // B sits between the two A findings, so grouping has something to gather and the order of
    // first appearance shows.
    const QList<ScanItem> found{finding("A", 10, true), finding("B", 20, false), finding("A", 40, true)};
    ScanViewModel model;
    model.startScan(std::make_shared<ImmediateScanner>(found));
    // The phase changes inside startScan, before any event is handled.
    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Scanning{}));
    ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
    settle(model.scanTask());

    EXPECT_EQ(model.items(), found);
    // Only the pre-selected findings are ticked: 10 and 40 of the 70 bytes.
    EXPECT_EQ(model.selection(), (QSet<QUuid>{found[0].id, found[2].id}));
    EXPECT_EQ(model.categories(), (QStringList{"A", "B"}));
    EXPECT_EQ(model.items(QStringLiteral("A")), (QList<ScanItem>{found[0], found[2]}));
    // Category names are matched by case.
    EXPECT_TRUE(model.items(QStringLiteral("a")).isEmpty());
    EXPECT_EQ(model.totalBytes(), 70);
    EXPECT_EQ(model.selectedBytes(), 50);
    EXPECT_FALSE(model.allSelectableSelected());

    model.toggleSelectAll(); // a partial selection becomes everything, the not pre-selected included
    EXPECT_EQ(model.selection().size(), 3);
    EXPECT_TRUE(model.allSelectableSelected());
    model.toggleSelectAll();
    EXPECT_TRUE(model.selection().isEmpty());

    model.setSelected(found[1].id, true);
    EXPECT_EQ(model.selectedBytes(), 20);
    model.setSelected(found[1].id, false);
    EXPECT_EQ(model.selectedBytes(), 0);
}

namespace {

// Reports one folder, then fails the way it was made to.
class FailingScanner final : public JunkScanner {
public:
    explicit FailingScanner(std::function<void()> fail) : m_fail(std::move(fail)) {}
    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token) const override
    {
        progress(ScanProgress{QStringLiteral("/broken/folder"), 1, 0});
        m_fail();
        return {};
    }

private:
    std::function<void()> m_fail;
};

// A Qt message handler is a plain function pointer that cannot capture anything, so the messages
// are gathered in a global.
QStringList g_scanWarnings;

// Keeps only warnings of the scan category. Other messages are dropped while it is installed, and
// a context without a category is passed over.
void keepScanWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "kelvora.scan")
        g_scanWarnings << message;
}

} // namespace

// A cancel ends quietly; any other failure ends the same way on screen but is logged, with the folder.
TEST(ScanViewModel, AFailedScanEndsIdleAndOnlyAFaultIsLogged)
{
    // The last case throws an int, which a handler for std::exception alone would let through.
    const struct {
        const char* name;
        std::function<void()> fail;
        bool logged;
    } cases[] = {
        {"cancelled", [] { throw Cancelled{}; }, false},
        {"fault", [] { throw std::runtime_error("disk on fire"); }, true},
        {"not an exception", [] { throw 42; }, true},
    };
    const QtMessageHandler previous = qInstallMessageHandler(keepScanWarnings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_scanWarnings.clear();
        ScanViewModel model;
        model.startScan(std::make_shared<FailingScanner>(c.fail));
        // The background work is over before the gathered warnings are read, so none can arrive
        // after the count.
        settle(model.scanTask());
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase() == Phase(ScanViewModel::Idle{}); }));
        EXPECT_TRUE(model.items().isEmpty());
        EXPECT_EQ(g_scanWarnings.size(), c.logged ? 1 : 0) << g_scanWarnings.join('\n').toStdString();
        if (c.logged) {
            // value(0) gives an empty string when the list is empty, so a missing warning fails
            // the check instead of indexing past the end.
            EXPECT_TRUE(g_scanWarnings.value(0).contains("/broken/folder"));
        }
    }
    qInstallMessageHandler(previous);
}

TEST(ScanViewModel, AScanFindingNothingEndsInEmptyResults)
{
    ScanViewModel model;
    // A leftover selection of an unknown id shows that the new results replace the selection and
    // do not add to it.
    model.setSelection({QUuid::createUuid()});
    model.startScan(std::make_shared<ImmediateScanner>(QList<ScanItem>{}));
    ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_FALSE(model.allSelectableSelected());
    settle(model.scanTask());
}

// Whether the scanner gives up on the stop or completes just as it is cancelled, nothing of it shows.
TEST(ScanViewModel, ACancelledScanChangesNothingAfterwards)
{
    for (const auto onStop : {BlockingScanner::OnStop::Throw, BlockingScanner::OnStop::Finish}) {
        SCOPED_TRACE(onStop == BlockingScanner::OnStop::Throw ? "throws" : "finishes");
        ScanViewModel model;
        const auto scanner =
            std::make_shared<BlockingScanner>(QList<ScanItem>{finding("A", 1, true)}, onStop);
        model.startScan(scanner);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanner->started(); }));
        // Waits until the first report has reached the model, so that the path it must still show
        // after the cancel is known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.progress().currentPath == "/first"; }));

        model.cancelScan();
        // cancelScan takes effect within the call and does not wait for the scanner to stop.
        EXPECT_EQ(model.phase(), Phase(ScanViewModel::Idle{}));
        // The spies are attached after the cancel, so they miss its own signals and count only
        // what arrives late.
        QSignalSpy phases(&model, &ScanViewModel::phaseChanged);
        QSignalSpy progress(&model, &ScanViewModel::progressChanged);
        QSignalSpy items(&model, &ScanViewModel::itemsChanged);
        QSignalSpy selection(&model, &ScanViewModel::selectionChanged);
        // Without delivering the pending events, the zero count below would prove nothing.
        settle(model.scanTask());

        EXPECT_EQ(phases.size() + progress.size() + items.size() + selection.size(), 0);
        EXPECT_EQ(model.phase(), Phase(ScanViewModel::Idle{}));
        EXPECT_EQ(model.progress().currentPath, "/first"); // as last shown
        EXPECT_TRUE(model.items().isEmpty());
        EXPECT_TRUE(model.selection().isEmpty());
    }
}

TEST(ScanViewModel, ARestartDropsTheEarlierScanAndStartsFromEmptyProgress)
{
    // With the throttle open, a missing "/late" report can only mean that it was dropped as
    // belonging to the earlier scan.
    ScanViewModel model(everyReportPasses);
    const auto first = std::make_shared<BlockingScanner>(QList<ScanItem>{finding("old", 1, true)},
                                                         BlockingScanner::OnStop::Finish);
    model.startScan(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->started(); }));
    // scanTask() belongs to the newer scan after the restart, so the first one's future is kept
    // here.
    const QFuture<void> firstTask = model.scanTask();

    const QList<ScanItem> fresh{finding("new", 2, true)};
    const auto second = std::make_shared<BlockingScanner>(fresh, BlockingScanner::OnStop::Throw,
                                                          ScanProgress{QStringLiteral("/second"), 5, 5});
    QStringList shownPaths;
    // Connected before the restart in order to catch the reset to empty progress, the "" at the
    // head of the expected paths.
    QObject::connect(&model, &ScanViewModel::progressChanged,
                     [&] { shownPaths << model.progress().currentPath; });
    model.startScan(second);
    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Scanning{}));
    // The first scanner is never released by the test; the restart itself stops it, otherwise this
    // wait would time out.
    settle(firstTask); // the first scan reported "/late" and returned its findings: all dropped
    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Scanning{}));
    EXPECT_TRUE(model.items().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->started(); }));
    second->release();
    ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
    settle(model.scanTask());

    EXPECT_EQ(shownPaths, (QStringList{"", "/second"}));
    EXPECT_EQ(model.items(), fresh);
    EXPECT_EQ(model.selection(), QSet<QUuid>{fresh[0].id});
}

// With a fake clock one millisecond further on at every report, the GUI thread receives exactly the reports
// that the throttle lets through (one in a hundred), each with its own values, in order.
TEST(ScanViewModel, ProgressReachesTheGuiThreadOnlyThroughTheThrottle)
{
    // Progress posted to the GUI thread a million times would swamp it, which is what the throttle
    // is there to prevent.
    constexpr qint64 reports = 1'000'000;
    // Every clock made here counts from zero on its own. The model's throttle and the reference
    // below thus see the same times without sharing a counter.
    const auto makeClock = [] {
        auto ticks = std::make_shared<qint64>(0);
        return ProgressThrottle::Clock([ticks] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds((*ticks)++);
        });
    };
    QList<qint64> expected;
    // Works out the answer with a throttle of the same kind, asked once per report: index i is
    // asked at i milliseconds.
    ProgressThrottle reference(0.1, makeClock());
    for (qint64 i = 0; i < reports; ++i) {
        if (reference.shouldEmit())
            expected << i;
    }
    // A million milliseconds at one report per tenth of a second gives about ten thousand. The
    // bounds leave room for rounding at the interval's edge and keep two empty lists from passing
    // as equal.
    ASSERT_GE(expected.size(), 9'000);
    ASSERT_LE(expected.size(), 10'001);

    ScanViewModel model(makeClock);
    QList<qint64> delivered;
    QObject::connect(&model, &ScanViewModel::progressChanged,
                     [&] { delivered << model.progress().itemsFound; });
    model.startScan(std::make_shared<FloodingScanner>(reports));
    // Reports from the scan wait in the event queue until the next line handles events, so only
    // the reset is cleared here.
    delivered.clear(); // the reset to the empty report at start
    ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
    settle(model.scanTask());

    // Comparing the values, not just their number, also catches reports that were merged,
    // reordered or overwritten.
    EXPECT_EQ(delivered, expected);
}

// Deletes the model in the middle of a scan to check that the background work does not depend on
// it.
TEST(ScanViewModel, ADiscardedViewModelReceivesNothing)
{
    auto* model = new ScanViewModel;
    const auto scanner = std::make_shared<BlockingScanner>(QList<ScanItem>{finding("A", 1, true)},
                                                           BlockingScanner::OnStop::Throw);
    model->startScan(scanner);
    // The future is copied out while the model still exists, since it is the only handle on the
    // scan after the deletion.
    const QFuture<void> task = model->scanTask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner->started(); }));
    // The deletion must not wait for the scan: the scanner is released only afterwards.
    delete model; // the screen goes away while its scan runs on

    scanner->release();
    settle(task); // the late findings and progress find no receiver (AddressSanitizer watches)
    EXPECT_TRUE(task.isFinished());
}

namespace {

// Adds real files to the view model tests, because cleaning acts on the disk.
class ScanViewModelClean : public TempHome {
protected:
    // Scans the given findings and waits for the results.
    void scan(ScanViewModel& model, const QList<ScanItem>& found)
    {
        model.startScan(std::make_shared<ImmediateScanner>(found));
        ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
        settle(model.scanTask());
    }
};

} // namespace

TEST_F(ScanViewModelClean, CleansTheSelectionInItemsOrderAndRecordsTheLastCleanup)
{
    for (const bool moveToTrash : {true, false}) {
        SCOPED_TRACE(moveToTrash ? "to Trash" : "for good");
        // Both rounds share one home. Separate prefixes keep a file trashed in the first from
        // being taken for one of the second.
        const QString prefix = moveToTrash ? QStringLiteral("t-") : QStringLiteral("d-");
        // One finding to be deselected, two that can be cleaned and, between those two, one with
        // no file behind it, so a failure must not stop what follows.
        const QList<ScanItem> found{finding("A", 100, true, writeFile(prefix + "kept")),
                                    finding("A", 200, true, writeFile(prefix + "one")),
                                    finding("B", 300, true, path(prefix + "missing")),
                                    finding("B", 400, true, writeFile(prefix + "two"))};
        ScanViewModel model;
        scan(model, found);
        model.setSelected(found[0].id, false);
        const QSet<QUuid> selection = model.selection();

        // Settings holds the date as seconds in a double, so the bounds around the clean are taken
        // in the same unit.
        const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        model.clean(moveToTrash);
        EXPECT_EQ(model.phase(), Phase(ScanViewModel::Cleaning{}));
        ASSERT_TRUE(waitForPhase<ScanViewModel::Cleaned>(model));
        const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;

        // 200 and 400 bytes were cleaned, two items in all. The missing one adds neither to the
        // bytes nor to the count and is listed with its error.
        const Cleaner::Result expected{600, 2, {{found[2].url, QStringLiteral("No such file or directory")}}};
        EXPECT_EQ(model.phase(), Phase(ScanViewModel::Cleaned{expected}));
        EXPECT_TRUE(FileSystem::exists(found[0].url));
        EXPECT_FALSE(FileSystem::exists(found[1].url));
        // The file is under the Trash only when it was moved there; deleted for good, it must not
        // turn up.
        EXPECT_EQ(FileSystem::exists(Paths::trashFolder() + "/files/" + prefix + "two"), moveToTrash);
        EXPECT_EQ(Settings::lastCleanedBytes(), 600);
        EXPECT_GE(Settings::lastCleanedDate(), before);
        EXPECT_LE(Settings::lastCleanedDate(), after);
        // Cleaning leaves findings and selection as they were, the cleaned ones included.
        EXPECT_EQ(model.items(), found);
        EXPECT_EQ(model.selection(), selection);
    }
}

TEST_F(ScanViewModelClean, AnEmptySelectionStillRecordsACleanupOfNothing)
{
    // Values that a clean of nothing cannot produce, so the checks below can tell a new record
    // from an untouched one.
    Settings::setLastCleanedBytes(99);
    Settings::setLastCleanedDate(1.0);
    ScanViewModel model;
    scan(model, {finding("A", 5, false, writeFile("left"))});

    // The one finding is not pre-selected, so there is nothing to clean, and its file must
    // survive.
    model.clean(true);
    ASSERT_TRUE(waitForPhase<ScanViewModel::Cleaned>(model));

    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Cleaned{Cleaner::Result{}}));
    EXPECT_EQ(Settings::lastCleanedBytes(), 0);
    EXPECT_GT(Settings::lastCleanedDate(), 1.0);
    EXPECT_TRUE(FileSystem::exists(path("left")));
}

// The screen offers no scan while cleaning, but the view model allows one: the scan then owns the phase,
// and the clean that ends behind it only records the last cleanup.
TEST_F(ScanViewModelClean, AScanStartedDuringACleanKeepsItsPhase)
{
    ScanViewModel model;
    scan(model, {finding("A", 5, true, writeFile("gone"))});
    int recorded = 0; // written off the GUI thread, so counted through a queued connection
    QObject::connect(&Settings::notifier(), &Settings::changed, &model, [&] { ++recorded; });

    model.clean(false);
    // The blocked scanner keeps the new scan in Scanning for as long as the clean needs to end
    // behind it.
    const auto scanner = std::make_shared<BlockingScanner>(QList<ScanItem>{}, BlockingScanner::OnStop::Throw);
    model.startScan(scanner);
    // Two changes are awaited: the cleaned bytes and the cleaned date.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded == 2; }));
    // The clean's worker has posted its outcome once only the blocked scanner still holds a pool thread.
    ASSERT_TRUE(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 1; }));
    // Delivers the clean's outcome to the model. Without this the phase would still be Scanning
    // merely because the outcome had not arrived.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(model.phase(), Phase(ScanViewModel::Scanning{}));
    // The clean did its work although its phase was never shown: the file is gone and its 5 bytes
    // are recorded.
    EXPECT_EQ(Settings::lastCleanedBytes(), 5);
    EXPECT_FALSE(FileSystem::exists(path("gone")));
    // Letting the scan finish shows that it still reaches its own results after the clean has
    // ended.
    scanner->release();
    ASSERT_TRUE(waitForPhase<ScanViewModel::Results>(model));
    settle(model.scanTask());
}
