/*
 * Paints each sidebar row from its item data and style state, and gives rows their heights. The
 * section role splits both methods: headings are plain text, while other rows get a background
 * pill, a symbol and a label. Selection, hover and focus are read from the style option on every
 * call, so the delegate keeps no state of its own.
 */
#include "UI/Shell/SidebarDelegate.h"

#include "Core/Modules.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QPainter>

namespace kelvora {

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.data(IsSectionRole).toBool()) {
        QFont heading = Theme::font(Theme::TextStyle::Subheadline);
        heading.setWeight(QFont::DemiBold);
        painter->setFont(heading);
        painter->setPen(Theme::secondary(option.palette));
        painter->drawText(r.adjusted(18, 0, -10, -5), Qt::AlignLeft | Qt::AlignBottom, text);
        // This early exit needs its own restore to balance the save above; otherwise the heading's
        // font and pen would carry over to the next row.
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // With the keyboard in the sidebar, the selection takes the accent colour and the current row, when
    // it is not the selected one, its focus ring.
    const bool listFocused = option.widget && option.widget->hasFocus();
    const bool current = option.state & QStyle::State_HasFocus;
    const bool accentSelection = selected && listFocused;
    const QRectF pill = QRectF(r).adjusted(10, 1, -10, -1);
    // The first match wins, so a selected row under the pointer shows its selection and no hover
    // tint.
    if (accentSelection)
        painter->fillPath(Theme::roundedRect(pill, 6), Theme::blue());
    else if (selected)
        painter->fillPath(Theme::roundedRect(pill, 6), QColor(0, 0, 0, 26));
    else if (hovered)
        painter->fillPath(Theme::roundedRect(pill, 6), QColor(0, 0, 0, 10));
    if (current && !selected) {
        painter->setPen(QPen(Theme::focusRing(), 2.5));
        painter->drawPath(Theme::roundedRect(pill.adjusted(1.25, 1.25, -1.25, -1.25), 5));
    }

    // Rows that are not headings must carry the module's integer value in this role; an empty
    // value would read as 0.
    const auto module = static_cast<CleanerModule>(index.data(ModuleRole).toInt());
    const QRectF icon(pill.left() + 10, pill.center().y() - 8, 16, 16);
    Symbols::paint(*painter, systemImage(module), icon,
                   accentSelection ? QColor(Qt::white) : Theme::color(accent(module)));
    painter->setFont(Theme::font(Theme::TextStyle::Body));
    painter->setPen(accentSelection ? QColor(Qt::white) : Theme::primary(option.palette));
    // The label starts 9 after the symbol and ends 3 before the pill's right edge.
    painter->drawText(QRectF(icon.right() + 9, pill.top(), pill.right() - icon.right() - 12, pill.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.data(IsSectionRole).toBool())
        return QSize(200, index.row() == 0 ? 30 : 36);
    return QSize(200, 30);
}

} // namespace kelvora
