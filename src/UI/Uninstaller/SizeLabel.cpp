/*
 * Draws one line of text in a widget exactly as large as that text needs. Its size policy is
 * fixed, so the size hint, measured from the current text, decides the width a layout gives it.
 */
#include "UI/Uninstaller/SizeLabel.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace kelvora {

SizeLabel::SizeLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SizeLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The hint depends on the text; without this call a layout would keep the old width.
    updateGeometry();
    update();
}

QSize SizeLabel::sizeHint() const
{
    // Fractions round up, so 41.2 becomes 42 and the last digit is not cut.
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(Theme::monospacedDigitsWidth(metrics, m_text))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void SizeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color);
    Theme::drawMonospacedDigits(painter, rect(), Qt::AlignRight, m_text);
}

} // namespace kelvora
