#pragma once

// The shared look of every screen: named colours, foreground levels, the window background, the card
// material, the two gradients, text styles, drop shadows and the two button styles. Screens take every
// colour, gradient and font from here so that they all agree. GUI thread only.

#include "Core/Modules.h"
#include "UI/Theme/Shadows.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QLabel;
class QMessageBox;
class QPainter;
class QPalette;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kelvora::Theme {

// The platform's standard named colours (light appearance).
QColor color(NamedColor named);
QColor red();
QColor orange();
QColor green();
QColor teal();
QColor cyan();
QColor blue();
QColor purple();
// The sidebar's background and the hairline between it and the detail.
QColor sidebarBackground();
QColor sidebarSeparator();
// Text and symbols drawn on a prominent (tinted) fill.
QColor onProminentFill();

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// The keyboard focus indicator: rings around focused controls and the current row of a focused list.
QColor focusRing();

// Foreground levels of label text: the palette's text colour (primary) and that colour at the platform's
// fixed opacities of 50 %, 26 % and 10 %.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
QColor quaternary(const QPalette& palette);

// The gradients below use object-bounding coordinates: one gradient fills any shape it is given, running
// from the shape's top-left corner to its bottom-right corner.

// Blue 0.07, clear, purple 0.06; built afresh at each use.
QLinearGradient windowBackground();
// Fills `rect` with the window colour and the background gradient over it, edge to edge.
void paintWindowBackground(QPainter& painter, const QRectF& rect, const QPalette& palette);
// The regular material: the window colour at about 70 % opacity, so the background shows through.
QBrush cardBackground(const QPalette& palette);
// Cyan then blue; built once and shared.
const QLinearGradient& heroGradient();
// `color`, then `color` at opacity 0.55 (opacities multiply).
QLinearGradient accentGradient(const QColor& color);

// A rounded rectangle with corners close to the platform's continuous curve.
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// Text styles in the platform's sizes (logical pixels: body 13, title 22, caption 10, ...), all scaled by
// `textScale()` so that they keep their proportions on a desktop whose base font is another size.
enum class TextStyle { Title, Title2, Title3, Headline, Body, Callout, Subheadline, Caption };
QFont font(TextStyle style);
// The desktop's base font size over the platform's body size (13); 1 where they agree, as on macOS.
qreal textScale();
// The system font at a size, with a weight; `rounded` asks for the rounded design where the system has it.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal, bool rounded = false);
// The family every screen uses, or empty for the toolkit's default.
QString fontFamily();

// Text with digits of equal width, as the platform's monospaced digits: each digit takes a cell as wide as
// the font's widest digit, so that figures in a column line up whatever the font's own digits are.
qreal monospacedDigitsWidth(const QFontMetricsF& metrics, QStringView text);
// Draws `text` so, on one line in `rect` at the horizontal `alignment`, vertically centred.
void drawMonospacedDigits(QPainter& painter, const QRectF& rect, Qt::Alignment alignment,
                          const QString& text);

// The card style of any content: material behind, a 1-point border of primary at 0.07 inside the shape.
// The shadow (black 0.14, radius 10, y 5) is `cardShadow()`, painted by the caller's effect.
void paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette);
Shadow cardShadow();

// The contrast ratio of two opaque colours (1 to 21), as accessibility guidelines measure it.
qreal contrastRatio(const QColor& a, const QColor& b);
// The fill of a prominent button tinted `tint`: the tint itself, or the tint darkened just enough that its
// white label reaches a contrast of 3:1.
QColor prominentFill(const QColor& tint);

// Push button styles. Prominent: filled with `prominentFill(tint)`, white label. Bordered: a light filled
// capsule.
enum class ControlSize { Regular, Large };
void styleProminentButton(QPushButton* button, const QColor& tint, ControlSize size = ControlSize::Large,
                          const QFont& labelFont = font(TextStyle::Body), int horizontalPadding = 14,
                          int verticalPadding = 5);
// `labelColor` defaults to the primary text colour; a destructive choice passes red.
void styleBorderedButton(QPushButton* button, ControlSize size = ControlSize::Regular,
                         const QColor& labelColor = QColor(0, 0, 0, 217));
// Puts a symbol before the button's label, `pixelSize` high, with the platform's gap to the text.
void setButtonSymbol(QPushButton* button, QStringView symbol, const QColor& color, int pixelSize);

// A label in a text style and colour (a foreground level or a named colour).
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

// The layout of a page whose elements stand in one column in its middle, `spacing` apart: add them
// centred, then a closing stretch.
QVBoxLayout* makeCentredColumn(QWidget* page, int spacing);

// A confirmation dialog, window-modal once opened and deleted when closed: `icon` beside its texts, the
// destructive choice in red, and Cancel, which is the default and what Escape presses. The caller fills
// the texts, connects to the buttons and opens it.
struct ConfirmationDialog {
    QMessageBox* dialog = nullptr;
    QPushButton* destructive = nullptr;
};
ConfirmationDialog makeConfirmationDialog(QWidget* parent, const QPixmap& icon,
                                          const QString& destructiveText = QString());

// The light palette and font every window uses.
void applyApplicationLook();

// A frameless vertical scroll area that lets the window background show through, for a screen's content.
QScrollArea* makeScrollArea();
// Puts a screen's content into its scroll area with the window background showing through it: setWidget()
// turns the content's own fill on, which would cover that background in flat grey.
void setScrollContent(QScrollArea* area, QWidget* content);

} // namespace kelvora::Theme
