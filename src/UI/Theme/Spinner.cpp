/*
 * Draws a ring of spokes that fade behind a moving head spoke. Showing the widget starts an
 * endless animation whose value changes trigger repaints, and hiding it stops the animation, so a
 * hidden spinner costs no repaints.
 */
#include "UI/Theme/Spinner.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace kelvora {

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(int edge, QWidget* parent) : QWidget(parent), m_edge(edge)
{
    setFixedSize(edge, edge);
    m_turn.setStartValue(0);
    m_turn.setEndValue(spokes);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    const qreal radius = m_edge / 2.0;
    const qreal width = std::max(2.0, m_edge / 11.0);
    // The animation's end value 12 folds back to spoke 0, so the loop has no jump.
    const int head = m_turn.currentValue().toInt() % spokes;
    const QColor base = Theme::primary(palette());
    for (int i = 0; i < spokes; ++i) {
        // With the head at 2, spoke 11 is (2 - 11 + 12) % 12 = 3 steps behind and gets opacity
        // 0.75 - 0.15 = 0.6.
        const int behind = (head - i + spokes) % spokes;
        QPen pen(Theme::withOpacity(base, 0.75 - 0.6 * behind / spokes), width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -radius * 0.48), QPointF(0, -radius + width / 2));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

} // namespace kelvora
