/*
 * Paints a rounded card in paintEvent() and its shadow through a graphics effect, since a widget's
 * own painting is clipped to its rectangle.
 */
#include "UI/CardFrame.h"

#include "UI/OverflowEffect.h"
#include "UI/Theme.h"

#include <QPainter>

namespace kelvora {

CardFrame::CardFrame(qreal cornerRadius, QWidget* parent) : QFrame(parent), m_cornerRadius(cornerRadius)
{
    setFrameShape(QFrame::NoFrame);
    const Theme::Shadow shadow = Theme::cardShadow();
    // The widget owns the effect, so the captured `this` outlives each shadow painting.
    setGraphicsEffect(new OverflowEffect(
        Theme::shadowReach(shadow),
        [this, shadow](QPainter& painter, const QRectF& bounds) {
            Theme::paintShadow(painter, Theme::roundedRect(bounds, m_cornerRadius), shadow);
        },
        this));
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintCard(painter, rect(), m_cornerRadius, palette());
}

} // namespace kelvora
