#pragma once

// A graphics effect that lets a widget draw beyond its own rectangle without taking layout space: drop
// shadows, a ring that grows past its frame, a hover scale. What lies behind the widget is painted by a
// callback in the widget's coordinates, then the widget itself, both scaled about the widget's centre.

#include <QGraphicsEffect>

#include <functional>

namespace kelvora {

class OverflowEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    // Paints behind the widget; `bounds` is the widget's own rectangle.
    using Painter = std::function<void(QPainter& painter, const QRectF& bounds)>;

    // `reach`: how far, in logical pixels, anything painted may extend beyond the widget on every side.
    OverflowEffect(qreal reach, Painter behind, QObject* parent = nullptr);

    // The largest scale the effect's bounds leave room for.
    static constexpr qreal maxScale = 1.05;

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    void setReach(qreal reach);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal m_reach;
    Painter m_behind;
    qreal m_scale = 1.0;
};

} // namespace kelvora
