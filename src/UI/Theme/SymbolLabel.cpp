/*
 * Shows one tinted symbol in a fixed square: the extent computed from the font size at
 * construction sets the size hint, and painting hands the current symbol and colour to
 * Symbols::paint.
 */
#include "UI/Theme/SymbolLabel.h"

#include "UI/Theme/Symbols.h"

#include <QPainter>

#include <cmath>

namespace kelvora {

SymbolLabel::SymbolLabel(QString symbol, qreal fontPixelSize, QColor color, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_extent(Symbols::glyphExtent(fontPixelSize)),
      m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolLabel::setSymbol(const QString& symbol, const QColor& color)
{
    m_symbol = symbol;
    m_color = color;
    update();
}

QSize SymbolLabel::sizeHint() const
{
    // Rounded up so that a fractional extent such as 16.5 gets 17 pixels and the glyph is not
    // shrunk.
    const int side = static_cast<int>(std::ceil(m_extent));
    return {side, side};
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, m_symbol, rect(), m_color);
}

} // namespace kelvora
