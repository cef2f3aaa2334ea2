#pragma once

// Draws one launch agent row: the label over its program line (cut in the middle when too long), the
// domain badge, the red trash button on a user agent's row, a divider below every row but the last, and
// the focus ring on the current row while the list has the keyboard focus. Every row is the same height.

#include <QRect>
#include <QStyledItemDelegate>

namespace kelvora {

class LaunchAgentDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LaunchAgentDelegate(QObject* parent = nullptr);

    // The height of every row, divider included.
    static int rowHeight();
    // Where a row's trash button lies (on a user agent's row only).
    static QRect trashRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kelvora
