/*
 * Keeps at most one focus ring alive: when focus moves to another widget, the old ring is deleted
 * and a new one is made if that widget is a button inside a parent. The ring is a sibling of its
 * target, so it can draw outside it, and it follows the target's position, visibility and stacking
 * through an event filter.
 */
#include "UI/Theme/FocusRing.h"

#include "UI/Theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace kelvora {

namespace {

// Becomes null by itself when the ring is destroyed along with its parent or after its target, so
// follow() does not delete it twice.
QPointer<FocusRing> g_current;

// Buttons and cards show the ring; lists and text fields show focus in their own way.
bool wantsRing(const QWidget* widget)
{
    return widget && qobject_cast<const QAbstractButton*>(widget) && widget->parentWidget() &&
           !widget->isWindow();
}

} // namespace

void FocusRing::install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { follow(now); });
    // The signal reports only later changes, so a widget that already has focus is handled here.
    follow(QApplication::focusWidget());
}

FocusRing* FocusRing::current()
{
    return g_current;
}

void FocusRing::follow(QWidget* focused)
{
    if (g_current && g_current->target() == focused)
        return;
    delete g_current.data();
    if (wantsRing(focused))
        g_current = new FocusRing(focused);
}

FocusRing::FocusRing(QWidget* target) : QWidget(target->parentWidget()), m_target(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    place();
    setVisible(target->isVisible());
}

void FocusRing::place()
{
    if (!m_target)
        return;
    // Grows the target by 4 on each side: 3 for the ring and 1 spare for its antialiased edge.
    setGeometry(m_target->geometry().adjusted(-outset - 1, -outset - 1, outset + 1, outset + 1));
    raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // A target raised above its siblings would cover the ring, so place() lifts the ring
        // again.
        case QEvent::ZOrderChange:
            place();
            break;
        case QEvent::Show:
            place();
            show();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVariant radius = m_target->property(cornerRadiusProperty);
    const qreal inner = radius.isValid() ? radius.toReal() : 6;
    const qreal width = outset;
    // The centre line of the pen runs 1.5 outside the target, so the stroke of width 3 covers the
    // space from 0 to 3 around it. The radius grows by the same 1.5, for example from 6 to 7.5, to
    // stay parallel to the corner.
    const QRectF ring = QRectF(rect()).adjusted(1 + width / 2, 1 + width / 2, -1 - width / 2, -1 - width / 2);
    QPen pen(Theme::focusRing(), width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Theme::roundedRect(ring, inner + width / 2));
}

} // namespace kelvora
