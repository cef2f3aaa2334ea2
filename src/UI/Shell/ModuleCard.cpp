/*
 * Draws a clickable card whose hover state is one number, m_progress, that runs between 0 and 1.
 * Enter and leave events go to setHovering, which restarts the animation; each animation value
 * reaches applyProgress, which stores it and repaints both the card and its graphics effect.
 * Border opacity, scale and shadow are all interpolated from that number, so they stay in step.
 * Sizing and painting share textRect and wrappedHeight, so the height reported to the layout
 * matches the text drawn.
 */
#include "UI/Shell/ModuleCard.h"

#include "UI/Theme/FocusRing.h"
#include "UI/Theme/OverflowEffect.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kelvora {

namespace {

constexpr int inset = 18;
constexpr int tileEdge = 60;
constexpr int tileGap = 12;
constexpr int textGap = 4;
constexpr qreal cornerRadius = 20;
// In milliseconds. It sets both the animation's length and the time scale inside spring(), so
// changing it keeps the 0.25 s response.
constexpr int hoverDuration = 320;

// A critically damped spring of response 0.25 s (damping fraction 1: no overshoot), normalised to end at 1
// when the animation's duration has passed.
qreal spring(qreal progress)
{
    // Angular frequency per unit of progress rather than per second: 2π / 0.25 is about 25.1 per
    // second, and over 0.32 s that gives about 8.04.
    constexpr qreal omega = 2 * M_PI / 0.25 * (hoverDuration / 1000.0);
    const auto raw = [](qreal t) { return 1 - (1 + omega * t) * std::exp(-omega * t); };
    // At t = 1 the raw curve has only reached about 0.997; dividing by that value makes the motion
    // end exactly on its target instead of just short of it.
    return raw(progress) / raw(1);
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

// Lays the text out line by line at the given width and adds up the line heights, rounded up so
// that a fractional last line is not cut off.
int wrappedHeight(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

SymbolTileStyle tileStyle(CleanerModule module)
{
    const QColor accentColor = Theme::color(accent(module));
    return SymbolTileStyle::rounded(systemImage(module), tileEdge, 16, Theme::accentGradient(accentColor), 34,
                                    Theme::Shadow{Theme::withOpacity(accentColor, 0.35), 10, QPointF(0, 4)});
}

} // namespace

ModuleCard::ModuleCard(CleanerModule module, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_module(module), m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Reached by Tab, not taken by a click; the focus ring follows the card's corners.
    setFocusPolicy(Qt::TabFocus);
    setProperty(FocusRing::cornerRadiusProperty, cornerRadius);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(title(module));
    setAccessibleName(title(module));
    setAccessibleDescription(subtitle(module));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is allowed; calling an empty std::function would throw.
        if (m_action)
            m_action();
    });

    QEasingCurve curve;
    curve.setCustomType(spring);
    m_hover.setEasingCurve(curve);
    m_hover.setDuration(hoverDuration);
    connect(&m_hover, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toReal()); });

    // How far the effect may paint outside the card. The 14 and the 6 are the hovered shadow's
    // largest radius and its downward offset, so they must follow the values in the painter below.
    const qreal reach = 14 * 1.5 + 2 + 6;
    m_effect = new OverflowEffect(
        reach,
        [this](QPainter& painter, const QRectF& bounds) {
            // Read at paint time, so the shadow takes the current m_progress without being passed
            // it.
            const Theme::Shadow shadow{Theme::withOpacity(Qt::black, lerp(0.12, 0.22, m_progress)),
                                       lerp(8, 14, m_progress), QPointF(0, 6)};
            painter.setRenderHint(QPainter::Antialiasing);
            Theme::paintShadow(painter, Theme::roundedRect(bounds, cornerRadius), shadow);
        },
        this);
    setGraphicsEffect(m_effect);
}

qreal ModuleCard::scale() const
{
    return lerp(1.0, 1.02, m_progress);
}

qreal ModuleCard::borderOpacity() const
{
    return lerp(0.12, 0.55, m_progress);
}

void ModuleCard::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // A change in mid-motion starts from where the card is now.
    m_hover.stop();
    // If the pointer leaves at 0.4, the card runs from 0.4 back to 0, again over the full
    // duration.
    m_hover.setStartValue(m_progress);
    m_hover.setEndValue(hovering ? 1.0 : 0.0);
    m_hover.start();
}

void ModuleCard::applyProgress(qreal progress)
{
    m_progress = progress;
    m_effect->setScale(scale());
    // The effect paints the shadow and the widget paints the border, so both are asked to redraw.
    m_effect->update();
    update();
}

void ModuleCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ModuleCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

QRectF ModuleCard::textRect(int width) const
{
    // Only the left, top and width mean anything here; the height is left at 0 because it depends
    // on the wrapped text. A 260 wide card gives text 224 wide starting at y = 90.
    return QRectF(inset, inset + tileEdge + tileGap, std::max(0, width - 2 * inset), 0);
}

int ModuleCard::heightForWidth(int width) const
{
    const qreal textWidth = textRect(width).width();
    const int titleHeight =
        wrappedHeight(title(m_module), Theme::font(Theme::TextStyle::Headline), textWidth);
    const int subtitleHeight =
        wrappedHeight(subtitle(m_module), Theme::font(Theme::TextStyle::Subheadline), textWidth);
    // Must add up the same pieces as paintEvent lays out, from the tile down to the bottom inset.
    return inset + tileEdge + tileGap + titleHeight + textGap + subtitleHeight + inset;
}

QSize ModuleCard::sizeHint() const
{
    return QSize(260, heightForWidth(260));
}

QSize ModuleCard::minimumSizeHint() const
{
    // The narrowest card is the tile with its insets, 96 wide, which leaves 60 for the text to
    // wrap in.
    return QSize(tileEdge + 2 * inset, heightForWidth(tileEdge + 2 * inset));
}

void ModuleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor accentColor = Theme::color(accent(m_module));

    painter.fillPath(Theme::roundedRect(bounds, cornerRadius), Theme::cardBackground(palette()));
    const qreal line = 1.5;
    painter.setPen(QPen(Theme::withOpacity(accentColor, borderOpacity()), line));
    // The path is moved in by half the pen, 0.75, so the whole 1.5 stroke stays inside the card;
    // the radius shrinks by the same amount to stay concentric.
    painter.drawPath(Theme::roundedRect(bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                        cornerRadius - line / 2));

    SymbolTile::paint(painter, QRectF(inset, inset, tileEdge, tileEdge), tileStyle(m_module), true);

    const QRectF text = textRect(width());
    const QFont titleFont = Theme::font(Theme::TextStyle::Headline);
    const QFont subtitleFont = Theme::font(Theme::TextStyle::Subheadline);
    const int titleHeight = wrappedHeight(title(m_module), titleFont, text.width());
    painter.setPen(Theme::primary(palette()));
    painter.setFont(titleFont);
    painter.drawText(QRectF(text.left(), text.top(), text.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title(m_module));
    painter.setPen(Theme::secondary(palette()));
    painter.setFont(subtitleFont);
    painter.drawText(QRectF(text.left(), text.top() + titleHeight + textGap, text.width(), height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle(m_module));
}

} // namespace kelvora
