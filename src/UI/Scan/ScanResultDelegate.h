#pragma once

// Draws the results list in the platform's inset style: category headings, and each finding as a row on
// its section's rounded card: checkbox, the file's icon, the name (with an orange shield when the finding
// was not pre-selected), the path shortened in the middle, and the size at the trailing edge. A click on
// the checkbox, or Space on the current row, ticks or unticks the finding; the current row of a focused
// list wears a focus ring; hovering the shield shows why it was not pre-selected.

#include <QCache>
#include <QIcon>
#include <QStyledItemDelegate>

class QFileIconProvider;

namespace kelvora {

class ScanResultDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static inline const QString shieldHelp =
        QStringLiteral("Not selected by default — may be in use or needed by the system.");

    explicit ScanResultDelegate(QObject* parent = nullptr);
    ~ScanResultDelegate() override;

    // Where the parts of a finding's row lie within its rectangle.
    struct RowGeometry {
        QRectF card;
        QRectF checkbox;
        QRectF icon;
        QRectF name;
        QRectF shield; // empty when the row has no shield
        QRectF path;
        QRectF size;
    };
    RowGeometry rowGeometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    static void toggle(QAbstractItemModel* model, const QModelIndex& index);
    QIcon iconFor(const QString& path) const;
    void paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QFileIconProvider* m_icons;
    mutable QCache<QString, QIcon> m_iconCache;
};

} // namespace kelvora
