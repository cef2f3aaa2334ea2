/*
 * Checks the dashboard from its plain arithmetic up to its painted look and keyboard use. The
 * threshold and column rules are first tried on tables of numbers through static functions, and
 * shown widgets then have to agree with them. Volume capacity comes from a callback given by the
 * test, so results do not depend on the disk of the machine. Windows are exposed and pending
 * events handled before sizes, visibility or pixels are read, and the keyboard test also needs its
 * window to be active.
 */
#include "App/AppState.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Shell/ModuleCard.h"
#include "UI/Shell/StorageOverviewCard.h"
#include "UI/Theme/AdaptiveGridLayout.h"
#include "UI/Theme/FocusRing.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include "support/Gallery.h"

#include <gtest/gtest.h>

using namespace kelvora;

TEST(Dashboard, NearlyFullOnlyAboveNinetyPercentInIntegerArithmetic)
{
    struct Case {
        qint64 used;
        qint64 total;
        bool orange;
    };
    // The limit is strictly above nine tenths: 900 of 1000 is exactly on it and does not count,
    // 901 does. For 1005 the limit is 904.5, so 904 and 905 fall on either side. A total of zero
    // is not nearly full. The last row lies about 6 below nine tenths of the largest qint64, a gap
    // a double cannot resolve, and multiplying its used value by 10 would overflow.
    const Case cases[] = {
        {900, 1000, false},
        {901, 1000, true},
        {904, 1005, false},
        {905, 1005, true},
        {0, 0, false},
        {0, 1000, false},
        {1000, 1000, true},
        {9, 10, false},
        {10, 10, true},
        {std::numeric_limits<qint64>::max() / 10 * 9, std::numeric_limits<qint64>::max(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorageOverviewCard::isNearlyFull(c.used, c.total), c.orange)
            << c.used << " of " << c.total;
}

namespace {

// A resize shows or hides the scroll bar, which moves the grid's inset and lays the column out once more.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(Dashboard, GridColumnsFollowTheWidth)
{
    struct Case {
        qreal width;
        int columns;
    };
    // With a minimum width of 220 and a gap of 16, n columns need n * 220 + (n - 1) * 16: 456 for
    // two, 692 for three, 928 for four. One pixel less gives one column fewer, and even a width of
    // 0 keeps one column.
    for (const Case& c :
         {Case{456, 2}, Case{455, 1}, Case{100, 1}, Case{0, 1}, Case{692, 3}, Case{691, 2}, Case{928, 4}})
        EXPECT_EQ(AdaptiveGridLayout::columnCount(c.width, 220, 16), c.columns) << c.width;

    AppState state;
    DashboardView dashboard(state, [] { return VolumeCapacity{}; });
    // 56 is the width the dashboard needs beyond its grid, so the second term is the grid width
    // under test and the last one is slack. The window is shown at a two-column width and widened
    // afterwards, which makes the grid lay itself out again.
    dashboard.resize(56 + 456 + 20, 700);
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    dashboard.resize(56 + 692 + 30, 700);
    settle();
    const QList<ModuleCard*>& cards = dashboard.moduleCards();
    ASSERT_EQ(cards.size(), 6);
    const int columns = dashboard.gridColumnCount();
    // Cards fill the rows in catalogue order: left to right, then top to bottom, of equal width.
    for (int i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->module(), allCleanerModules[static_cast<size_t>(i)]);
        EXPECT_EQ(cards[i]->width(), cards[0]->width());
        // A remainder means the card has a left neighbour in its row and must sit one card width
        // plus the gap of 16 further right. With three columns, card 3 has remainder 0 and starts
        // a new row, so it must lie lower than card 2.
        if (i % columns) {
            EXPECT_EQ(cards[i]->x() - cards[i - 1]->x(), cards[0]->width() + 16);
        } else if (i) {
            EXPECT_GT(cards[i]->y(), cards[i - 1]->y());
        }
    }

    // A scroll bar takes none of the grid's width.
    for (const Case& c : {Case{692, 3}, Case{691, 2}}) {
        // The height of 420 is low enough to bring up the scroll bar, which is asserted below. 692
        // is exactly enough for three columns, so a bar that took a single pixel would drop the
        // grid to two.
        dashboard.resize(56 + static_cast<int>(c.width), 420);
        settle();
        ASSERT_TRUE(dashboard.scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_EQ(dashboard.gridColumnCount(), c.columns) << c.width;
    }
}

TEST(Dashboard, StorageCardShowsCapacityOnlyWhenTheTotalIsKnown)
{
    struct Case {
        VolumeCapacity capacity;
        bool barShown;
        QString caption;
        int permille; // of the bar
        QColor tint;
    };
    // Each capacity is the total, then the free space, and the bar shows the difference: 1000 -
    // 100 is 900 permille, still blue, while 1000 - 99 is 901 and orange. More free space than the
    // total gives an empty bar, not a negative one. A total that is missing or zero hides both bar
    // and caption.
    const Case cases[] = {
        {{1000, 100}, true, "100 bytes free of 1 KB", 900, Theme::blue()},
        {{1000, 99}, true, "99 bytes free of 1 KB", 901, Theme::orange()},
        {{1000, 5000}, true, "5 KB free of 1 KB", 0, Theme::blue()},
        // Free space the system could not tell is unknown, not zero: an empty bar, the total alone.
        {{1000, std::nullopt}, true, "1 KB total — free space unknown", 0, Theme::blue()},
        {{994'662'584'320, std::nullopt}, true, "994.66 GB total — free space unknown", 0, Theme::blue()},
        {{1000, 0}, true, "Zero KB free of 1 KB", 1000, Theme::orange()},
        {{std::nullopt, 500}, false, "", 0, Theme::blue()},
        {{0, 500}, false, "", 0, Theme::blue()},
        {{}, false, "", 0, Theme::blue()},
    };
    for (const Case& c : cases) {
        AppState state;
        int queries = 0;
        StorageOverviewCard card(state, [&] {
            ++queries;
            return c.capacity;
        });
        // isVisibleTo asks whether the bar would show if the card did. isVisible would be false
        // for any child of a card not yet shown and so prove nothing.
        EXPECT_FALSE(card.capacityBar()->isVisibleTo(&card));
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(card.capacityBar()->isVisible(), c.barShown) << c.caption.toStdString();
        EXPECT_EQ(card.caption()->isVisible(), c.barShown);
        if (c.barShown) {
            EXPECT_EQ(card.caption()->text(), c.caption);
            const QProgressBar* bar = card.capacityBar();
            // Scaled to thousandths so that the check does not depend on the maximum the bar uses
            // internally.
            EXPECT_EQ(qRound(1000.0 * bar->value() / bar->maximum()), c.permille) << c.caption.toStdString();
            EXPECT_EQ(card.barTint(), c.tint) << c.caption.toStdString();
        }
        // Each time the card comes on screen it asks again.
        card.hide();
        card.show();
        EXPECT_EQ(queries, 2);
    }
}

TEST(Dashboard, HoverGrowsTheCardSmoothlyAndLeavingRestoresIt)
{
    AppState state;
    ModuleCard card(CleanerModule::largeFiles, [] {});
    card.resize(280, card.heightForWidth(280));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_DOUBLE_EQ(card.scale(), 1.0);
    EXPECT_NEAR(card.borderOpacity(), 0.12, 1e-9);

    // Enter and leave events are sent to the card directly, so the test does not depend on where
    // the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hovering());
    qreal highest = 0;
    qreal last = 0;
    bool monotonic = true;
    // The condition is evaluated repeatedly while events run, so it samples the motion on its way:
    // progress may not fall below the sample before, and the last sample may not exceed 1.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        monotonic = monotonic && card.hoverProgress() >= last;
        last = card.hoverProgress();
        highest = std::max(highest, last);
        return last >= 1.0;
    }));
    EXPECT_TRUE(monotonic);
    EXPECT_LE(highest, 1.0) << "the motion overshot";
    EXPECT_NEAR(card.scale(), 1.02, 1e-9);
    EXPECT_NEAR(card.borderOpacity(), 0.55, 1e-9);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.hovering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.hoverProgress() <= 0.0; }));
    EXPECT_DOUBLE_EQ(card.scale(), 1.0);
}

// The dashboard stands on the same window background as every other screen, so switching never jumps.
TEST(Dashboard, DrawsTheWindowBackgroundBehindTheWholeScreen)
{
    Theme::applyApplicationLook();
    AppState state;
    DashboardView dashboard(state, [] { return VolumeCapacity{}; });
    // Serves as the reference picture: it is shown at the same size as the dashboard, so equal
    // points can be compared.
    test::Backdrop expected;
    for (QWidget* widget : {static_cast<QWidget*>(&dashboard), static_cast<QWidget*>(&expected)}) {
        widget->resize(900, 700);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    }
    QCoreApplication::processEvents();
    const QImage shown = dashboard.grab().toImage();
    const QImage background = expected.grab().toImage();
    // The points lie near the edges, where the background is not covered by cards. Comparing with
    // the reference instead of a fixed colour keeps the check valid when the theme's colours
    // change.
    for (const QPoint point : {QPoint(3, 3), QPoint(450, 3), QPoint(3, 696), QPoint(12, 350)})
        EXPECT_EQ(shown.pixelColor(point).name().toStdString(),
                  background.pixelColor(point).name().toStdString())
            << point.x() << "," << point.y();
}

// Every card and the Smart Scan button are reached with Tab, wear the focus ring, and Space presses them.
TEST(Dashboard, CardsWorkByKeyboardWithAVisibleFocus)
{
    Theme::applyApplicationLook();
    AppState state;
    DashboardView dashboard(state, [] { return VolumeCapacity{1000, 500}; });
    dashboard.resize(900, 700);
    dashboard.show();
    // Keyboard focus is given only in an active window, so the test waits for activation and not
    // just for exposure.
    dashboard.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dashboard));
    // The expected Tab order: the Smart Scan button first, then the cards in the order of the
    // grid.
    QList<QWidget*> chain;
    chain.append(dashboard.storageCard()->smartScanButton());
    for (ModuleCard* card : dashboard.moduleCards())
        chain.append(card);
    for (QWidget* expected : chain) {
        // The key goes to whichever widget has the focus, as it would for a user. Before the first
        // Tab there may be none, and then the dashboard itself receives it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dashboard, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected);
        ASSERT_NE(FocusRing::current(), nullptr);
        EXPECT_EQ(FocusRing::current()->target(), expected);
        EXPECT_TRUE(FocusRing::current()->isVisible());
        EXPECT_TRUE(FocusRing::current()->geometry().contains(expected->geometry()));
    }
    // The selected module changing to the last card's shows that Space triggers the card's action,
    // not just that the card can be focused.
    QTest::keyClick(dashboard.moduleCards().last(), Qt::Key_Space);
    EXPECT_EQ(state.selectedModule(), dashboard.moduleCards().last()->module());
}
