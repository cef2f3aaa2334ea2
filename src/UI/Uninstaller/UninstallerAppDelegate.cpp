/*
 * Paints each application row straight from the model's roles, without a widget per row. Painting
 * goes from back to front: highlight, focus ring, icon, then the texts. The size is measured
 * before the name and count, because they share the width it leaves.
 */
#include "UI/Uninstaller/UninstallerAppDelegate.h"

#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/AppIcons.h"
#include "UI/Uninstaller/UninstallerAppListModel.h"

#include <QAbstractItemView>
#include <QPainter>

namespace kelvora {

namespace {

constexpr int inset = 6;   // between the list's edge and the row's highlight
constexpr int padding = 8; // inside the highlight
constexpr int spacing = 8; // the platform's default spacing between a row's elements
constexpr qreal focusRingWidth = 3;

} // namespace

UninstallerAppDelegate::UninstallerAppDelegate(AppIcons& icons, QObject* parent)
    : QStyledItemDelegate(parent), m_icons(icons)
{
}

QSize UninstallerAppDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width is left to the view; only the fixed height matters here.
    return QSize(0, rowHeight);
}

void UninstallerAppDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The view's painter is shared between rows, so the hint, pens and fonts set below must be
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // One pixel off the top and bottom makes the highlight of a 44-pixel row 42 high and keeps
    // neighbouring highlights apart.
    const QRectF row = QRectF(option.rect).adjusted(inset, 1, -inset, -1);
    if (selected)
        painter->fillPath(Theme::roundedRect(row, 6), Theme::blue());
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(Theme::roundedRect(row, 6), Theme::withOpacity(Theme::primary(palette), 0.05));
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The current row is tracked apart from the selection, so an unselected row can carry the ring
    // too.
    if (view && view->hasFocus() && view->currentIndex() == index) {
        // A pen straddles its path. Moving the path in by half the width, 1.5, puts the ring's
        // outer edge on the highlight's edge, and the radius shrinks from 6 to 4.5 to keep the
        // corners parallel.
        const qreal half = focusRingWidth / 2;
        // Over the selection's own blue the ring stands out in white.
        painter->setPen(
            QPen(selected ? Theme::withOpacity(Qt::white, 0.6) : Theme::focusRing(), focusRingWidth));
        painter->drawPath(Theme::roundedRect(row.adjusted(half, half, -half, -half), 6 - half));
    }

    const QRectF content = row.adjusted(padding, 0, -padding, 0);
    const QRectF iconRect(content.left(), content.center().y() - iconSize / 2.0, iconSize, iconSize);
    // The pixel ratio goes into the icon request so that the icon is sharp on high-density
    // screens.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(
        iconRect.topLeft(),
        m_icons.pixmap(index.data(UninstallerAppListModel::PathRole).toString(), iconSize, dpr));

    const QColor primary = selected ? QColor(Qt::white) : Theme::primary(palette);
    const QColor secondary = selected ? Theme::withOpacity(Qt::white, 0.85) : Theme::secondary(palette);
    const QColor tertiary = selected ? Theme::withOpacity(Qt::white, 0.7) : Theme::tertiary(palette);

    const QFont caption = Theme::font(Theme::TextStyle::Caption);
    const QString size = index.data(UninstallerAppListModel::SizeTextRole).toString();
    const QFontMetricsF captionMetrics(caption);
    // Measured with the digit cells that the drawing uses, so the text fits its rectangle exactly.
    const qreal sizeWidth = Theme::monospacedDigitsWidth(captionMetrics, size);
    const QRectF sizeRect(content.right() - sizeWidth, content.top(), sizeWidth, content.height());
    painter->setFont(caption);
    painter->setPen(secondary);
    Theme::drawMonospacedDigits(*painter, sizeRect, Qt::AlignRight, size);

    const qreal textLeft = iconRect.right() + spacing;
    // In a row 240 wide the content runs from 14 to 226, the icon ends at 42 and the texts start
    // at 50. A size 40 wide starts at 186, which leaves 128. A very narrow row would give a
    // negative width, hence the floor of 0.
    const qreal textWidth = std::max<qreal>(0, sizeRect.left() - spacing - textLeft);
    const QFont body = Theme::font(Theme::TextStyle::Body);
    const QFontMetricsF bodyMetrics(body);
    const QString count = index.data(UninstallerAppListModel::CountTextRole).toString();
    const qreal gap = 2;
    // Without a count the block is the name alone, which then sits centred in the row.
    const qreal blockHeight = bodyMetrics.height() + (count.isEmpty() ? 0 : gap + captionMetrics.height());
    qreal y = content.center().y() - blockHeight / 2;
    painter->setFont(body);
    painter->setPen(primary);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRectF(textLeft, y, textWidth, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      bodyMetrics.elidedText(name, Qt::ElideRight, textWidth));
    if (!count.isEmpty()) {
        y += bodyMetrics.height() + gap;
        painter->setFont(caption);
        painter->setPen(tertiary);
        painter->drawText(QRectF(textLeft, y, textWidth, captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(count, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

} // namespace kelvora
