/*
 * Draws a symbol on a filled badge, either as a widget or through the static paint for widgets
 * that draw their own tiles. Both routes build the outline with shape, so fill and shadow share
 * one contour. The widget leaves its shadow to a graphics effect, because painting in paintEvent
 * is clipped to the widget's bounds.
 */
#include "UI/Theme/SymbolTile.h"

#include "UI/Theme/OverflowEffect.h"
#include "UI/Theme/Symbols.h"

#include <QPainter>

namespace kelvora {

SymbolTileStyle SymbolTileStyle::rounded(QString symbol, qreal edge, qreal cornerRadius, QBrush fill,
                                         qreal symbolPixelSize, std::optional<Theme::Shadow> shadow)
{
    SymbolTileStyle style;
    style.symbol = std::move(symbol);
    style.edge = edge;
    style.cornerRadius = cornerRadius;
    style.fill = std::move(fill);
    style.symbolPixelSize = symbolPixelSize;
    style.shadow = shadow;
    return style;
}

SymbolTileStyle SymbolTileStyle::round(QString symbol, qreal edge, QBrush fill, qreal symbolPixelSize,
                                       std::optional<Theme::Shadow> shadow)
{
    // Half the edge as corner radius matches the circle, though shape draws an ellipse once
    // `circle` is set.
    SymbolTileStyle style =
        rounded(std::move(symbol), edge, edge / 2, std::move(fill), symbolPixelSize, shadow);
    style.circle = true;
    return style;
}

SymbolTile::SymbolTile(SymbolTileStyle style, QWidget* parent) : QWidget(parent), m_style(std::move(style))
{
    const int edge = qRound(m_style.edge);
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_style.shadow) {
        // The lambda holds its own copy of the shadow but reads m_style through `this`; the widget
        // takes ownership of the effect.
        const Theme::Shadow shadow = *m_style.shadow;
        setGraphicsEffect(new OverflowEffect(
            Theme::shadowReach(shadow),
            [this, shadow](QPainter& painter, const QRectF& bounds) {
                painter.setRenderHint(QPainter::Antialiasing);
                Theme::paintShadow(painter, shape(bounds, m_style), shadow);
            },
            this));
    }
}

QSize SymbolTile::sizeHint() const
{
    const int edge = qRound(m_style.edge);
    return QSize(edge, edge);
}

QPainterPath SymbolTile::shape(const QRectF& rect, const SymbolTileStyle& style)
{
    if (!style.circle)
        return Theme::roundedRect(rect, style.cornerRadius);
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

void SymbolTile::paint(QPainter& painter, const QRectF& rect, const SymbolTileStyle& style, bool withShadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape(rect, style);
    if (withShadow && style.shadow)
        Theme::paintShadow(painter, path, *style.shadow);
    painter.fillPath(path, style.fill);
    const qreal extent = Symbols::glyphExtent(style.symbolPixelSize);
    // A badge of 44 with a glyph of 22 leaves 11 on each side.
    const QRectF glyph(rect.center().x() - extent / 2, rect.center().y() - extent / 2, extent, extent);
    Symbols::paint(painter, style.symbol, glyph, style.symbolColor);
    painter.restore();
}

void SymbolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // No shadow here: the effect paints it, and a second one would darken it.
    paint(painter, rect(), m_style, false);
}

} // namespace kelvora
