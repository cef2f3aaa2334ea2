/*
 * Checks the theme's shared visuals: symbols, colours, text styles, digit layout, widget sizes and
 * two animations. Lookups and metrics are asked of Theme and Symbols directly, while drawn results
 * are read back as pixels from a grabbed widget or a painted QImage. The animation tests take the
 * widget's own QVariantAnimation, pause it and set its time by hand, so that the expected values
 * do not depend on the machine's speed. Theme::applyApplicationLook() changes the palette and font
 * of the whole QApplication, so tests that read those call it first.
 */
#include "UI/Theme/CardFrame.h"
#include "UI/Theme/ModuleHeroIcon.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/ScanningPulse.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QSignalSpy>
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
    // Ties the list to the modules: a module whose image is not listed above fails here instead of
    // being passed over by the loop below.
    for (CleanerModule module : allCleanerModules)
        EXPECT_TRUE(names.contains(systemImage(module))) << systemImage(module).toStdString();
    for (const QString& name : names) {
        const QString resource = Symbols::resourcePath(name);
        // Leaves the test at the first unmapped name, since the checks below need a path to work
        // on.
        ASSERT_FALSE(resource.isEmpty()) << "no icon for " << name.toStdString();
        EXPECT_TRUE(resource.startsWith(":/icons/")) << resource.toStdString();
        EXPECT_TRUE(QFile::exists(resource)) << resource.toStdString();
        // A resource can exist and still not load as a picture, so the drawn pixmap is asked for
        // as well.
        EXPECT_FALSE(Symbols::pixmap(name, 16, Qt::red).isNull()) << name.toStdString();
    }
    // An unknown name gives an empty path and a null pixmap, which a caller can test for.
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
            // Antialiased edge pixels are only partly opaque, and rounding can shift their colour,
            // so only full pixels are compared.
            if (pixel.alpha() < 255)
                continue;
            ++painted;
            EXPECT_EQ(pixel.rgb(), QColor(0, 200, 0).rgb());
        }
    }
    // The loop compares nothing when the pixmap is empty or fully transparent. The count makes
    // such a picture fail.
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
    // 0.275 is 0.5 × 0.55. A gradient that set its own end opacity instead of multiplying would
    // give 0.55 here.
    EXPECT_NEAR(stops.last().second.alphaF(), 0.275, 0.01);
    // In ObjectMode the coordinates run from 0 to 1 over the painted shape's bounding box, so one
    // gradient fits shapes of different sizes.
    EXPECT_EQ(Theme::accentGradient(half).coordinateMode(), QGradient::ObjectMode);

    const QGradientStops hero = Theme::heroGradient().stops();
    ASSERT_EQ(hero.size(), 2);
    EXPECT_EQ(hero.first().second, Theme::cyan());
    EXPECT_EQ(hero.last().second, Theme::blue());
    // The same address twice: the gradient is one shared object returned by reference, not built
    // anew for each call.
    EXPECT_EQ(&Theme::heroGradient(), &Theme::heroGradient());
}

TEST(Theme, SecondaryAndTertiaryTextAreThePlatformsLabelLevels)
{
    // Must come before the palette is read: the copy below would not follow a later change.
    Theme::applyApplicationLook();
    const QPalette palette = QApplication::palette();
    struct Case {
        const char* level;
        QColor color;
        qreal opacity; // of black, as the platform's label colours on a light background
    };
    const Case cases[] = {
        {"primary", Theme::primary(palette), 0.85},
        {"secondary", Theme::secondary(palette), 0.5},
        {"tertiary", Theme::tertiary(palette), 0.26},
        {"quaternary", Theme::quaternary(palette), 0.1},
    };
    for (const Case& c : cases) {
        // rgb() reports an alpha of 255 whatever the colour's opacity, so the mask leaves only
        // red, green and blue, which are zero for black. The opacity is compared by itself.
        EXPECT_EQ(c.color.rgb() & 0xFFFFFF, 0u) << c.level;
        EXPECT_NEAR(c.color.alphaF(), c.opacity, 0.01) << c.level;
    }
}

// White labels on the prominent buttons stay readable: at least 3:1 against their fill, as drawn.
TEST(Theme, ProminentButtonsKeepTheirWhiteLabelReadable)
{
    Theme::applyApplicationLook();
    // The two ends of the scale, checked first because the rest of the test relies on
    // contrastRatio: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    EXPECT_NEAR(Theme::contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(Theme::contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    struct Case {
        NamedColor tint;
        // True for a tint that already reaches 3:1 against white, which prominentFill must then
        // return unchanged.
        bool keptAsItIs;
    };
    const Case cases[] = {{NamedColor::cyan, false}, {NamedColor::orange, false}, {NamedColor::green, false},
                          {NamedColor::teal, false}, {NamedColor::blue, true},    {NamedColor::purple, true},
                          {NamedColor::red, true}};
    for (const Case& c : cases) {
        const QColor tint = Theme::color(c.tint);
        const QColor fill = Theme::prominentFill(tint);
        EXPECT_GE(Theme::contrastRatio(Qt::white, fill), 3.0) << tint.name().toStdString();
        if (!c.keptAsItIs) {
            // Together with the lower bound this holds a darkened fill between 3.0 and 3.1, so a
            // fill that is far too dark fails too.
            EXPECT_LT(Theme::contrastRatio(Qt::white, fill), 3.1) << "darkened no more than needed";
        }
        EXPECT_EQ(fill == tint, c.keptAsItIs) << tint.name().toStdString();
        // The hue stays the tint's.
        EXPECT_NEAR(fill.hsvHueF(), tint.hsvHueF(), 0.01) << tint.name().toStdString();

        QPushButton button(QStringLiteral("Start Scan"));
        Theme::styleProminentButton(&button, tint);
        // No layout sizes this button, so it takes the size that fits its label before it is
        // grabbed.
        button.resize(button.sizeHint());
        const QImage picture = button.grab().toImage();
        // Five pixels in from the left at half height is meant to hit the fill, clear of the
        // centred label, whose white pixels would give a ratio near 1.
        const QColor drawn = picture.pixelColor(5, picture.height() / 2);
        EXPECT_GE(Theme::contrastRatio(Qt::white, drawn), 3.0) << tint.name().toStdString();
    }
}

TEST(Theme, TextStylesTakeTheDesktopsBaseSizeAndKeepTheirProportions)
{
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font set in points reports a pixelSize of -1. Its size is then converted at 72 points to
    // the inch: 10 points at 96 dpi give 10 × 96 / 72 = 13.33 pixels.
    const qreal base =
        desktop.pixelSize() > 0
            ? desktop.pixelSize()
            : desktop.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72;
    ASSERT_GT(base, 0);
    const struct {
        Theme::TextStyle style;
        qreal platformSize;
    } styles[] = {
        {Theme::TextStyle::Title, 22},       {Theme::TextStyle::Title2, 17},  {Theme::TextStyle::Title3, 15},
        {Theme::TextStyle::Headline, 13},    {Theme::TextStyle::Body, 13},    {Theme::TextStyle::Callout, 12},
        {Theme::TextStyle::Subheadline, 11}, {Theme::TextStyle::Caption, 10},
    };
    for (const auto& [style, platformSize] : styles) {
        // Adds the platform size to a failure message, as the styles share one assertion.
        SCOPED_TRACE(platformSize);
        // With a base of 13.33, Title becomes 22 × 13.33 / 13 = 22.56, rounded to 23, and Caption
        // 10.26, rounded to 10.
        EXPECT_EQ(Theme::font(style).pixelSize(), qRound(platformSize * base / 13));
    }
    EXPECT_EQ(Theme::font(Theme::TextStyle::Body).pixelSize(), qRound(base)) << "body is the desktop's font";
    // Headline and Body have the same size, so the weight is what tells them apart.
    EXPECT_EQ(Theme::font(Theme::TextStyle::Headline).weight(), QFont::DemiBold);
    Theme::applyApplicationLook();
    EXPECT_EQ(QApplication::font().pixelSize(), qRound(base));
}

TEST(Theme, MonospacedDigitsLineFiguresUp)
{
    const QFontMetricsF metrics(Theme::font(Theme::TextStyle::Body));
    // The widest digit sets the width of the cell that each digit gets, whether or not the font's
    // own digits are equally wide.
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    // Each figure has three digits, so all three must come to three cells plus the unchanged
    // widths of the point, the space and the two letters.
    for (const char* figure : {"1.11 MB", "8.88 MB", "4.70 MB"})
        EXPECT_DOUBLE_EQ(Theme::monospacedDigitsWidth(metrics, QString::fromLatin1(figure)),
                         3 * widest + metrics.horizontalAdvance(QStringLiteral(".")) +
                             metrics.horizontalAdvance(QStringLiteral(" ")) +
                             metrics.horizontalAdvance(QStringLiteral("M")) +
                             metrics.horizontalAdvance(QStringLiteral("B")))
            << figure;

    // Drawn from the left, what follows the figure starts at the same place whichever the digits are.
    auto inkEnd = [](const QString& text) {
        // The text is drawn from x = 10 in black on white, and the result is the rightmost column
        // that holds a dark pixel.
        QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(Theme::font(Theme::TextStyle::Body));
        painter.setPen(Qt::black);
        Theme::drawMonospacedDigits(painter, QRectF(10, 0, 180, 30), Qt::AlignLeft, text);
        // Painting has to be finished before the pixels are read.
        painter.end();
        // Stays -1 when no dark pixel is found.
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    // Guards the comparison below: two blank pictures would both give -1 and count as equal.
    EXPECT_GT(inkEnd(QStringLiteral("11 MB")), 10);
    EXPECT_EQ(inkEnd(QStringLiteral("11 MB")), inkEnd(QStringLiteral("88 MB")));
}

TEST(SharedVisuals, KeepTheirOwnSize)
{
    // A card follows its content's bounds: the shadow adds nothing to the layout.
    CardFrame card(20);
    // A layout's default margins would enlarge the size hint, so they are set to zero and the card
    // must report exactly its content's 300 × 80.
    auto* layout = new QVBoxLayout(&card);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent: addWidget hands it to the card, which deletes it.
    auto* content = new QWidget;
    content->setFixedSize(300, 80);
    layout->addWidget(content);
    card.show();
    EXPECT_EQ(card.sizeHint(), QSize(300, 80));

    for (CleanerModule module : allCleanerModules) {
        ModuleHeroIcon icon(module);
        // Checked without show() or a layout, so the widget must have set this size itself.
        EXPECT_EQ(icon.size(), QSize(116, 116));
        EXPECT_EQ(icon.sizeHint(), QSize(116, 116));
    }
    ScanningPulse pulse(Theme::cyan());
    EXPECT_EQ(pulse.size(), QSize(160, 160));
}

TEST(ScanningPulse, PingsWithAnEaseOutCycleThatNeverReverses)
{
    ScanningPulse pulse(Theme::orange());
    // Until it is shown the pulse does not animate, and the ring rests at the cycle's starting
    // values.
    EXPECT_FALSE(pulse.animate());
    EXPECT_DOUBLE_EQ(pulse.ringScale(), 0.8);
    EXPECT_DOUBLE_EQ(pulse.ringOpacity(), 0.8);

    pulse.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pulse));
    EXPECT_TRUE(pulse.animate());
    QVariantAnimation& ping = pulse.ping();
    EXPECT_EQ(ping.state(), QAbstractAnimation::Running);
    EXPECT_EQ(ping.duration(), 1500);
    // A loop count of -1 repeats without end. Together with the forward direction, each cycle
    // starts over instead of running back.
    EXPECT_EQ(ping.loopCount(), -1);
    EXPECT_EQ(ping.direction(), QAbstractAnimation::Forward);

    // Paused, the animation no longer advances by itself, and the times set below stay as they
    // are.
    ping.pause();
    ping.setCurrentTime(0);
    EXPECT_NEAR(pulse.ringScale(), 0.8, 1e-6);
    EXPECT_NEAR(pulse.ringOpacity(), 0.8, 1e-6);
    // Ease-out: past the middle of the way at the middle of the time.
    ping.setCurrentTime(750);
    // The ring grows by 1.1, from 0.8 to 1.9. Linear growth would stand at 0.8 + 0.55 = 1.35 by
    // now, while ease-out must have passed 0.8 + 0.66 = 1.46.
    EXPECT_GT(pulse.ringScale(), 0.8 + 1.1 * 0.6);
    // The last millisecond of the cycle: in an endless animation 1500 already counts as the start
    // of the next one.
    ping.setCurrentTime(1499);
    EXPECT_NEAR(pulse.ringScale(), 1.9, 0.01);
    EXPECT_NEAR(pulse.ringOpacity(), 0.0, 0.01);
    // The next cycle starts again from the small, opaque ring.
    ping.setCurrentTime(1500 + 1);
    // One millisecond into the second cycle. A ring that ran backwards would still be near 1.9.
    EXPECT_NEAR(pulse.ringScale(), 0.8, 0.01);
    EXPECT_NEAR(pulse.ringOpacity(), 0.8, 0.01);
}

namespace {

// Renders the label as it is at this moment, even if it is not on screen. Rolling and settled
// labels both go through here, so their pictures can be compared pixel by pixel.
QImage pictureOf(NumericTextLabel& label)
{
    return label.grab().toImage();
}

// A label showing `text` at once, in the look of the labels under test.
QImage settledPicture(const QString& text, Qt::Alignment alignment)
{
    // A new label that is not shown takes its text without a roll. Font, size and alignment must
    // match the label under test, or the pictures would differ for reasons other than the digits.
    NumericTextLabel label;
    label.setFont(Theme::font(Theme::TextStyle::Title3));
    label.setFixedSize(240, 30);
    label.setAlignment(alignment);
    label.setText(text);
    return pictureOf(label);
}

} // namespace

TEST(NumericText, DigitsRollToTheNewFigureAndSettleOnIt)
{
    // Centred text also moves its starting point when the figure gets longer, so both alignments
    // are tried.
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        NumericTextLabel label;
        label.setFont(Theme::font(Theme::TextStyle::Title3));
        label.setFixedSize(240, 30);
        label.setAlignment(alignment);
        label.setText(QStringLiteral("1.5 MB found"));
        label.show();
        // The label must be on screen: a hidden one changes its text at once, and there would be
        // no roll to test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        EXPECT_FALSE(label.isTransitioning()) << "the first figure is shown at once";
        label.setText(QStringLiteral("1.5 MB found"));
        EXPECT_FALSE(label.isTransitioning()) << "nothing changed";

        label.setText(QStringLiteral("12.7 MB found"));
        // text() gives the new figure from the start, while the picture is still on its way to it.
        EXPECT_EQ(label.text(), "12.7 MB found");
        ASSERT_TRUE(label.isTransitioning());
        QVariantAnimation& roll = label.transition();
        roll.pause();
        // Halfway, the picture must match neither the old figure nor the new one.
        roll.setCurrentTime(roll.duration() / 2);
        const QImage rollingUp = pictureOf(label);
        EXPECT_NE(rollingUp, settledPicture("12.7 MB found", alignment));
        EXPECT_NE(rollingUp, settledPicture("1.5 MB found", alignment));

        // Ended, nothing of the old figure is left.
        QSignalSpy finished(&roll, &QVariantAnimation::finished);
        // The spy is already listening when the roll goes on, so the signal cannot be missed.
        roll.resume();
        ASSERT_TRUE(finished.wait());
        EXPECT_FALSE(label.isTransitioning());
        EXPECT_EQ(pictureOf(label), settledPicture("12.7 MB found", alignment));

        // A smaller figure rolls the other way.
        label.setText(QStringLiteral("1.5 MB found"), true);
        // This picture and the next are taken halfway through a roll to the same figure. They
        // differ in the second argument given here, false and then true, which sets the direction.
        label.setText(QStringLiteral("12.7 MB found"), false);
        roll.pause();
        roll.setCurrentTime(roll.duration() / 2);
        const QImage up = pictureOf(label);
        label.setText(QStringLiteral("1.5 MB found"));
        label.setText(QStringLiteral("12.7 MB found"), true);
        roll.pause();
        roll.setCurrentTime(roll.duration() / 2);
        EXPECT_NE(pictureOf(label), up);
        // Jumping to the full duration ends the roll without waiting for it.
        roll.setCurrentTime(roll.duration());
        EXPECT_EQ(pictureOf(label), settledPicture("12.7 MB found", alignment));
    }
}

TEST(NumericText, HiddenChangesAreShownAtOnceAndARollHasRoomForTheWiderText)
{
    NumericTextLabel hidden;
    hidden.setText(QStringLiteral("Zero KB found"));
    hidden.setText(QStringLiteral("3 KB found"));
    EXPECT_FALSE(hidden.isTransitioning());
    EXPECT_EQ(hidden.text(), "3 KB found");

    NumericTextLabel label;
    label.setFont(Theme::font(Theme::TextStyle::Title3));
    label.setText(QStringLiteral("734.5 MB found"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    // The width of the longer text, taken while nothing is rolling.
    const int wide = label.sizeHint().width();
    label.setText(QStringLiteral("9 MB found"));
    ASSERT_TRUE(label.isTransitioning());
    EXPECT_EQ(label.sizeHint().width(), wide) << "the old figure must not be cut while it rolls out";
    label.transition().setCurrentTime(label.transition().duration());
    // Once the roll has ended, the hint shrinks to the shorter text.
    EXPECT_LT(label.sizeHint().width(), wide);
}
