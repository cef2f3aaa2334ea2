/*
 * Paints a fixed-height bar in two layers, the faint full track first and the tinted share over
 * it.
 */
#include "UI/Device/UsageBar.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvora {

// std::clamp would let NaN through, so a fraction that is not finite becomes 0.
UsageBar::UsageBar(double fraction, QColor tint, QWidget* parent)
    : QWidget(parent), m_fraction(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0),
      m_tint(std::move(tint))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
    const qreal radius = track.height() / 2;
    painter.fillPath(Theme::roundedRect(track, radius), QColor(0, 0, 0, 26));
    if (m_fraction <= 0)
        return;
    QRectF filled = track;
    // Never narrower than high, so a tiny share keeps its round ends: on a 4 by 200 track, 0.01
    // gives 4, not 2.
    filled.setWidth(std::max(track.height(), track.width() * m_fraction));
    painter.fillPath(Theme::roundedRect(filled, radius), m_tint);
}

} // namespace kelvora
