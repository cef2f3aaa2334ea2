/*
 * Places items in rows of equally wide columns whose number follows from the available width. One
 * routine both measures and places: heightForWidth() runs it without touching the items,
 * setGeometry() with the real rectangle, so the height reported for a width matches the rows
 * placed in it. The items belong to the layout until takeAt() hands one out.
 */
#include "UI/Theme/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kelvora {

AdaptiveGridLayout::AdaptiveGridLayout(qreal minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    qDeleteAll(m_items);
}

int AdaptiveGridLayout::columnCount(qreal width, qreal minimumColumnWidth, qreal spacing)
{
    // n columns need n widths but only n - 1 gaps, so one extra gap is added to the width: 500
    // wide with minimum 150 and spacing 12 gives 512 / 162, hence 3 columns. A width too small for
    // one column still gives 1, which keeps arrange() from dividing by zero.
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minimumColumnWidth + spacing))));
}

int AdaptiveGridLayout::columnCount(qreal width) const
{
    return columnCount(width, m_minimumColumnWidth, m_spacing);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    // Gives null for an index out of range, which is how Qt's loops over a layout find its end.
    return m_items.value(index);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int AdaptiveGridLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QSize AdaptiveGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(static_cast<int>(m_minimumColumnWidth) + m.left() + m.right(), 0);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const int width = static_cast<int>(m_minimumColumnWidth * 3 + m_spacing * 2);
    return QSize(width, heightForWidth(width));
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const qreal width = area.width();
    const int columns = columnCount(width);
    const qreal columnWidth = std::max(0.0, (width - m_spacing * (columns - 1)) / columns);
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items) {
        // An empty item, such as that of a hidden widget, gets no cell, so the items after it
        // close the gap.
        if (!item->isEmpty())
            visible.append(item);
    }
    auto heightOf = [columnWidth](QLayoutItem* item) {
        const int w = static_cast<int>(std::floor(columnWidth));
        return item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
    };
    int y = area.top();
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min(visible.size(), start + columns);
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, heightOf(visible[i]));
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const qreal left = area.left() + (i - start) * (columnWidth + m_spacing);
                // Both edges are rounded rather than the width, so rounding errors do not add up:
                // three columns of 158.67 with spacing 12 become 159, 158 and 159 wide, and the
                // last ends exactly at 500.
                const int x = static_cast<int>(std::round(left));
                const int right = static_cast<int>(std::round(left + columnWidth));
                const int h = heightOf(visible[i]);
                visible[i]->setGeometry(QRect(x, y + (rowHeight - h) / 2, right - x, h));
            }
        }
        y += rowHeight + (end < visible.size() ? m_spacing : 0);
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace kelvora
