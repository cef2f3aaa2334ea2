/*
 * Paints a row from right to left: the trash button, where there is one, sets where the badge
 * ends, and the badge sets how much width is left for the two lines of text. The row height and
 * the trash rectangle are static functions because the list uses them too, for its own height and
 * for finding the button under the pointer. A change to the geometry here therefore moves what is
 * drawn and what can be clicked together.
 */
#include "UI/Maintenance/LaunchAgentDelegate.h"

#include "UI/Maintenance/LaunchAgentsModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kelvora {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr int lineSpacing = 2;
constexpr int itemSpacing = 8;
constexpr int trashEdge = 22;
constexpr qreal trashSymbolSize = 15;
constexpr qreal badgeHorizontalPadding = 8;
constexpr qreal badgeVerticalPadding = 3;
constexpr qreal focusRingWidth = 3;

QFont labelFont()
{
    return Theme::font(Theme::TextStyle::Callout);
}

QFont captionFont()
{
    return Theme::font(Theme::TextStyle::Caption);
}

} // namespace

LaunchAgentDelegate::LaunchAgentDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int LaunchAgentDelegate::rowHeight()
{
    static const int height = 2 * verticalPadding + QFontMetrics(labelFont()).height() + lineSpacing +
                              QFontMetrics(captionFont()).height() + 1;
    return height;
}

QRect LaunchAgentDelegate::trashRect(const QRect& row)
{
    // The divider's pixel is taken off before centring, and QRect::right() is the last pixel
    // inside, hence the + 1 below. A row at 0, 0 that is 400 wide and 52 high puts the button at x
    // = 400 - 16 - 22 = 362 and y = (51 - 22) / 2 = 14.
    const QRect content = row.adjusted(0, 0, 0, -1);
    return QRect(content.right() + 1 - horizontalPadding - trashEdge,
                 content.top() + (content.height() - trashEdge) / 2, trashEdge, trashEdge);
}

QSize LaunchAgentDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight());
}

void LaunchAgentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The view hands the same painter to row after row, so the pen, brush, font and hint set here
    // are undone by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    const QRect row = option.rect;
    // The extra 1 at the bottom keeps the text clear of the divider.
    const QRectF content =
        QRectF(row.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding - 1));
    const bool removable = index.data(LaunchAgentsModel::RemovableRole).toBool();

    // The right edge open to the badge; without a trash button the badge moves out to the row's
    // padding.
    qreal trailing = content.right();
    if (removable) {
        const QRect trash = trashRect(row);
        Symbols::paint(
            *painter, u"trash",
            QRectF(trash).adjusted((trashEdge - trashSymbolSize) / 2, (trashEdge - trashSymbolSize) / 2,
                                   -(trashEdge - trashSymbolSize) / 2, -(trashEdge - trashSymbolSize) / 2),
            Theme::red());
        trailing = trash.left() - itemSpacing;
    }

    const QFont caption = captionFont();
    const QFontMetricsF captionMetrics(caption);
    const QString domain = index.data(LaunchAgentsModel::DomainRole).toString();
    // Sized to its text, so a longer domain takes width from the label and the program line.
    const QSizeF badgeSize(captionMetrics.horizontalAdvance(domain) + 2 * badgeHorizontalPadding,
                           captionMetrics.height() + 2 * badgeVerticalPadding);
    const QRectF badge(trailing - badgeSize.width(), content.center().y() - badgeSize.height() / 2,
                       badgeSize.width(), badgeSize.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::quaternary(palette));
    painter->drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter->setFont(caption);
    painter->setPen(Theme::primary(palette));
    painter->drawText(badge, Qt::AlignCenter, domain);

    const qreal textRight = badge.left() - itemSpacing;
    const QFont label = labelFont();
    const QFontMetricsF labelMetrics(label);
    const QRectF labelRect(content.left(), content.top(), textRight - content.left(), labelMetrics.height());
    painter->setFont(label);
    painter->setPen(Theme::primary(palette));
    painter->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                      labelMetrics.elidedText(index.data(LaunchAgentsModel::LabelRole).toString(),
                                              Qt::ElideRight, labelRect.width()));
    const QRectF programRect(content.left(), labelRect.bottom() + lineSpacing, labelRect.width(),
                             captionMetrics.height());
    painter->setFont(caption);
    painter->setPen(Theme::tertiary(palette));
    painter->drawText(programRect, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(LaunchAgentsModel::ProgramLineRole).toString(),
                                                Qt::ElideMiddle, programRect.width()));

    // The last row draws no line, though its height still includes the space for one.
    // QRect::bottom() is the last pixel row inside, so + 0.5 puts the 1 wide pen on that pixel's
    // centre.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(Theme::withOpacity(Theme::primary(palette), 0.1), 1));
        painter->drawLine(QPointF(row.left(), row.bottom() + 0.5),
                          QPointF(row.right() + 1, row.bottom() + 0.5));
    }

    // The keyboard's place: the trash button of a user agent's row, else the row itself.
    if (option.state & QStyle::State_HasFocus) {
        // A stroke lies half on each side of its path, so the path is moved in by 3 / 2 = 1.5 to
        // keep the ring inside its rectangle.
        const qreal half = focusRingWidth / 2;
        painter->setPen(QPen(Theme::withOpacity(Theme::blue(), 0.5), focusRingWidth));
        painter->setBrush(Qt::NoBrush);
        if (removable)
            painter->drawRoundedRect(QRectF(trashRect(row)).adjusted(half, half, -half, -half), 5, 5);
        else
            painter->drawRoundedRect(QRectF(row).adjusted(half + 2, half + 2, -half - 2, -half - 3), 6, 6);
    }
    painter->restore();
}

} // namespace kelvora
