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
        painter->setPen(Theme::withOpacity(Theme::primary(option.palette), 0.45));
        painter->drawText(r.adjusted(18, 0, -10, -5), Qt::AlignLeft | Qt::AlignBottom, text);
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRectF pill = QRectF(r).adjusted(10, 1, -10, -1);
    if (selected)
        painter->fillPath(Theme::roundedRect(pill, 6), QColor(0, 0, 0, 26));
    else if (hovered)
        painter->fillPath(Theme::roundedRect(pill, 6), QColor(0, 0, 0, 10));

    const auto module = static_cast<CleanerModule>(index.data(ModuleRole).toInt());
    const QRectF icon(pill.left() + 10, pill.center().y() - 8, 16, 16);
    Symbols::paint(*painter, systemImage(module), icon, Theme::color(accent(module)));
    painter->setFont(Theme::font(Theme::TextStyle::Body));
    painter->setPen(Theme::primary(option.palette));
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
