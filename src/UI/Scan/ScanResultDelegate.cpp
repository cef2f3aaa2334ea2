/*
 * Measures, draws and handles input for the rows of the results list. layoutRow is the common
 * source of positions: paint draws from it, while editorEvent and helpEvent reach it through
 * rowGeometry, so what is seen and what answers the mouse stay in step. Ticks are not stored here;
 * toggle reads the check state from the model and writes the opposite back. Section headings leave
 * each of these paths early, as they have neither checkbox nor shield.
 */
#include "UI/Scan/ScanResultDelegate.h"

#include "Core/Scanning/ScanModel.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace kelvora {

namespace {

constexpr int sideMargin = 16;  // between the list's edge and a section's card
constexpr int innerMargin = 12; // between the card's edge and the row's content
constexpr int rowHeight = 46;
constexpr int sectionHeight = 34;
constexpr int spacing = 8; // the platform's default spacing between a row's elements
constexpr qreal cardRadius = 8;
constexpr qreal focusRingWidth = 3;

// The three fonts below are used both to measure in layoutRow and to draw in paint. A different
// font in one of the two would make texts overrun their rectangles.
QFont nameFont()
{
    return Theme::font(Theme::TextStyle::Body);
}
QFont pathFont()
{
    return Theme::font(Theme::TextStyle::Caption);
}
QFont sizeFont()
{
    return Theme::font(Theme::TextStyle::Body);
}

// The box must be square, because the tick's heights are also fractions of its width. In a box of
// 14 the tick runs from about (3.4, 7.3) down to (6.0, 9.9) and up to (10.8, 4.2).
void paintCheckbox(QPainter& painter, const QRectF& box, bool checked, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Theme::roundedRect(box, 3.5);
    if (checked) {
        painter.fillPath(shape, Theme::blue());
        QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const qreal w = box.width();
        QPainterPath tick;
        tick.moveTo(box.left() + w * 0.24, box.top() + w * 0.52);
        tick.lineTo(box.left() + w * 0.43, box.top() + w * 0.71);
        tick.lineTo(box.left() + w * 0.77, box.top() + w * 0.30);
        painter.drawPath(tick);
    } else {
        painter.fillPath(shape, palette.color(QPalette::Base));
        painter.setPen(QPen(Theme::withOpacity(Theme::primary(palette), 0.3), 1));
        // Moved in by half the pen's width, so the one-pixel outline stays inside the box.
        painter.drawPath(Theme::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3));
    }
    painter.restore();
}

} // namespace

// Entries go in at QCache's default cost of 1, so the cache holds at most 1024 icons and then
// drops the least recently used.
ScanResultDelegate::ScanResultDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_icons(new QFileIconProvider), m_iconCache(1024)
{
}

ScanResultDelegate::~ScanResultDelegate()
{
    // A QFileIconProvider is no QObject and can have no parent to free it, so the delegate does.
    delete m_icons;
}

// Returns a copy, since a later insert may evict and delete the cached icon. The path alone is the
// key: a file whose icon changes keeps the old one here until its entry is dropped.
QIcon ScanResultDelegate::iconFor(const QString& path) const
{
    if (QIcon* cached = m_iconCache.object(path))
        return *cached;
    auto* icon = new QIcon(m_icons->icon(QFileInfo(path)));
    // The cache now owns the icon. Reading it afterwards is valid because its cost of 1 is below
    // the limit; an entry dearer than the limit would be deleted at once.
    m_iconCache.insert(path, icon);
    return *icon;
}

namespace {

// The texts of a finding's row as its geometry measured them, so that painting need not measure again.
struct RowTexts {
    QString name;
    QString size;
    bool nameFits = false; // drawn whole, without an ellipsis
};

// Works inwards from both edges and gives the name and path what is left. In a row 400 wide and 46
// high at the origin, the card spans 16 to 384, the checkbox 28 to 42, the icon 50 to 76, and text
// starts at 84. A size text 60 wide takes 312 to 372, so the text ends at 304 and has 220.
ScanResultDelegate::RowGeometry layoutRow(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          RowTexts& texts)
{
    using RowGeometry = ScanResultDelegate::RowGeometry;
    RowGeometry g;
    const QRectF r = option.rect;
    g.card = QRectF(r.left() + sideMargin, r.top(), r.width() - 2 * sideMargin, r.height());
    const qreal left = g.card.left() + innerMargin;
    const qreal midY = r.center().y();
    g.checkbox = QRectF(left, midY - 7, 14, 14);
    g.icon = QRectF(g.checkbox.right() + spacing, midY - 13, 26, 26);

    texts.size = formattedBytes(index.data(ScanResultsModel::SizeRole).toLongLong());
    const qreal sizeWidth = Theme::monospacedDigitsWidth(QFontMetricsF(sizeFont()), texts.size) + 1;
    g.size = QRectF(g.card.right() - innerMargin - sizeWidth, r.top(), sizeWidth, r.height());

    const qreal textLeft = g.icon.right() + spacing;
    const qreal textRight = g.size.left() - spacing;
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF pathMetrics(pathFont());
    const qreal lineGap = 2;
    const qreal textHeight = nameMetrics.height() + lineGap + pathMetrics.height();
    const qreal top = midY - textHeight / 2;
    const bool shield = !index.data(ScanResultsModel::SelectableByDefaultRole).toBool();
    // The shield is drawn in caption size.
    const qreal shieldExtent = Symbols::glyphExtent(pathFont().pixelSize());
    const qreal shieldWidth = shield ? shieldExtent + 4 : 0;
    texts.name = index.data().toString();
    const qreal nameAdvance = nameMetrics.horizontalAdvance(texts.name) + 1;
    // The shield's share is taken off first, so a long name is shortened rather than pushing the
    // shield into the size. The lower bound keeps a very narrow row from giving a negative width.
    const qreal nameRoom = std::max(0.0, textRight - textLeft - shieldWidth);
    texts.nameFits = nameAdvance <= nameRoom;
    const qreal nameWidth = std::min(nameAdvance, nameRoom);
    // Only as wide as the name needs, so the shield sits right after the text and not at the
    // column's end.
    g.name = QRectF(textLeft, top, nameWidth, nameMetrics.height());
    if (shield) {
        // Without a shield this rectangle stays empty, which is how paint and helpEvent know there
        // is none.
        g.shield =
            QRectF(g.name.right() + 4, g.name.center().y() - shieldExtent / 2, shieldExtent, shieldExtent);
    }
    g.path = QRectF(textLeft, g.name.bottom() + lineGap, std::max(0.0, textRight - textLeft),
                    pathMetrics.height());
    return g;
}

} // namespace

ScanResultDelegate::RowGeometry ScanResultDelegate::rowGeometry(const QStyleOptionViewItem& option,
                                                                const QModelIndex& index) const
{
    RowTexts texts;
    return layoutRow(option, index, texts);
}

QSize ScanResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view may ask before the option has a width; 400 then stands in. The height depends only
    // on the kind of row.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    return QSize(width, index.data(ScanResultsModel::IsSectionRole).toBool() ? sectionHeight : rowHeight);
}

void ScanResultDelegate::paintSection(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Set the font before eliding: the text is measured with the painter's current font. It sits
    // on the bottom of its area, which ends 6 above the row's end, near the card it heads.
    const QRectF r = option.rect;
    painter->setFont(Theme::font(Theme::TextStyle::Headline));
    painter->setPen(Theme::secondary(QApplication::palette()));
    const QRectF text(r.left() + sideMargin + 4, r.top(), r.width() - 2 * sideMargin - 8, r.height() - 6);
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignBottom,
        QFontMetricsF(painter->font()).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
}

void ScanResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Both ways out of this method must restore the painter, the early return for headings
    // included.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(ScanResultsModel::IsSectionRole).toBool()) {
        paintSection(painter, option, index);
        painter->restore();
        return;
    }
    RowTexts texts;
    const RowGeometry g = layoutRow(option, index, texts);
    const bool first = index.data(ScanResultsModel::FirstInSectionRole).toBool();
    const bool last = index.data(ScanResultsModel::LastInSectionRole).toBool();

    // The section's card: rounded at its first and last row only. The rows between, nearly all of a long
    // list, are a plain rectangle on whole pixels: filled as one, not through a path.
    // The application's palette: the list's own is made transparent so the window background shows.
    const QPalette palette = QApplication::palette();
    // Rounds all four corners, then squares the half that touches a neighbour by adding a plain
    // rectangle over it. For a first row 46 high with rows below, that covers the lower 23; a row
    // that is both first and last gets none. The winding rule keeps the overlap filled, where the
    // default odd-even rule would leave a hole.
    if (first || last) {
        QPainterPath card;
        card.setFillRule(Qt::WindingFill);
        card.addRoundedRect(g.card, cardRadius, cardRadius);
        if (!first)
            card.addRect(g.card.adjusted(0, 0, 0, -g.card.height() / 2));
        if (!last)
            card.addRect(g.card.adjusted(0, g.card.height() / 2, 0, 0));
        painter->fillPath(card.simplified(), palette.color(QPalette::Base));
    } else {
        painter->fillRect(g.card, palette.color(QPalette::Base));
    }
    if (!last) {
        // The hairline starts under the name, not at the card's edge: from 84 to 372 in a row 400
        // wide.
        painter->fillRect(
            QRectF(g.name.left(), g.card.bottom() - 0.5, g.card.right() - g.name.left() - innerMargin, 0.5),
            Theme::quaternary(palette));
    }

    paintCheckbox(*painter, g.checkbox, index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked,
                  palette);
    const QString url = index.data(ScanResultsModel::UrlRole).toString();
    iconFor(url).paint(painter, g.icon.toRect());

    painter->setFont(nameFont());
    painter->setPen(Theme::primary(palette));
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                      texts.nameFits
                          ? texts.name
                          : QFontMetricsF(nameFont()).elidedText(texts.name, Qt::ElideRight, g.name.width()));
    if (!g.shield.isEmpty())
        Symbols::paint(*painter, u"exclamationmark.shield", g.shield, Theme::orange());

    painter->setFont(pathFont());
    painter->setPen(Theme::tertiary(palette));
    painter->drawText(g.path, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(pathFont()).elidedText(url, Qt::ElideMiddle, g.path.width()));

    painter->setFont(sizeFont());
    painter->setPen(Theme::secondary(palette));
    Theme::drawMonospacedDigits(*painter, g.size, Qt::AlignRight, texts.size);

    // The keyboard's place in the list: a focus ring around the current row while the list has focus.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(Theme::focusRing(), focusRingWidth));
        painter->setBrush(Qt::NoBrush);
        // A pen draws half its width to each side of the path. Moving the path in by 1.5 and
        // reducing its radius from 8 to 6.5 puts the ring's outer edge on the card's edge, inside
        // the row.
        const qreal half = focusRingWidth / 2;
        painter->drawPath(Theme::roundedRect(g.card.adjusted(half, half, -half, -half), cardRadius - half));
    }
    painter->restore();
}

// Returning true marks the event as used; false leaves it to the view. A key counts only without
// modifiers, apart from the keypad flag.
bool ScanResultDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.data(ScanResultsModel::IsSectionRole).toBool())
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Space ticks or unticks the current row, as it does a focused checkbox.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        toggle(model, index);
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A generous hit area around the small box, as the platform's checkbox has.
    const QRectF hit = rowGeometry(option, index).checkbox.adjusted(-6, -10, 6, 10);
    // The widened area is 26 by 34: a checkbox at 28 to 42 across answers from 22 to 48.
    if (!hit.contains(mouse->position()))
        return false;
    // Presses and double clicks on the box are used up without effect, and the release does the
    // toggling. A double click has two releases, so it toggles twice and ends where it began.
    if (event->type() == QEvent::MouseButtonRelease)
        toggle(model, index);
    return true;
}

// Anything but Checked becomes Checked. The result of setData is not looked at, so a refusal by
// the model simply leaves the tick as it was.
void ScanResultDelegate::toggle(QAbstractItemModel* model, const QModelIndex& index)
{
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool ScanResultDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && !index.data(ScanResultsModel::IsSectionRole).toBool()) {
        const RowGeometry g = rowGeometry(option, index);
        // The emptiness test must come first: an absent shield is a null rectangle at the origin,
        // and widened by 3 it would claim a 6 by 6 patch in the viewport's corner.
        if (!g.shield.isEmpty() && g.shield.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), shieldHelp, view);
            return true;
        }
    }
    // Reached when the mouse is not on a shield, so a tip left from another row disappears.
    QToolTip::hideText();
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace kelvora
