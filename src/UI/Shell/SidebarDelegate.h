#pragma once

// Draws the main window's sidebar: small section headings, and module rows with their symbol in the
// module's accent colour and a rounded selection behind the selected row.

#include <QStyledItemDelegate>

namespace kelvora {

class SidebarDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Item data roles of the sidebar model.
    enum Role { ModuleRole = Qt::UserRole + 1, IsSectionRole };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kelvora
