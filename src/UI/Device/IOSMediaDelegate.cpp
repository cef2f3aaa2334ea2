/*
 * Draws the rows of the media tree and turns clicks and keys into ticks. File rows get a tick box
 * drawn here and leave the rest to the base delegate, while folder rows are painted here entirely.
 * Painting and hit testing both take the box from checkboxRect, so the two stay aligned. No tick
 * is stored here: editorEvent writes the new state to the model and paint reads it from there.
 */
#include "UI/Device/IOSMediaDelegate.h"

#include "Core/Modules.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kelvora {

namespace {

bool isFolder(const QModelIndex& index)
{
    return index.data(IOSMediaTreeModel::IsFolderRole).toBool();
}

void paintFocusRing(QPainter* painter, const QStyleOptionViewItem& option)
{
    // paint passes its untouched option; initStyleOption clears the focus flag only in the copy
    // the base class paints from.
    if (!(option.state & QStyle::State_HasFocus))
        return;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The view must hold the keyboard focus as well. Without a view in option.widget the state
    // flag alone decides.
    if (view && !view->hasFocus())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ring = Theme::color(accent(CleanerModule::iosDevice));
    painter->fillPath(Theme::roundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 5),
                      Theme::withOpacity(ring, 0.1));
    ring.setAlphaF(0.7);
    painter->setPen(QPen(ring, 2));
    // The pen of width 2 reaches 1 to each side of its path, so the inset of 1 keeps the ring
    // inside the row.
    painter->drawPath(Theme::roundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 5));
    painter->restore();
}

// The platform's tick box: a white rounded square with a grey border, filled with the accent and a white
// check mark when ticked.
void paintCheckbox(QPainter* painter, const QRect& box, bool checked)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The border of width 1 is centred on its path, so the half-unit inset keeps it within the box
    // and on whole pixels.
    const QRectF square = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Theme::roundedRect(square, 3.5);
    if (checked) {
        painter->fillPath(shape, Theme::color(accent(CleanerModule::iosDevice)));
        QPen mark(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        const QPointF o = square.topLeft();
        const qreal e = square.width();
        // The points are fractions of the edge, so the mark scales with the box: for an edge of 10
        // it runs from (2.4, 5.2) down to (4.3, 7) and up to (7.6, 3).
        painter->drawPolyline(QPolygonF({o + QPointF(e * 0.24, e * 0.52), o + QPointF(e * 0.43, e * 0.70),
                                         o + QPointF(e * 0.76, e * 0.30)}));
    } else {
        painter->fillPath(shape, Qt::white);
        painter->setPen(QPen(QColor(0, 0, 0, 90), 1));
        painter->drawPath(shape);
    }
    painter->restore();
}

} // namespace

QRect IOSMediaDelegate::checkboxRect(const QRect& row)
{
    // Centred vertically: an edge of 14 in a row 24 high starts 5 below the row's top.
    return QRect(row.left() + 4, row.top() + (row.height() - checkboxEdge) / 2, checkboxEdge, checkboxEdge);
}

bool IOSMediaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        toggle = mouse->button() == Qt::LeftButton &&
                 checkboxRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // Swallowed on the tick box, so that a double click does not also toggle the folder.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The same area as for the release, the box grown by 3 on each side; if they differed, a
        // press could reach the view and its release still tick.
        return checkboxRect(option.rect).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    // Anything but Checked, a partial or missing state included, becomes Checked. If the model
    // refuses the change, the event counts as unhandled.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void IOSMediaDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // Must come first: it fills the option from the model and could otherwise undo the settings
    // below.
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = Theme::font(Theme::TextStyle::Callout);
    option->fontMetrics = QFontMetrics(option->font);
    option->decorationSize = QSize(14, 14);
    // Rows are ticked, not selected; the tick box and the focus ring are ours.
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
}

void IOSMediaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (!isFolder(index)) {
        paintCheckbox(painter, checkboxRect(option.rect),
                      index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
        QStyleOptionViewItem rest = option;
        // right() is the last column inside the box, so 7 leaves a gap of 6: a box covering 4 to
        // 17 puts the content at 24.
        rest.rect.setLeft(checkboxRect(option.rect).right() + 7);
        QStyledItemDelegate::paint(painter, rest, index);
        paintFocusRing(painter, option);
        return;
    }
    painter->save();
    if (index.row() > 0) {
        // The divider runs the full width of the browser, under the branch arrow too.
        painter->fillRect(
            QRect(0, option.rect.top(), option.widget ? option.widget->width() : option.rect.right(), 1),
            QColor(0, 0, 0, 26));
    }
    const QRect content = option.rect.adjusted(4, 8, -16, -8);
    const QFont callout = Theme::font(Theme::TextStyle::Callout);
    // pixelSize() is -1 for a font sized in points; 12 is used then.
    const qreal symbolEdge = Symbols::glyphExtent(callout.pixelSize() > 0 ? callout.pixelSize() : 12);
    // QRect's centre is a whole number: for 21 rows from 0 it is 10, while the middle lies at
    // 10.5, hence the added half.
    const QRectF symbol(content.left(), content.center().y() - symbolEdge / 2 + 0.5, symbolEdge, symbolEdge);
    Symbols::paint(*painter, u"folder.fill", symbol, Theme::color(accent(CleanerModule::iosDevice)));

    const QFont caption = Theme::font(Theme::TextStyle::Caption);
    const QString count = index.data(IOSMediaTreeModel::CountTextRole).toString();
    const int countWidth = QFontMetrics(caption).horizontalAdvance(count);
    painter->setFont(caption);
    painter->setPen(Theme::secondary(option.palette));
    painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, count);

    QFont name = callout;
    name.setWeight(QFont::Medium);
    painter->setFont(name);
    painter->setPen(Theme::primary(option.palette));
    // The name gets what symbol and count leave, less a gap of 8 on either side. With a content
    // width of 200, a symbol of 16 and a count of 30 it spans 24 to 162, and the count starts at
    // 170.
    const QRect nameRect(int(symbol.right()) + 8, content.top(),
                         content.width() - int(symbolEdge) - 16 - countWidth, content.height());
    painter->drawText(
        nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(name).elidedText(index.data().toString(), Qt::ElideMiddle, nameRect.width()));
    painter->restore();
    paintFocusRing(painter, option);
}

QSize IOSMediaDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height ignores font and text, so a folder's text must fit folderRowHeight less the 8
    // that paint trims above and below.
    return QSize(option.rect.width(), isFolder(index) ? folderRowHeight : fileRowHeight);
}

} // namespace kelvora
