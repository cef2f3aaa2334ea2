#pragma once

// A grid of adaptive columns: as many columns of at least `minimumColumnWidth` as the width holds, all of
// equal width, `spacing` apart in both directions. Items fill the rows in order, left to right, each
// stretched to its column's width and centred vertically in its row; a row is as tall as its tallest item.

#include <QLayout>
#include <QList>

namespace kelvora {

class AdaptiveGridLayout final : public QLayout {
    Q_OBJECT

public:
    explicit AdaptiveGridLayout(qreal minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // n = max(1, floor((width + spacing) / (minimumColumnWidth + spacing))).
    static int columnCount(qreal width, qreal minimumColumnWidth, qreal spacing);
    int columnCount(qreal width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect& rect, bool apply) const;

    qreal m_minimumColumnWidth;
    int m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace kelvora
