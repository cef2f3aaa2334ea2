#pragma once

// Drop shadows: a blurred copy of a shape's silhouette painted around it, for cards, tiles and icons.
// GUI thread only.

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace kelvora::Theme {

// A drop shadow: colour, blur radius, offset. It never takes layout space.
struct Shadow {
    QColor color;
    qreal radius = 0;
    QPointF offset;
};
// Paints the blurred shadow of `shape` (in painter coordinates), outside the shape only, so that a
// translucent fill over it stays clean. Blurred masks are cached by size.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow);
// How far a shadow can reach beyond its shape, for effects that paint outside a widget.
qreal shadowReach(const Shadow& shadow);

} // namespace kelvora::Theme
