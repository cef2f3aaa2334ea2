#include "UI/Theme/OverflowEffect.h"

#include <QPainter>

namespace kelvora {

OverflowEffect::OverflowEffect(qreal reach, Painter behind, QObject* parent)
    : QGraphicsEffect(parent), m_reach(reach), m_behind(std::move(behind))
{
}

void OverflowEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    update();
}

void OverflowEffect::setReach(qreal reach)
{
    m_reach = reach;
    updateBoundingRect();
}

QRectF OverflowEffect::boundingRectFor(const QRectF& rect) const
{
    // Constant whatever the scale (up to maxScale), so that animating the scale never moves the bounds.
    const qreal grow = m_reach + (maxScale - 1.0) * std::max(rect.width(), rect.height()) / 2 + 1;
    return rect.adjusted(-grow, -grow, grow, grow);
}

void OverflowEffect::draw(QPainter* painter)
{
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    const bool scaled = !qFuzzyCompare(m_scale, 1.0);
    if (scaled) {
        painter->translate(bounds.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-bounds.center());
    }
    if (m_behind)
        m_behind(*painter, bounds);
    // Drawn through the painter, so a scaled widget stays sharp.
    drawSource(painter);
    painter->restore();
}

} // namespace kelvora
