/*
 * Holds the application's look: colours, gradients, fonts, card painting, and ready-styled
 * buttons, labels and dialogs. applyApplicationLook sets style, palette, font and scroll bars for
 * the whole application; the palette-based colours and systemFont build on what it set. Text sizes
 * pass through textScale, which is measured once from the desktop's font, and font maps a text
 * style to a scaled size. Prominent buttons derive their fill from contrastRatio so that white
 * labels stay readable. The functions that use fonts or widgets need a running QApplication.
 */
#include "UI/Theme/Theme.h"

#include "UI/Theme/FocusRing.h"
#include "UI/Theme/Symbols.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvora::Theme {

QColor red()
{
    return QColor(0xFF, 0x3B, 0x30);
}
QColor orange()
{
    return QColor(0xFF, 0x95, 0x00);
}
QColor green()
{
    return QColor(0x28, 0xCD, 0x41);
}
QColor teal()
{
    return QColor(0x59, 0xAD, 0xC4);
}
QColor cyan()
{
    return QColor(0x55, 0xBE, 0xF0);
}
QColor blue()
{
    return QColor(0x00, 0x7A, 0xFF);
}
QColor purple()
{
    return QColor(0xAF, 0x52, 0xDE);
}

QColor sidebarBackground()
{
    return QColor(0xE9, 0xE8, 0xEB);
}

QColor sidebarSeparator()
{
    return QColor(0, 0, 0, 30);
}

QColor onProminentFill()
{
    return Qt::white;
}

QColor color(NamedColor named)
{
    switch (named) {
    case NamedColor::red:
        return red();
    case NamedColor::orange:
        return orange();
    case NamedColor::green:
        return green();
    case NamedColor::teal:
        return teal();
    case NamedColor::cyan:
        return cyan();
    case NamedColor::blue:
        return blue();
    case NamedColor::purple:
        return purple();
    }
    return blue();
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has: black at 85 % with 0.26 ends at about 22 %.
    // labelLevel, by contrast, replaces the alpha.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QColor focusRing()
{
    return withOpacity(blue(), 0.5);
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}
namespace {

// The platform's lower label levels are the text colour at fixed opacities, not fractions of the primary
// level (which is itself black at 85 %): secondary text is 50 % black, tertiary 26 %.
QColor labelLevel(const QPalette& palette, qreal opacity)
{
    QColor level = primary(palette);
    level.setAlphaF(opacity);
    return level;
}

} // namespace

QColor secondary(const QPalette& palette)
{
    return labelLevel(palette, 0.5);
}
QColor tertiary(const QPalette& palette)
{
    return labelLevel(palette, 0.26);
}
QColor quaternary(const QPalette& palette)
{
    return labelLevel(palette, 0.1);
}

namespace {

// Undoes the sRGB curve on each channel and weights the results, from 0 for black to 1 for white.
// Alpha is ignored, so a translucent colour counts as if opaque.
qreal relativeLuminance(const QColor& color)
{
    const auto channel = [](qreal c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

// The order of the arguments does not matter. Equal colours give 1, black and white give 1.05 /
// 0.05 = 21.
qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor prominentFill(const QColor& tint)
{
    // Light tints (cyan, orange, green, teal) are darkened, keeping their hue, until white text on them
    // reads at 3:1; the darker ones (blue, purple, red) already do and stay as they are.
    constexpr qreal wanted = 3.0;
    QColor fill = tint;
    // White has luminance 1, so the loop ends once the fill's luminance is down to 0.30. Orange
    // starts near 2.2:1 and is darkened; blue starts near 4:1 and the loop never runs. Each step
    // scales the original tint, not the last fill, so rounding does not build up.
    for (qreal scale = 1.0; contrastRatio(Qt::white, fill) < wanted && scale > 0; scale -= 0.01)
        fill =
            QColor::fromRgbF(tint.redF() * scale, tint.greenF() * scale, tint.blueF() * scale, tint.alphaF());
    return fill;
}

namespace {

QLinearGradient diagonal()
{
    // In ObjectMode the points are fractions of the filled shape's box, so one gradient runs from
    // top left to bottom right at any size.
    QLinearGradient gradient(QPointF(0, 0), QPointF(1, 1));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    return gradient;
}

} // namespace

QLinearGradient windowBackground()
{
    QLinearGradient gradient = diagonal();
    gradient.setColorAt(0.0, withOpacity(blue(), 0.07));
    gradient.setColorAt(0.5, Qt::transparent);
    gradient.setColorAt(1.0, withOpacity(purple(), 0.06));
    return gradient;
}

void paintWindowBackground(QPainter& painter, const QRectF& rect, const QPalette& palette)
{
    // The solid colour goes first: the gradient is nearly transparent and would let old content
    // show through.
    painter.fillRect(rect, palette.color(QPalette::Window));
    painter.fillRect(rect, windowBackground());
}

QBrush cardBackground(const QPalette& palette)
{
    // Without a blur behind, a lighter tint of the window colour reads as the platform's material.
    return QBrush(withOpacity(palette.color(QPalette::Base), 0.7));
}

const QLinearGradient& heroGradient()
{
    // Built on first use and kept for the program's life, so the returned reference stays valid.
    static const QLinearGradient gradient = [] {
        QLinearGradient built = diagonal();
        built.setColorAt(0.0, cyan());
        built.setColorAt(1.0, blue());
        return built;
    }();
    return gradient;
}

QLinearGradient accentGradient(const QColor& color)
{
    QLinearGradient gradient = diagonal();
    gradient.setColorAt(0.0, color);
    gradient.setColorAt(1.0, withOpacity(color, 0.55));
    return gradient;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side: a rect 20 by 10 with radius 12 gets 5 and
    // becomes a capsule.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QString fontFamily()
{
    // The font list is searched once. The result is empty when none of the candidates is
    // installed; systemFont then keeps the application font's family.
    static const QString family = [] {
        // The platform's own font first; elsewhere a neo-grotesque close to it when installed.
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate : {QStringLiteral("SF Pro Text"), QStringLiteral("Inter"),
                                         QStringLiteral("Cantarell"), QStringLiteral("Noto Sans")}) {
            if (families.contains(candidate))
                return candidate;
        }
        return QString();
    }();
    return family;
}

QFont systemFont(qreal pixelSize, QFont::Weight weight, bool rounded)
{
    QFont font = QApplication::font();
    QString family = fontFamily();
    if (rounded && QFontDatabase::families().contains(QStringLiteral("SF Pro Rounded")))
        family = QStringLiteral("SF Pro Rounded");
    if (!family.isEmpty())
        font.setFamily(family);
    // Qt accepts only pixel sizes above 0, so a size that rounds to 0 becomes 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

qreal textScale()
{
    // Measured once, so a change of the desktop font takes effect at the next start.
    static const qreal scale = [] {
        // The platform theme's own font: QApplication::font() is ours once the application look is set.
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        qreal pixels = desktop.pixelSize();
        // A font set in points reports pixelSize -1 and has to be converted: 10 pt at 96 dpi is
        // 13.3 pixels, a scale of about 1.03 against the 13-pixel body text. Without a screen, 72
        // dpi makes points equal pixels.
        if (pixels <= 0 && desktop.pointSizeF() > 0) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            pixels = desktop.pointSizeF() * (screen ? screen->logicalDotsPerInchY() : 72.0) / 72.0;
        }
        return pixels > 0 ? pixels / 13.0 : 1.0;
    }();
    return scale;
}

QFont font(TextStyle style)
{
    // At scale 1.2 a Title is 26.4 and rounds to 26 pixels.
    const qreal s = textScale();
    switch (style) {
    case TextStyle::Title:
        return systemFont(22 * s);
    case TextStyle::Title2:
        return systemFont(17 * s);
    case TextStyle::Title3:
        return systemFont(15 * s);
    case TextStyle::Headline:
        return systemFont(13 * s, QFont::DemiBold);
    case TextStyle::Body:
        return systemFont(13 * s);
    case TextStyle::Callout:
        return systemFont(12 * s);
    case TextStyle::Subheadline:
        return systemFont(11 * s);
    case TextStyle::Caption:
        return systemFont(10 * s);
    }
    return systemFont(13 * s);
}

namespace {

qreal widestDigit(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

qreal monospacedDigitsWidth(const QFontMetricsF& metrics, QStringView text)
{
    // Giving each digit the same cell keeps the width steady while a number counts up. With a cell
    // of 8 and a percent sign 11 wide, "17%" measures 27, as does "88%".
    const qreal cell = widestDigit(metrics);
    qreal width = 0;
    for (QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void drawMonospacedDigits(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal cell = widestDigit(metrics);
    const qreal width = monospacedDigitsWidth(metrics, text);
    qreal x = rect.left();
    // Without a right or horizontal centre flag the text starts at the left. Vertical flags have
    // no effect; the line is always centred in height.
    if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - width / 2;
    // With centre 20, height 16 and ascent 12 the baseline is at 24.
    const qreal baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();
    // Runs of other characters keep their own shaping; each digit is centred in its cell.
    qsizetype start = 0;
    while (start < text.size()) {
        if (text[start].isDigit()) {
            const qreal advance = metrics.horizontalAdvance(text[start]);
            // A digit 5 wide in a cell of 8 starts 1.5 in.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(text[start]));
            x += cell;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !text[end].isDigit())
            ++end;
        const QString run = text.mid(start, end - start);
        painter.drawText(QPointF(x, baseline), run);
        // Advances are summed character by character, as in monospacedDigitsWidth, so the drawn
        // text ends where the alignment above assumed.
        for (QChar c : run)
            x += metrics.horizontalAdvance(c);
        start = end;
    }
}

void paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(rect, cornerRadius), cardBackground(palette));
    const qreal line = 1.0;
    QPen pen(withOpacity(primary(palette), 0.07), line);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half its width keeps the border inside
    // rect: 100 by 60 with radius 12 is traced at 99 by 59 with radius 11.5.
    painter.drawPath(
        roundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), cornerRadius - line / 2));
    painter.restore();
}

Shadow cardShadow()
{
    return Shadow{withOpacity(Qt::black, 0.14), 10, QPointF(0, 5)};
}

namespace {

// As on the platform, a click does not move the keyboard focus to a button; Tab does, and the focus ring
// then follows the button's corners.
void takeFocusByKeyboard(QPushButton* button, int cornerRadius)
{
    button->setFocusPolicy(Qt::TabFocus);
    button->setProperty(FocusRing::cornerRadiusProperty, cornerRadius);
}

QString rgba(const QColor& c)
{
    // Alpha is written as a fraction from 0 to 1, like the literal colours in the style sheets
    // here.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

void styleProminentButton(QPushButton* button, const QColor& tint, ControlSize size, const QFont& labelFont,
                          int horizontalPadding, int verticalPadding)
{
    const int radius = size == ControlSize::Large ? 7 : 5;
    const QColor fill = prominentFill(tint);
    const QColor lighter = fill.lighter(106);
    // Lightening raises the fill's luminance and may take white text below 3:1; the hover then
    // keeps the plain fill.
    const QColor hover = contrastRatio(Qt::white, lighter) >= 3.0 ? lighter : fill;
    const QColor pressed = fill.darker(115);
    button->setFont(labelFont);
    button->setCursor(Qt::PointingHandCursor);
    takeFocusByKeyboard(button, radius);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: %2px; padding: %3px %4px; }"
                                         "QPushButton:hover { background-color: %5; }"
                                         "QPushButton:pressed { background-color: %6; }"
                                         "QPushButton:disabled { background-color: rgba(0,0,0,0.07);"
                                         " color: rgba(0,0,0,0.26); }")
                              .arg(rgba(fill))
                              .arg(radius)
                              .arg(verticalPadding + (size == ControlSize::Large ? 3 : 1))
                              .arg(horizontalPadding + 4)
                              .arg(rgba(hover), rgba(pressed)));
}

void styleBorderedButton(QPushButton* button, ControlSize size, const QColor& labelColor)
{
    const int vertical = size == ControlSize::Large ? 6 : 3;
    button->setFont(font(TextStyle::Body));
    // Drops an icon the button may have come with, so setButtonSymbol has to be called after this
    // function, not before.
    button->setIcon(QIcon());
    takeFocusByKeyboard(button, 6);
    // arg fills the lowest-numbered marker first, so vertical goes to %1 although %2 comes earlier
    // in the text.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0,0,0,0.055); color: %2;"
                                         " border: 1px solid rgba(0,0,0,0.06); border-radius: 6px;"
                                         " padding: %1px 12px; }"
                                         "QPushButton:hover { background-color: rgba(0,0,0,0.085); }"
                                         "QPushButton:pressed { background-color: rgba(0,0,0,0.14); }"
                                         "QPushButton:disabled { color: rgba(0,0,0,0.26); }")
                              .arg(vertical)
                              .arg(rgba(labelColor)));
}

void setLabelColor(QLabel* label, const QColor& color)
{
    // Changes a copy of the label's palette, leaving its other roles alone. setColor without a
    // group sets the colour for all groups, so a disabled label shows it too.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Markup in the text is shown as typed instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    setLabelColor(label, color);
    return label;
}

void setButtonSymbol(QPushButton* button, QStringView symbol, const QColor& color, int pixelSize)
{
    // The gap is blank space inside the icon, to the symbol's right: at pixelSize 16 it is 5 and
    // the icon 21 by 16.
    const int gap = std::max(4, pixelSize / 3);
    const qreal dpr = button->devicePixelRatioF();
    QPixmap padded(QSizeF((pixelSize + gap) * dpr, pixelSize * dpr).toSize());
    padded.setDevicePixelRatio(dpr);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        Symbols::paint(painter, symbol, QRectF(0, 0, pixelSize, pixelSize), color);
    }
    button->setIcon(QIcon(padded));
    button->setIconSize(QSize(pixelSize + gap, pixelSize));
}

QVBoxLayout* makeCentredColumn(QWidget* page, int spacing)
{
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->setContentsMargins(24, 24, 24, 24);
    // This is the stretch above the content; the caller adds its widgets and then a second stretch
    // below to centre them.
    column->addStretch();
    return column;
}

ConfirmationDialog makeConfirmationDialog(QWidget* parent, const QPixmap& icon,
                                          const QString& destructiveText)
{
    auto* dialog = new QMessageBox(parent);
    // The dialog deletes itself on closing, and its buttons with it, so the returned pointers must
    // not be used after that. It is returned without being shown.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Kelvora"));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setIconPixmap(icon);
    dialog->setStyleSheet(QStringLiteral("QMessageBox { background: #F4F4F4; }"
                                         "QLabel#qt_msgbox_label { font-weight: 600; min-width: 280px; }"
                                         "QLabel#qt_msgbox_informativelabel { color: rgba(0,0,0,0.6); }"));
    QPushButton* destructive = dialog->addButton(destructiveText, QMessageBox::DestructiveRole);
    styleBorderedButton(destructive, ControlSize::Regular, red());
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    styleBorderedButton(cancel);
    // Unless the focus is moved, Return and Escape both lead to Cancel, so the destructive choice
    // has to be made on purpose.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(QMessageBox::Cancel);
    return {dialog, destructive};
}

void applyApplicationLook()
{
    // A null result leaves the current style; setStyle takes ownership of a new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette palette;
    const QColor text(0, 0, 0, 217); // the platform's label colour: black at 85 %
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xFB, 0xFB, 0xFB));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, blue());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xF6, 0xF6, 0xF6));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(text, 0.26));
    // Has to follow the calls above: setColor without a group writes the disabled group as well
    // and would overwrite these.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(text, 0.26));
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(text, 0.26));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(text, 0.26));
    QApplication::setPalette(palette);
    QApplication::setFont(font(TextStyle::Body));
    FocusRing::install();
    // Slim overlay-like scroll bars, as the platform draws them.
    qApp->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"
        "QScrollBar::handle { background: rgba(0,0,0,0.28); border-radius: 4px; }"
        "QScrollBar::handle:vertical { min-height: 32px; }"
        "QScrollBar::handle:horizontal { min-width: 32px; }"
        "QScrollBar::handle:hover { background: rgba(0,0,0,0.45); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

QScrollArea* makeScrollArea()
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The content is resized with the viewport; with the horizontal bar off, content whose minimum
    // width is larger is cut off at the side.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void setScrollContent(QScrollArea* area, QWidget* content)
{
    area->setWidget(content);
    // Must come after setWidget, which turns automatic background filling on; the window's
    // gradient would otherwise be covered.
    content->setAutoFillBackground(false);
}

} // namespace kelvora::Theme
