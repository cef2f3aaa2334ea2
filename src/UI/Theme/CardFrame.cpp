/*
 * Draws the card in two places: its own shadow through a graphics effect, because it falls outside
 * the frame, and the background with the shadows of the tiles inside in paintEvent(). showEvent()
 * first removes the effects of shadowed tiles, which leaves those shadows to the card.
 */
#include "UI/Theme/CardFrame.h"

#include "UI/Theme/OverflowEffect.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QPainter>

namespace kelvora {

CardFrame::CardFrame(qreal cornerRadius, QWidget* parent) : QFrame(parent), m_cornerRadius(cornerRadius)
{
    setFrameShape(QFrame::NoFrame);
    const Theme::Shadow shadow = Theme::cardShadow();
    setGraphicsEffect(new OverflowEffect(
        Theme::shadowReach(shadow),
        [this, shadow](QPainter& painter, const QRectF& bounds) {
            Theme::paintShadow(painter, Theme::roundedRect(bounds, m_cornerRadius), shadow);
        },
        this));
}

void CardFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    for (SymbolTile* tile : findChildren<SymbolTile*>()) {
        if (tile->tileStyle().shadow && tile->graphicsEffect())
            tile->setGraphicsEffect(nullptr);
    }
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintCard(painter, rect(), m_cornerRadius, palette());
    painter.setRenderHint(QPainter::Antialiasing);
    for (SymbolTile* tile : findChildren<SymbolTile*>()) {
        // A hidden tile is skipped, or its shadow would stay behind without it.
        if (!tile->tileStyle().shadow || !tile->isVisible())
            continue;
        // A tile may sit several widgets deep, so its position is mapped up to the card.
        const QRectF bounds(tile->mapTo(this, QPoint(0, 0)), tile->size());
        Theme::paintShadow(painter, SymbolTile::shape(bounds, tile->tileStyle()), *tile->tileStyle().shadow);
    }
}

} // namespace kelvora
