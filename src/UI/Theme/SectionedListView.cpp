#include "UI/Theme/SectionedListView.h"

#include <QMouseEvent>

namespace kelvora {

SectionedListView::SectionedListView(int headingRole, QWidget* parent)
    : QListView(parent), m_headingRole(headingRole)
{
}

bool SectionedListView::isHeading(const QModelIndex& index) const
{
    return index.isValid() && index.data(m_headingRole).toBool();
}

QModelIndex SectionedListView::itemFrom(int row, int step) const
{
    if (!model())
        return {};
    for (; row >= 0 && row < model()->rowCount(rootIndex()); row += step) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        if (!isHeading(index) && !isRowHidden(row))
            return index;
    }
    return {};
}

QModelIndex SectionedListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    QModelIndex target;
    switch (cursorAction) {
    case MoveDown:
    case MoveNext:
        target = current.isValid() ? itemFrom(current.row() + 1, +1) : itemFrom(0, +1);
        break;
    case MoveUp:
    case MovePrevious:
        target = current.isValid() ? itemFrom(current.row() - 1, -1) : itemFrom(rows - 1, -1);
        break;
    case MoveHome:
        target = itemFrom(0, +1);
        break;
    case MoveEnd:
        target = itemFrom(rows - 1, -1);
        break;
    default: {
        // The page keys: where the list would go, then the nearest row that is not a heading.
        const QModelIndex paged = QListView::moveCursor(cursorAction, modifiers);
        if (!paged.isValid())
            return paged;
        const int step = cursorAction == MovePageUp ? -1 : +1;
        target = itemFrom(paged.row(), step);
        if (!target.isValid())
            target = itemFrom(paged.row(), -step);
        break;
    }
    }
    // At either end the cursor stays where it is.
    return target.isValid() ? target : current;
}

void SectionedListView::keyboardSearch(const QString& search)
{
    const QPersistentModelIndex before = currentIndex();
    QListView::keyboardSearch(search);
    // The current row must stay where the focus ring can show it.
    if (isHeading(currentIndex()))
        selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
}

QItemSelectionModel::SelectionFlags SectionedListView::selectionCommand(const QModelIndex& index,
                                                                        const QEvent* event) const
{
    if (isHeading(index))
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void SectionedListView::mousePressEvent(QMouseEvent* event)
{
    // A heading is not a place to land: the press leaves current row and selection as they are.
    if (isHeading(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

} // namespace kelvora
