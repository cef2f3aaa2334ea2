/*
 * Runs the view model against application bundles created on disk and checks which are listed,
 * which are removed and when it refuses. A test creates its bundles first, builds the model with
 * `model()`, scans, and then reads the list back. Scans and uninstalls finish in the background,
 * so results are read after `settle`, while a closed gate holds a worker at a known point when the
 * state in between matters. The recording cleaner shows which paths were handed over, in which
 * order. An uninstall ends in a new scan, so a test looks its applications up again afterwards.
 */
#include "UI/Uninstaller/UninstallerViewModel.h"

#include "UninstallerFixture.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/RunningApplications.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora;
using namespace kelvora::test;
using Phase = UninstallerViewModel::Phase;

using UninstallerViewModelTest = UninstallerTest;

TEST_F(UninstallerViewModelTest, StartsIdleEmptyAndUnselected)
{
    // The bundle is on disk before the model exists, so the empty list below shows that building a
    // model scans nothing by itself.
    app(m_system, "Mail", QStringLiteral("org.example.Mail"));
    const auto vm = model();
    EXPECT_EQ(vm->phase(), Phase::idle);
    EXPECT_EQ(vm->progress(), ScanProgress{});
    EXPECT_TRUE(vm->apps().isEmpty());
    EXPECT_TRUE(vm->searchText().isEmpty());
    EXPECT_FALSE(vm->selectedAppID());
    EXPECT_TRUE(vm->filteredApps().isEmpty());
    EXPECT_FALSE(vm->selectedApp());
    EXPECT_FALSE(vm->isUninstalling());
}

TEST_F(UninstallerViewModelTest, ScanListsTheInventoryAndANewScanLeavesTheOldSelectionUnmatched)
{
    // The larger bundle is created second and in the other folder, so finding it first below
    // proves ordering by size across both folders, not by creation.
    app(m_system, "Small", QStringLiteral("org.example.Small"), 4);
    app(m_user, "Large", QStringLiteral("org.example.Large"), 64);
    const auto vm = model();
    QSignalSpy phases(vm.get(), &UninstallerViewModel::phaseChanged);
    vm->setSearchText(QStringLiteral("a"));
    scanAndSettle(*vm);
    EXPECT_EQ(names(vm->apps()), (QStringList{"Large", "Small"}));
    EXPECT_EQ(vm->searchText(), QStringLiteral("a")); // a scan leaves the search alone
    // One change on entering the scanning phase and one on leaving it.
    EXPECT_EQ(phases.size(), 2);

    const InstalledApp large = vm->apps().first();
    // The selection is held as an id and looked up in the current list. After the second scan the
    // id is still set but matches no entry, although the same bundle is listed again: ids do not
    // carry over from one scan to the next.
    vm->setSelectedAppID(large.id);
    ASSERT_EQ(vm->selectedApp(), large);

    vm->scan();
    EXPECT_EQ(vm->phase(), Phase::scanning);
    EXPECT_EQ(vm->apps().first(), large); // kept until the new result is in
    settle(*vm);
    EXPECT_EQ(vm->selectedAppID(), large.id);
    EXPECT_FALSE(vm->selectedApp());
    EXPECT_EQ(names(vm->apps()), (QStringList{"Large", "Small"}));
}

TEST_F(UninstallerViewModelTest, SearchIgnoresLetterCaseUnderTheLocaleAndKeepsAccentsAndSpaces)
{
    int kibibytes = 64; // largest first, so `apps` is in this order
    // The subtraction happens before the size is passed on, so Mail gets 56 KiB, Visual Studio 48
    // and so on down to 16 for Istanbul. Distinct sizes fix the order that the expected lists
    // below rely on.
    for (const char* name : {"Mail", "Visual Studio", "Café", "Cafe Latte", "İzmir", "Istanbul"})
        app(m_system, QString::fromUtf8(name), std::nullopt, kibibytes -= 8);
    const auto vm = model();
    scanAndSettle(*vm);
    ASSERT_EQ(vm->apps().size(), 6);

    struct Case {
        const char* locale;
        const char* search;
        QStringList expected;
    };
    // Expected names are in list order, not in order of match quality: `caf` gives Café (40 KiB)
    // before Cafe Latte (32 KiB). The empty search matches everything, and a single space matches
    // the two names that contain one.
    const Case cases[] = {
        {"en_US", "", {"Mail", "Visual Studio", "Café", "Cafe Latte", "İzmir", "Istanbul"}},
        {"en_US", "MAIL", {"Mail"}},
        {"en_US", "stud", {"Visual Studio"}},
        {"en_US", "É", {"Café"}},
        {"en_US", "caf", {"Café", "Cafe Latte"}},
        {"en_US", "cafe", {"Cafe Latte"}}, // accents are significant both ways
        {"en_US", "café", {"Café"}},
        {"en_US", " ", {"Visual Studio", "Cafe Latte"}},
        {"en_US", " mail", {}}, // not trimmed
        {"en_US", "ı", {}},     // dotless i is its own letter outside Turkish
        {"en_US", "ist", {"Istanbul"}},
        {"tr_TR", "ist", {}}, // in Turkish I pairs with ı ...
        {"tr_TR", "ıst", {"Istanbul"}},
        {"tr_TR", "IST", {"Istanbul"}},
        {"tr_TR", "izm", {"İzmir"}}, // ... and İ with i
        {"tr_TR", "İZM", {"İzmir"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.search + '"');
        // The locale is set before the text. `ist` is searched twice in a row, first under en_US
        // and then under tr_TR, so the result has to follow the default locale even when the text
        // stays the same.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        vm->setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(names(vm->filteredApps()), c.expected);
    }
    // The default locale belongs to the whole process, so it is put back for later tests. The loop
    // uses EXPECT rather than ASSERT, so a failing case still gets here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A selection hidden by the search is still the selection.
    const InstalledApp mail = vm->apps().first();
    vm->setSelectedAppID(mail.id);
    vm->setSearchText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(vm->filteredApps().isEmpty());
    EXPECT_EQ(vm->selectedApp(), mail);
}

TEST_F(UninstallerViewModelTest, UninstallMovesTheBundleThenItsLeftoversToTheTrashAndScansAgain)
{
    Settings::setMoveToTrashInsteadOfDelete(false); // an uninstall never deletes
    const QString id = QStringLiteral("org.example.Editor");
    const QString bundle = app(m_system, "Editor", id, 16);
    const QStringList leftovers = threeLeftovers(id);
    app(m_system, "Other", QStringLiteral("org.example.Other"));
    const auto vm = model();
    scanAndSettle(*vm);
    const InstalledApp editor = vm->apps().first();
    ASSERT_EQ(editor.name, QStringLiteral("Editor"));
    ASSERT_EQ(editor.leftovers.size(), 3);
    vm->setSelectedAppID(editor.id);
    // Kept for comparison: this report must stay in place until the rescan begins. The check that
    // its path is not empty makes it distinguishable from a fresh `ScanProgress{}`.
    const ScanProgress lastReport = vm->progress();
    ASSERT_FALSE(lastReport.currentPath.isEmpty());

    // Closed before the uninstall starts; otherwise the cleaner could finish before the state in
    // between is looked at.
    m_cleaner.gate.close();
    vm->uninstall(editor);
    // Both hold as soon as `uninstall` returns, with no event processing in between.
    EXPECT_EQ(vm->phase(), Phase::scanning);
    EXPECT_TRUE(vm->isUninstalling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cleaner.gate.hasReached(); }));
    // Delivers anything already queued for this thread, so a progress change caused by the
    // cleaning would show up in the next comparison.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(vm->progress(), lastReport); // the last scan's report, while the cleaner works
    EXPECT_EQ(vm->selectedAppID(), editor.id);

    QList<ScanProgress> shown;
    // Connected while the cleaner is held, so the first entry recorded is the first change after
    // its release. The model is also the context object, which ends the connection along with it.
    QObject::connect(vm.get(), &UninstallerViewModel::progressChanged, vm.get(),
                     [&] { shown.append(vm->progress()); });
    m_cleaner.gate.release();
    settle(*vm);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), ScanProgress{}); // the rescan starts from an empty report

    const QList<RecordingCleaner::Call> calls = m_cleaner.recorded();
    // Two calls, not one with four paths: the bundle's outcome has to be known before the
    // leftovers are handed over.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].urls, QStringList{bundle});
    EXPECT_EQ(calls[1].urls, leftovers);
    EXPECT_TRUE(calls[0].moveToTrash);
    EXPECT_TRUE(calls[1].moveToTrash);
    for (const QString& path : QStringList{bundle} + leftovers) {
        EXPECT_FALSE(FileSystem::exists(path)) << path.toStdString();
        EXPECT_TRUE(FileSystem::exists(trashed(path))) << path.toStdString();
    }
    EXPECT_EQ(names(vm->apps()), QStringList{"Other"});
    // Unlike a plain scan, which leaves the old id in place, a completed uninstall clears the
    // selection.
    EXPECT_FALSE(vm->selectedAppID());
    EXPECT_FALSE(vm->isUninstalling());
}

// The bundle goes first; while it stays (refused, or already gone), its application's data stays too.
TEST_F(UninstallerViewModelTest, LeftoversStayWhenTheBundleDidNotGoToTheTrash)
{
    // Both passes use the same identifier and folders. In the first the cleaner refuses a bundle
    // that is there; in the second the bundle is deleted behind the model's back, after the scan
    // that listed it.
    for (const bool vanished : {false, true}) {
        SCOPED_TRACE(vanished ? "bundle vanished" : "bundle refused");
        const QString id = QStringLiteral("org.example.Kept");
        const QString bundle = app(m_system, "Kept", id);
        const QStringList leftovers = threeLeftovers(id);
        const auto vm = model();
        scanAndSettle(*vm);
        ASSERT_EQ(vm->apps().size(), 1);
        if (vanished)
            ASSERT_TRUE(QDir(bundle).removeRecursively());
        else
            m_cleaner.refused = bundle;

        vm->uninstall(vm->apps().first());
        settle(*vm);
        // A second recorded call would be the one for the leftovers, so the count of one shows
        // that it was not made.
        ASSERT_EQ(m_cleaner.recorded().size(), 1);
        EXPECT_EQ(m_cleaner.recorded().first().urls, QStringList{bundle});
        for (const QString& path : leftovers)
            EXPECT_TRUE(FileSystem::exists(path)) << path.toStdString();
        // Still installed: listed again with what it keeps.
        EXPECT_EQ(names(vm->apps()), vanished ? QStringList{} : QStringList{"Kept"});
        if (!vanished) {
            EXPECT_EQ(vm->apps().first().leftovers.size(), 3);
        }

        // The fixture lives on across both passes: without this reset the next one would count the
        // old call, and its bundle would still be marked as refused.
        m_cleaner.forget();
        m_cleaner.refused.clear();
        QDir(bundle).removeRecursively();
    }
}

TEST_F(UninstallerViewModelTest, ARunningApplicationIsNeverRemoved)
{
    const QString id = uniqueIdentifier(QStringLiteral("org.example.Busy"));
    const QString bundle = app(m_system, "Busy", id);
    threeLeftovers(id);
    // This bundle has no identifier to match against a process, and is expected to count as not
    // running.
    app(m_system, "Nameless", std::nullopt);

    const auto vm = model();
    scanAndSettle(*vm);
    QProcess process;
    startFrom(process, bundle);

    // Looks the application up in the current list on each call, because a scan replaces the
    // entries. On a miss it records a failure and still returns an entry, as the lambda needs a
    // value.
    const auto named = [&](const QString& name) {
        for (const InstalledApp& a : vm->apps())
            if (a.name == name)
                return a;
        ADD_FAILURE() << name.toStdString();
        return vm->apps().first();
    };
    const InstalledApp busy = named("Busy");
    EXPECT_TRUE(vm->isRunning(busy));
    EXPECT_FALSE(vm->isRunning(named("Nameless")));
    InstalledApp otherCase = busy;
    otherCase.bundleID = id.toUpper();
    EXPECT_FALSE(vm->isRunning(otherCase)); // letter for letter

    vm->uninstall(busy);
    settle(*vm);
    // The refusal comes before the cleaner is called at all, so neither the bundle nor its three
    // leftovers are touched.
    EXPECT_TRUE(m_cleaner.recorded().isEmpty());
    EXPECT_TRUE(FileSystem::exists(bundle));
    EXPECT_EQ(named("Busy").leftovers.size(), 3);

    process.kill();
    // `kill` does not wait, so the end of the process is awaited before asking again.
    process.waitForFinished();
    EXPECT_FALSE(vm->isRunning(named("Busy"))); // asked afresh
}

// A scan overtaken by a later one changes nothing, so an application removed in between never returns.
TEST_F(UninstallerViewModelTest, TheNewestScanWins)
{
    const QString gone = app(m_system, "Gone", QStringLiteral("org.example.Gone"));
    app(m_system, "Stays", QStringLiteral("org.example.Stays"));
    Gate gate;
    gate.close();
    int scans = 0;
    // Called when a scan needs its clock: the first scan gets one that stops at the gate, later
    // scans get the real one. That lets the second scan finish while the first is still held.
    const auto vm = model([&]() -> ProgressThrottle::Clock {
        if (scans++ == 0)
            return gatedClock(gate);
        return [] { return std::chrono::steady_clock::now(); };
    });
    vm->scan();
    // Taken before the second scan starts, so the test can later wait for the end of this first
    // one in particular.
    const QFuture<void> stale = vm->backgroundTask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.hasReached(); })); // listed both, measuring the first

    ASSERT_TRUE(QDir(gone).removeRecursively());
    scanAndSettle(*vm);
    EXPECT_EQ(names(vm->apps()), QStringList{"Stays"});

    // Attached after the second scan has settled, so whatever they count comes from the first
    // scan.
    QSignalSpy apps(vm.get(), &UninstallerViewModel::appsChanged);
    QSignalSpy phases(vm.get(), &UninstallerViewModel::phaseChanged);
    QSignalSpy progress(vm.get(), &UninstallerViewModel::progressChanged);
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stale.isFinished(); }));
    // A finished future does not mean its queued signals have arrived. Delivering them here makes
    // the zero below meaningful.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(apps.size() + phases.size() + progress.size(), 0);
    EXPECT_EQ(names(vm->apps()), QStringList{"Stays"});
}

TEST_F(UninstallerViewModelTest, OneUninstallAtATime)
{
    const QString first = app(m_system, "First", QStringLiteral("org.example.First"), 8);
    const QString second = app(m_system, "Second", QStringLiteral("org.example.Second"), 4);
    const auto vm = model();
    scanAndSettle(*vm);
    // A copy, so `listed[1]` still describes Second after the rescan has replaced the model's
    // list.
    const QList<InstalledApp> listed = vm->apps();

    m_cleaner.gate.close();
    vm->uninstall(listed[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_cleaner.gate.hasReached(); }));
    vm->uninstall(listed[1]); // while the cleaner runs
    bool triedDuringRescan = false;
    QObject::connect(vm.get(), &UninstallerViewModel::progressChanged, vm.get(), [&] {
        if (!triedDuringRescan && vm->progress() == ScanProgress{}) {
            // Set before the call, so a progress change raised from within `uninstall` cannot
            // enter this branch again.
            triedDuringRescan = true;
            vm->uninstall(listed[1]); // as its rescan starts
        }
    });
    m_cleaner.gate.release();
    settle(*vm);
    EXPECT_TRUE(triedDuringRescan);

    // First has no leftovers, so its uninstall is a single call. A second one would mean that one
    // of the two attempts on Second got through.
    ASSERT_EQ(m_cleaner.recorded().size(), 1);
    EXPECT_EQ(m_cleaner.recorded().first().urls, QStringList{first});
    EXPECT_TRUE(FileSystem::exists(second));
    EXPECT_EQ(names(vm->apps()), QStringList{"Second"});
}

// Two copies of one application share its leftovers: removing one copy leaves them to the other.
TEST_F(UninstallerViewModelTest, AnotherCopyKeepsTheLeftovers)
{
    const QString id = QStringLiteral("org.example.Twice");
    // At 16 KiB against 8 this copy is listed first, which the index 0 below depends on.
    const QString systemCopy = app(m_system, "Twice", id, 16);
    const QString userCopy = app(m_user, "Twice", id, 8);
    const QStringList leftovers = threeLeftovers(id);
    const auto vm = model();
    scanAndSettle(*vm);
    ASSERT_EQ(vm->apps().size(), 2);
    const InstalledApp copy = vm->apps()[0];
    ASSERT_EQ(copy.url, systemCopy);
    EXPECT_TRUE(vm->sharesLeftovers(copy));
    EXPECT_TRUE(vm->leftoversToRemove(copy).isEmpty());

    vm->uninstall(copy);
    settle(*vm);
    ASSERT_EQ(m_cleaner.recorded().size(), 1);
    EXPECT_EQ(m_cleaner.recorded().first().urls, QStringList{systemCopy});
    for (const QString& path : leftovers)
        EXPECT_TRUE(FileSystem::exists(path)) << path.toStdString();

    // The last copy takes them with it.
    ASSERT_EQ(vm->apps().size(), 1);
    const InstalledApp last = vm->apps().first();
    EXPECT_EQ(last.url, userCopy);
    EXPECT_FALSE(vm->sharesLeftovers(last));
    EXPECT_EQ(vm->leftoversToRemove(last), last.leftovers);
    vm->uninstall(last);
    settle(*vm);
    // The record still holds the first copy's single call; the last copy adds its bundle and then
    // its leftovers, at index 2.
    ASSERT_EQ(m_cleaner.recorded().size(), 3);
    EXPECT_EQ(m_cleaner.recorded()[2].urls, leftovers);
    EXPECT_TRUE(vm->apps().isEmpty());
}

TEST_F(UninstallerViewModelTest, TheFirstReportAlwaysPassesAndOneWithinATenthOfASecondDoesNot)
{
    const QString bundle = app(m_system, "Solo", QStringLiteral("org.example.Solo"));
    struct Case {
        double secondReportAfter;
        qint64 itemsShown;
    };
    // One scan makes two reports, with 0 and then 1 items found. At 0.05 s the second is dropped
    // and 0 stays on show; at exactly 0.1 s it passes and 1 is shown, so the limit itself counts
    // as long enough.
    for (const Case c : {Case{0.05, 0}, Case{0.1, 1}}) {
        SCOPED_TRACE(c.secondReportAfter);
        // Shared between the clock and the test, which reads the count at the end. It is atomic
        // because the clock is read by the scan's worker.
        const auto readings = std::make_shared<std::atomic<int>>(0);
        const auto vm = model([&] {
            return ProgressThrottle::Clock([readings, after = c.secondReportAfter] {
                const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
                if ((*readings)++ == 0)
                    return start;
                // Seconds held in a double do not convert implicitly to the clock's own duration
                // type, hence the cast.
                return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(after));
            });
        });
        scanAndSettle(*vm);
        EXPECT_EQ(*readings, 2);
        EXPECT_EQ(vm->progress().currentPath, bundle);
        EXPECT_EQ(vm->progress().itemsFound, c.itemsShown);
    }
}
