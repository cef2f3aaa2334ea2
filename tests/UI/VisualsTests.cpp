/*
 * Tests the drawing pieces that the screens share: symbol icons, theme colours and gradients, and
 * the size and motion of a few widgets. Symbol names are followed from the lookup through the
 * resource file to the tinted pixmap, so a break at each stage shows up separately. Only the pulse
 * test waits for an exposed window; it then moves the animation's clock by hand to get repeatable
 * values.
 */
#include "UI/CardFrame.h"
#include "UI/ModuleHeroIcon.h"
#include "UI/ScanningPulse.h"
#include "UI/Symbols.h"
#include "UI/Theme.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kelvora;

// Every symbol name that any screen draws. A name missing here or in the mapping draws nothing.
TEST(Symbols, EveryNameUsedByTheScreensHasAnIconResource)
{
    const QStringList names{
        "arrow.clockwise",
        "cable.connector",
        "checkmark.circle.fill",
        "checkmark.seal.fill",
        "doc.on.doc.fill",
        "exclamationmark.shield",
        "exclamationmark.triangle.fill",
        "externaldrive.badge.timemachine",
        "externaldrive.fill.badge.exclamationmark",
        "folder.fill",
        "gearshape",
        "info.circle",
        "internaldrive.fill",
        "iphone.gen3",
        "iphone.slash",
        "lock.shield.fill",
        "macwindow",
        "magnifyingglass",
        "magnifyingglass.circle",
        "memorychip",
        "network",
        "photo.fill",
        "sparkles",
        "speedometer",
        "trash",
        "trash.circle.fill",
        "video.fill",
        "xmark.bin.fill",
    };
    // Ties the hand-kept list to the modules: a module whose symbol is not listed fails here, so
    // the icon checks below cannot silently miss it.
    for (CleanerModule module : allCleanerModules)
        EXPECT_TRUE(names.contains(systemImage(module))) << systemImage(module).toStdString();
    for (const QString& name : names) {
        const QString resource = Symbols::resourcePath(name);
        ASSERT_FALSE(resource.isEmpty()) << "no icon for " << name.toStdString();
        EXPECT_TRUE(resource.startsWith(":/icons/")) << resource.toStdString();
        EXPECT_TRUE(QFile::exists(resource)) << resource.toStdString();
        EXPECT_FALSE(Symbols::pixmap(name, 16, Qt::red).isNull()) << name.toStdString();
    }
    // An unknown name must give an empty path and a null pixmap, not some default icon.
    EXPECT_TRUE(Symbols::resourcePath(u"no.such.symbol").isEmpty());
    EXPECT_TRUE(Symbols::pixmap(u"no.such.symbol", 16, Qt::red).isNull());
}

TEST(Symbols, AreTintedInTheColourAskedFor)
{
    const QImage image = Symbols::pixmap(u"trash.circle.fill", 32, QColor(0, 200, 0)).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Partly transparent edge pixels can shift in colour through premultiplied rounding,
            // so only fully opaque ones are compared exactly.
            if (pixel.alpha() < 255)
                continue;
            ++painted;
            EXPECT_EQ(pixel.rgb(), QColor(0, 200, 0).rgb());
        }
    }
    // Without this an empty or transparent image would pass, since the loop would have compared
    // nothing.
    EXPECT_GT(painted, 100);
}

TEST(Theme, NamedColorsAndGradients)
{
    EXPECT_EQ(Theme::color(NamedColor::cyan), QColor("#55BEF0"));
    EXPECT_EQ(Theme::color(NamedColor::orange), QColor("#FF9500"));
    EXPECT_EQ(Theme::color(NamedColor::purple), QColor("#AF52DE"));

    // A colour that is already translucent ends on the product of the two opacities.
    QColor half = Theme::blue();
    half.setAlphaF(0.5);
    const QGradientStops stops = Theme::accentGradient(half).stops();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_NEAR(stops.first().second.alphaF(), 0.5, 0.01);
    // The end stop carries 0.55 of the given opacity: 0.5 x 0.55 = 0.275. The tolerance covers
    // QColor's integer alpha storage.
    EXPECT_NEAR(stops.last().second.alphaF(), 0.275, 0.01);
    EXPECT_EQ(Theme::accentGradient(half).coordinateMode(), QGradient::ObjectMode);

    const QGradientStops hero = Theme::heroGradient().stops();
    ASSERT_EQ(hero.size(), 2);
    EXPECT_EQ(hero.first().second, Theme::cyan());
    EXPECT_EQ(hero.last().second, Theme::blue());
    // Equal addresses show that both calls return one shared object.
    EXPECT_EQ(&Theme::heroGradient(), &Theme::heroGradient());
}

TEST(SharedVisuals, KeepTheirOwnSize)
{
    // A card follows its content's bounds: the shadow adds nothing to the layout.
    CardFrame card(20);
    auto* layout = new QVBoxLayout(&card);
    // The style's default margins would enlarge the size hint and hide whether the card itself
    // adds anything to 300 x 80.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setFixedSize(300, 80);
    // The layout is installed on the card, so this also makes the card the content's parent and
    // owner.
    layout->addWidget(content);
    card.show();
    EXPECT_EQ(card.sizeHint(), QSize(300, 80));

    for (CleanerModule module : allCleanerModules) {
        ModuleHeroIcon icon(module);
        EXPECT_EQ(icon.size(), QSize(116, 116));
        EXPECT_EQ(icon.sizeHint(), QSize(116, 116));
    }
    ScanningPulse pulse(Theme::cyan());
    EXPECT_EQ(pulse.size(), QSize(160, 160));
}

TEST(ScanningPulse, PingsWithAnEaseOutCycleThatNeverReverses)
{
    ScanningPulse pulse(Theme::orange());
    EXPECT_FALSE(pulse.animate());
    EXPECT_DOUBLE_EQ(pulse.ringScale(), 0.8);
    EXPECT_DOUBLE_EQ(pulse.ringOpacity(), 0.8);

    pulse.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pulse));
    EXPECT_TRUE(pulse.animate());
    QVariantAnimation& ping = pulse.ping();
    EXPECT_EQ(ping.state(), QAbstractAnimation::Running);
    EXPECT_EQ(ping.duration(), 1500);
    EXPECT_EQ(ping.loopCount(), -1);
    EXPECT_EQ(ping.direction(), QAbstractAnimation::Forward);

    // While paused, the clock moves only through setCurrentTime, so a slow machine cannot shift a
    // value between setting and checking it.
    ping.pause();
    ping.setCurrentTime(0);
    EXPECT_NEAR(pulse.ringScale(), 0.8, 1e-6);
    EXPECT_NEAR(pulse.ringOpacity(), 0.8, 1e-6);
    // Ease-out: past the middle of the way at the middle of the time.
    ping.setCurrentTime(750);
    // A linear curve would stand at 0.8 + 1.1 x 0.5 = 1.35 here; the bound is 1.46.
    EXPECT_GT(pulse.ringScale(), 0.8 + 1.1 * 0.6);
    // 1499 is the last millisecond of the first cycle; with endless loops, 1500 already counts as
    // time 0 of the next.
    ping.setCurrentTime(1499);
    EXPECT_NEAR(pulse.ringScale(), 1.9, 0.01);
    EXPECT_NEAR(pulse.ringOpacity(), 0.0, 0.01);
    // The next cycle starts again from the small, opaque ring.
    ping.setCurrentTime(1500 + 1);
    EXPECT_NEAR(pulse.ringScale(), 0.8, 0.01);
    EXPECT_NEAR(pulse.ringOpacity(), 0.8, 0.01);
}
