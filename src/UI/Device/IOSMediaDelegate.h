#pragma once

// Draws the media browser's rows: a folder as the folder symbol, its name and its file count, with a
// divider above every folder but the first; a file as its tick box, the video or photo symbol and its name.
// The row under the keyboard focus gets a visible ring. GUI thread only.

#include <QStyledItemDelegate>

namespace kelvora {

class IOSMediaDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int folderRowHeight = 34; // the label padded 8 above and below
    static constexpr int fileRowHeight = 26;   // the tick box padded 2 above and below
    static constexpr int checkboxEdge = 14;

    // Where a file row's tick box lies.
    static QRect checkboxRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace kelvora
