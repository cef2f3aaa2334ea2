#include "UI/Maintenance/LaunchAgentsList.h"

#include "UI/Maintenance/LaunchAgentDelegate.h"
#include "UI/Maintenance/LaunchAgentsModel.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <utility>

namespace kelvora {

namespace {
constexpr qreal cornerRadius = 16;
}

LaunchAgentsList::LaunchAgentsList(LaunchAgentsModel& model, QWidget* parent)
    : QListView(parent), m_model(model)
{
    setModel(&model);
    setItemDelegate(new LaunchAgentDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus by Tab only: a click on a row shows no ring.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card is painted here; the window background shows around its corners.
    setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    viewport()->setAutoFillBackground(false);
    connect(&model, &QAbstractItemModel::modelReset, this, &LaunchAgentsList::fitToRows);
    fitToRows();
}

void LaunchAgentsList::fitToRows()
{
    // Every row in full, the last one's empty divider line too: a row cut by a pixel would make the view
    // scroll by a whole row to show it.
    setFixedHeight(m_model.rowCount() * LaunchAgentDelegate::rowHeight());
    verticalScrollBar()->setValue(0);
}

void LaunchAgentsList::scrollTo(const QModelIndex&, ScrollHint)
{
    // Every row is always in view; the screen's own scroll area follows the current row.
}

std::optional<QRect> LaunchAgentsList::trashButtonRect(int row) const
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid() || !index.data(LaunchAgentsModel::RemovableRole).toBool())
        return std::nullopt;
    return LaunchAgentDelegate::trashRect(visualRect(index));
}

int LaunchAgentsList::trashRowAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    const auto rect = index.isValid() ? trashButtonRect(index.row()) : std::nullopt;
    return rect && rect->contains(position) ? index.row() : -1;
}

void LaunchAgentsList::paintEvent(QPaintEvent* event)
{
    if (m_model.rowCount() > 0) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        // The list's own base is cleared by its style sheet; the material is the application's.
        painter.fillPath(Theme::roundedRect(viewport()->rect(), cornerRadius),
                         Theme::cardBackground(QApplication::palette()));
    }
    QListView::paintEvent(event);
}

void LaunchAgentsList::mousePressEvent(QMouseEvent* event)
{
    m_pressedTrashRow = event->button() == Qt::LeftButton ? trashRowAt(event->position().toPoint()) : -1;
    QListView::mousePressEvent(event);
}

void LaunchAgentsList::mouseReleaseEvent(QMouseEvent* event)
{
    // A button acts when it is released over itself.
    const int pressed = std::exchange(m_pressedTrashRow, -1);
    QListView::mouseReleaseEvent(event);
    if (pressed >= 0 && event->button() == Qt::LeftButton &&
        trashRowAt(event->position().toPoint()) == pressed)
        Q_EMIT removeRequested(pressed);
}

void LaunchAgentsList::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(trashRowAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void LaunchAgentsList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (const QModelIndex current = currentIndex(); current.isValid() && trashButtonRect(current.row())) {
            Q_EMIT removeRequested(current.row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

} // namespace kelvora
