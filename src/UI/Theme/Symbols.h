#pragma once

// Symbol images by the names the screens use ("sparkles", "trash.circle.fill", ...), drawn from the
// Bootstrap Icons embedded under ":/icons/" and tinted at draw time. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace kelvora::Symbols {

// The resource (":/icons/NAME.svg") drawn for a symbol name, or empty for a name without a mapping.
QString resourcePath(QStringView symbolName);

// The edge of the square a symbol occupies when drawn at a font size (logical pixels).
qreal glyphExtent(qreal fontPixelSize);

// The symbol in `color`, `extent` logical pixels square, for a device pixel ratio. Cached. A null pixmap
// for a name without a mapping.
QPixmap pixmap(QStringView symbolName, qreal extent, const QColor& color, qreal devicePixelRatio = 1.0);

// Draws the symbol in `color`, centred in `rect` and as large as its smaller side.
void paint(QPainter& painter, QStringView symbolName, const QRectF& rect, const QColor& color);

// An icon of the symbol in `color`, for item views and buttons.
QIcon icon(QStringView symbolName, const QColor& color);

} // namespace kelvora::Symbols
