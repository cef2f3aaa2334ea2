// Renders every screen and shared visual offscreen into PNG files under the build folder's "gallery"
// folder, for a person to look at. Each case also checks that the picture is not blank.

#include "App/AppState.h"
#include "Platform/Settings.h"
#include "UI/Theme/CardFrame.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Shell/ModuleCard.h"
#include "UI/Theme/ModuleHeroIcon.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/ScanningPulse.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include "support/Gallery.h"
#include "support/TempHome.h"
#include "UI/Scan/TestScanners.h"

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::Backdrop;
using kelvora::test::saveToGallery;


// Puts the module icons, a card with three pulses, and a row of symbols on one backdrop. The rows
// are filled before they join the column; joining it hands their widgets to the host, which
// deletes them at the end of the test.
TEST(Gallery, SharedVisuals)
{
    Theme::applyApplicationLook();
    Backdrop host;
    host.resize(980, 520);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(48);

    auto* heroes = new QHBoxLayout;
    heroes->setSpacing(40);
    for (CleanerModule module : allCleanerModules)
        heroes->addWidget(new ModuleHeroIcon(module));
    heroes->addStretch();
    column->addLayout(heroes);

    auto* second = new QHBoxLayout;
    second->setSpacing(80);
    auto* card = new CardFrame(20);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 18, 18, 18);
    auto* cardText = new QLabel(QStringLiteral("A card: material, hairline border, soft shadow"));
    cardText->setFont(Theme::font(Theme::TextStyle::Headline));
    cardLayout->addWidget(cardText);
    second->addWidget(card, 0, Qt::AlignTop);
    for (const QColor& color : {Theme::cyan(), Theme::orange(), Theme::purple()}) {
        auto* pulse = new ScanningPulse(color);
        second->addWidget(pulse);
    }
    second->addStretch();
    column->addLayout(second);

    auto* symbols = new QHBoxLayout;
    for (const char* name : {"sparkles", "internaldrive.fill", "checkmark.seal.fill", "checkmark.circle.fill",
                             "exclamationmark.shield", "exclamationmark.triangle.fill", "folder.fill",
                             "lock.shield.fill", "magnifyingglass", "trash"}) {
        auto* label = new QLabel;
        // Drawn in the primary colour of the host's palette, so the symbols suit the backdrop they
        // stand on.
        label->setPixmap(Symbols::pixmap(QString::fromLatin1(name), 22, Theme::primary(host.palette())));
        symbols->addWidget(label);
    }
    symbols->addStretch();
    column->addLayout(symbols);
    column->addStretch();

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Pose the three pings at different moments of their cycle.
    int step = 0;
    // The times come out as 200, 650 and 1100 ms. Each ping is paused first, since a running one
    // would move on before the picture is taken.
    for (ScanningPulse* pulse : host.findChildren<ScanningPulse*>()) {
        pulse->ping().pause();
        pulse->ping().setCurrentTime(200 + 450 * step++);
    }
    saveToGallery(host, QStringLiteral("shared-visuals"));
}

namespace {

// Captures both numbers by value, so the query stays valid after this function returns and gives
// the same answer each time. That keeps the dashboard pictures independent of the disk of the
// machine running the tests.
VolumeQuery fixedVolume(qint64 total, qint64 available)
{
    return [=] { return VolumeCapacity{total, available}; };
}

} // namespace

TEST(Gallery, MainWindowOnTheDashboard)
{
    Theme::applyApplicationLook();
    AppState state;
    ContentView view(state);
    view.resize(1100, 720);
    saveToGallery(view, QStringLiteral("window-dashboard"));
    // Changes the module on the state while the view exists; the second picture shows how the same
    // window follows it.
    state.setSelectedModule(CleanerModule::iosDevice);
    saveToGallery(view, QStringLiteral("window-device"));
}

TEST(Gallery, Dashboard)
{
    Theme::applyApplicationLook();
    // One picture of the dashboard: file name, window size, the volume's total and available
    // bytes, and whether a card is hovered.
    struct Shot {
        const char* name;
        QSize size;
        qint64 total;
        qint64 available;
        bool hover;
    };
    // The nearly full volume has 21,474,836,480 of 494,384,795,648 bytes available, about 4.3
    // percent, against about 41 percent in the narrow shot and 62 percent in the wide one.
    const Shot shots[] = {
        {"dashboard-narrow", QSize(740, 620), 494'384'795'648, 201'234'567'890, false},
        {"dashboard-wide", QSize(1400, 820), 994'662'584'320, 612'345'678'901, false},
        {"dashboard-nearly-full", QSize(900, 700), 494'384'795'648, 21'474'836'480, false},
        {"dashboard-hovered-card", QSize(900, 700), 494'384'795'648, 201'234'567'890, true},
    };
    for (const Shot& shot : shots) {
        // A new state and dashboard for each shot, so that neither size nor hover carries over to
        // the next.
        AppState state;
        DashboardView dashboard(state, fixedVolume(shot.total, shot.available));
        dashboard.resize(shot.size);
        dashboard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
        if (shot.hover) {
            ModuleCard* card = dashboard.moduleCards().at(1);
            // The pointer's entry is sent by hand, so the picture does not depend on where a real
            // pointer is. sendEvent delivers it before returning, which is why the event may live
            // on the stack.
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(card, &enter);
            // The hover look fades in; waiting for full progress keeps a half-way state out of the
            // picture.
            ASSERT_TRUE(QTest::qWaitFor([card] { return card->hoverProgress() >= 1.0; }));
        }
        saveToGallery(dashboard, QString::fromLatin1(shot.name));
    }
}

class GalleryScan : public test::TempHome {
protected:
    // Builds the findings a scanner will report for a module. The files and folders are really
    // created in the temporary home, because the test cleans them later, but the sizes are made-up
    // figures for display and do not match what is on disk.
    QList<ScanItem> findingsFor(CleanerModule module)
    {
        const QString h = home();
        switch (module) {
        case CleanerModule::systemJunk:
            return {
                ScanItem(makeDir("Library/Caches/com.google.Chrome"), std::nullopt, "User Caches",
                         1'840'000'000, true),
                ScanItem(makeDir("Library/Caches/com.spotify.client"), std::nullopt, "User Caches",
                         512'300'000, true),
                ScanItem(makeDir("Library/Caches/com.apple.Safari"), std::nullopt, "User Caches", 230'000'000,
                         false),
                ScanItem(writeFile("Library/Logs/DiagnosticReports.log"), std::nullopt, "Log Files",
                         48'200'000, true),
                ScanItem(makeDir("Library/Developer/Xcode/DerivedData/Kelvora-gdxqz"), std::nullopt,
                         "Xcode Junk", 3'210'000'000, true),
                ScanItem(makeDir("Library/Developer/CoreSimulator/Caches"), std::nullopt, "Xcode Junk",
                         905'000'000, false),
                ScanItem(makeDir(".local/share/Trash"), std::nullopt, "Trash", 77'000'000, false),
            };
        case CleanerModule::largeFiles:
            // The recording is the exception: its path is put together from the home folder and no
            // file is written, so cleaning it fails and the summary has a failure to show. The
            // first name is long on purpose of layout, to show how a row copes with it.
            return {
                ScanItem(
                    writeFile("Movies/Holiday 2025 — full edit, 4K master copy for the family archive.mov"),
                    std::nullopt, "Large Files", 8'400'000'000, false),
                ScanItem(writeFile("Downloads/ubuntu-24.04-desktop-amd64.iso"), std::nullopt, "Large Files",
                         5'900'000'000, false),
                ScanItem(writeFile("Documents/VMs/Windows 11.vmdk"), std::nullopt, "Large Files",
                         4'200'000'000, false),
                ScanItem(h + "/Music/Live Sessions/Recording.wav", std::nullopt, "Large Files", 812'000'000,
                         false),
            };
        default:
            // The category text carries the group's count and must agree with the items listed:
            // two for the picture, three for the report. In each group the first item differs from
            // the rest in its last argument.
            return {
                ScanItem(writeFile("Pictures/IMG_2041.HEIC"), std::nullopt, "IMG_2041.HEIC · 2 copies",
                         4'120'000, false),
                ScanItem(writeFile("Downloads/IMG_2041.HEIC"), std::nullopt, "IMG_2041.HEIC · 2 copies",
                         4'120'000, true),
                ScanItem(writeFile("Documents/Report Q3.pdf"), std::nullopt, "Report Q3.pdf · 3 copies",
                         2'600'000, false),
                ScanItem(writeFile("Desktop/Report Q3.pdf"), std::nullopt, "Report Q3.pdf · 3 copies",
                         2'600'000, true),
                ScanItem(writeFile("Downloads/Report Q3 (1).pdf"), std::nullopt, "Report Q3.pdf · 3 copies",
                         2'600'000, true),
            };
        }
    }
};

// Takes one view per module through idle, scanning, results, cleaning, cleaned and all clean,
// saving a picture at each stop. The numbers in the file names keep the pictures in that order.
TEST_F(GalleryScan, EveryPhaseOfEachScanningModule)
{
    Theme::applyApplicationLook();
    // Without this, requestClean() below would wait for a confirmation that nobody gives.
    Settings::setConfirmBeforeCleaning(false);
    for (CleanerModule module :
         {CleanerModule::systemJunk, CleanerModule::largeFiles, CleanerModule::duplicates}) {
        const QString stem = QStringLiteral("scan-") + rawValue(module) + QLatin1Char('-');
        AppState state;
        // Scanners for the view to take, one for each start(). The factory holds the list by
        // reference, so it is declared before the view, and a scanner must be appended before
        // start() or the factory returns null.
        QList<std::shared_ptr<const JunkScanner>> queue;
        ScanView view(module, state,
                      [&](CleanerModule) { return queue.isEmpty() ? nullptr : queue.takeFirst(); });
        view.resize(900, 640);
        saveToGallery(view, stem + QStringLiteral("1-idle"));

        // Reports one progress value and then holds the scan open until release(), so the scanning
        // pictures can be posed without racing its end. The long path shows how the view fits it
        // in.
        auto blocking = std::make_shared<test::BlockingScanner>(
            findingsFor(module), test::BlockingScanner::OnStop::Throw,
            ScanProgress{home() + QStringLiteral("/Library/Caches/com.example.some.application.with.a.long."
                                                 "identifier/Cache.db/fsCachedData/0A1B2C3D"),
                         12, 734'500'000});
        queue.append(blocking);
        view.start();
        // The figure starts to roll when the progress reaches the view, so the wait must come
        // before the roll is paused.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.viewModel().progress().bytesFound > 0; }));
        auto* pulse = view.findChild<ScanningPulse*>();
        ASSERT_NE(pulse, nullptr);
        pulse->ping().pause();
        pulse->ping().setCurrentTime(420);
        // The found figure caught in mid-roll from zero, then settled.
        QVariantAnimation& roll = view.foundLabel()->transition();
        // Posing the roll makes sense just while it runs; this stops the test if it has ended
        // already.
        ASSERT_TRUE(view.foundLabel()->isTransitioning());
        roll.pause();
        // Two fifths of the way, so a roll of 500 ms would stand at 200. Multiplying first
        // matters, as 2 / 5 alone is zero in integers.
        roll.setCurrentTime(roll.duration() * 2 / 5);
        // The two pictures of a passing moment, this one and the cleaning one, are saved with
        // false; the settled ones use the default.
        saveToGallery(view, stem + QStringLiteral("2-scanning-rolling"), false);
        roll.setCurrentTime(roll.duration());
        saveToGallery(view, stem + QStringLiteral("2-scanning"));
        // Lets the held scan finish with its findings, which brings up the results.
        blocking->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownView() == ScanView::View::Results; }));
        saveToGallery(view, stem + QStringLiteral("3-results"));

        // Everything ticked, so the summary has counts (and, for the missing file, a failure). Cleaning is
        // drawn before its outcome can arrive: nothing posted runs in between.
        if (!view.viewModel().allSelectableSelected())
            view.viewModel().toggleSelectAll();
        view.requestClean();
        saveToGallery(view, stem + QStringLiteral("4-cleaning"), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownView() == ScanView::View::Cleaned; }));
        saveToGallery(view, stem + QStringLiteral("5-cleaned"));

        // A second scan in the same view, this time without findings, which must lead to the
        // all-clean screen instead of an empty result list.
        queue.append(std::make_shared<test::ImmediateScanner>(QList<ScanItem>{}));
        view.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownView() == ScanView::View::AllClean; }));
        saveToGallery(view, stem + QStringLiteral("6-all-clean"));
    }
}
