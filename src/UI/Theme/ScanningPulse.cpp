/*
 * Paints a badge with a ring pulsing behind it, driven by one endlessly looping animation. The
 * badge is drawn in paintEvent(), while the ring and the badge's shadow are drawn by the graphics
 * effect, because the ring leaves the widget's rectangle. Scale and opacity of the ring are both
 * computed from the animation's current value, so they cannot drift apart. Showing the widget
 * starts the loop and hiding it stops it.
 */
#include "UI/Theme/ScanningPulse.h"

#include "UI/Theme/OverflowEffect.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QEasingCurve>
#include <QPainter>

namespace kelvora {

namespace {

// The ring's unscaled diameter as well as the widget's edge; with the scales below, the ring grows
// from 128 to 304 across.
constexpr qreal frameEdge = 160;
constexpr qreal badgeEdge = 84;
constexpr qreal smallScale = 0.8;
constexpr qreal largeScale = 1.9;
constexpr qreal opaque = 0.8;

SymbolTileStyle badgeStyle(const QColor& color)
{
    return SymbolTileStyle::round(QStringLiteral("magnifyingglass"), badgeEdge, Theme::accentGradient(color),
                                  34, Theme::Shadow{Theme::withOpacity(color, 0.4), 20, QPointF(0, 8)});
}

// The platform's ease-out timing curve.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

ScanningPulse::ScanningPulse(QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedSize(static_cast<int>(frameEdge), static_cast<int>(frameEdge));
    m_ping.setStartValue(0.0);
    m_ping.setEndValue(1.0);
    m_ping.setDuration(1500);
    m_ping.setEasingCurve(easeOut());
    // A loop count of -1 repeats until stop() is called.
    m_ping.setLoopCount(-1);
    connect(&m_ping, &QVariantAnimation::valueChanged, this, [this] {
        // The ring lies in the effect's area outside the widget, so the effect has to be told to
        // redraw too.
        if (graphicsEffect())
            graphicsEffect()->update();
        update();
    });
    // The ring's radius grows from 80 to 152, which is 72 beyond the frame. Half the pen, scaled
    // by 1.9, adds 2.85, and the extra 4 covers it, for a reach of 76.
    const qreal reach = (largeScale - 1) * frameEdge / 2 + 4;
    setGraphicsEffect(new OverflowEffect(
        reach, [this](QPainter& painter, const QRectF& bounds) { paintRing(painter, bounds); }, this));
}

qreal ScanningPulse::progress() const
{
    if (!m_animate)
        return 0;
    return m_ping.currentValue().toReal();
}

qreal ScanningPulse::ringScale() const
{
    if (!m_animate)
        return smallScale;
    // Halfway through the eased value the scale is 0.8 + 1.1 × 0.5 = 1.35, and ringOpacity() gives
    // 0.4.
    return smallScale + (largeScale - smallScale) * progress();
}

qreal ScanningPulse::ringOpacity() const
{
    if (!m_animate)
        return opaque;
    return opaque * (1 - progress());
}

void ScanningPulse::paintRing(QPainter& painter, const QRectF& bounds) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = ringScale();
    const qreal lineWidth = 3;
    // The stroke is centred on the circle's edge and scales with it.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    // Multiplies with the pen's own 0.5, so the ring starts at 0.4 in effect and fades to nothing.
    painter.setOpacity(ringOpacity());
    painter.setPen(QPen(Theme::withOpacity(m_color, 0.5), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), frameEdge / 2, frameEdge / 2);
    painter.restore();

    // Painted after restore(), so the badge's shadow neither scales nor fades with the ring. It
    // belongs in this callback because a widget can have only one graphics effect.
    const SymbolTileStyle style = badgeStyle(m_color);
    const QRectF badge(bounds.center() - QPointF(badgeEdge / 2, badgeEdge / 2), QSizeF(badgeEdge, badgeEdge));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Theme::paintShadow(painter, SymbolTile::shape(badge, style), *style.shadow);
    painter.restore();
}

void ScanningPulse::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QRectF badge(bounds.center() - QPointF(badgeEdge / 2, badgeEdge / 2), QSizeF(badgeEdge, badgeEdge));
    SymbolTile::paint(painter, badge, badgeStyle(m_color), false);
}

void ScanningPulse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Until this is set, the ring getters return their fixed starting values and ignore the
    // animation.
    m_animate = true;
    if (m_ping.state() != QAbstractAnimation::Running)
        m_ping.start();
}

void ScanningPulse::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Off screen the ping stops; it starts again from small when the pulse is shown again.
    m_ping.stop();
}

} // namespace kelvora
