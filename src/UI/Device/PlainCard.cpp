/*
 * Fills the widget's whole rectangle with the theme's card background, its corners rounded by the
 * radius given at construction; child widgets draw on top.
 */
#include "UI/Device/PlainCard.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

namespace kelvora {

PlainCard::PlainCard(qreal cornerRadius, QWidget* parent) : QWidget(parent), m_cornerRadius(cornerRadius) {}

void PlainCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Theme::roundedRect(rect(), m_cornerRadius), Theme::cardBackground(palette()));
}

} // namespace kelvora
