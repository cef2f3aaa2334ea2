/*
 * Shows a line of text and animates the step from one text to the next. setText() keeps the old
 * text beside the new one and starts a transition from 0 to 1; each of its values triggers a
 * repaint, and paintEvent() works out every character's place and opacity from that value alone.
 * When the transition finishes, the old text is dropped and the label takes the size of the new
 * one.
 */
#include "UI/Theme/NumericTextLabel.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvora {

namespace {

// The platform's default animation: ease in and out over 0.35 s.
constexpr int transitionMilliseconds = 350;

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

} // namespace

NumericTextLabel::NumericTextLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(transitionMilliseconds);
    m_transition.setEasingCurve(easeInOut());
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Runs only when the transition reaches its end, not on stop(), so setText() and clear() reset
    // the old text themselves. The size hint may shrink here, as the old text no longer needs
    // room.
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        m_previous.clear();
        updateGeometry();
        update();
    });
}

void NumericTextLabel::setText(const QString& text, bool countsDown)
{
    if (text == m_text)
        return;
    // A change in mid-roll starts over from the text that was rolling in.
    m_transition.stop();
    const bool animate = isVisible() && !m_text.isEmpty();
    // The old text has to be saved before the next line overwrites it. It stays empty when nothing
    // is animated.
    m_previous = animate ? m_text : QString();
    m_text = text;
    m_countsDown = countsDown;
    if (animate)
        m_transition.start();
    updateGeometry();
    update();
}

void NumericTextLabel::clear()
{
    m_transition.stop();
    m_previous.clear();
    m_text.clear();
    updateGeometry();
    update();
}

void NumericTextLabel::setColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void NumericTextLabel::setAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since the line is centred vertically when painted.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QSize NumericTextLabel::sizeHint() const
{
    // While rolling, room for the wider of the two texts, so that neither is cut at the sides.
    qreal width = fontMetrics().horizontalAdvance(m_text);
    if (isTransitioning())
        width = std::max<qreal>(width, fontMetrics().horizontalAdvance(m_previous));
    // Rounded up with one pixel to spare, so that a fractional width does not cut the last
    // character.
    return QSize(static_cast<int>(std::ceil(width)) + 1, fontMetrics().height());
}

QSize NumericTextLabel::minimumSizeHint() const
{
    return sizeHint();
}

qreal NumericTextLabel::originFor(const QString& text) const
{
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(text);
    if (m_alignment & Qt::AlignHCenter)
        return (width() - advance) / 2;
    if (m_alignment & Qt::AlignRight)
        return width() - advance;
    return 0;
}

void NumericTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    if (!isTransitioning() || m_previous.isEmpty()) {
        painter.drawText(QPointF(originFor(m_text), baseline), m_text);
        return;
    }

    const QString& from = m_previous;
    const QString& to = m_text;
    // The easing curve is already applied to this value, so the positions below can be
    // interpolated linearly.
    const qreal t = m_transition.currentValue().toReal();
    const qreal fromOrigin = originFor(from);
    const qreal toOrigin = originFor(to);
    auto fromX = [&](qsizetype i) { return fromOrigin + metrics.horizontalAdvance(from.left(i)); };
    auto toX = [&](qsizetype i) { return toOrigin + metrics.horizontalAdvance(to.left(i)); };
    // Up for a growing figure: the old character leaves upwards and the new one comes from below.
    const qreal roll = metrics.height() * 0.7 * (m_countsDown ? -1 : 1);

    // Draws a kept character on its way from its old place to its new one. The two differ when the
    // text is centred or right-aligned, or when the length before it changes.
    auto stay = [&](qsizetype i, qsizetype j) {
        painter.setOpacity(1);
        painter.drawText(QPointF(lerp(fromX(i), toX(j), t), baseline), QString(from[i]));
    };
    // Fades the old character out while it moves one roll away from the line.
    auto leave = [&](qsizetype i) {
        painter.setOpacity(1 - t);
        painter.drawText(QPointF(fromX(i), baseline - roll * t), QString(from[i]));
    };
    // The mirror of leave(): starts one roll away on the other side, invisible, and reaches the
    // line at t = 1.
    auto enter = [&](qsizetype j) {
        painter.setOpacity(t);
        painter.drawText(QPointF(toX(j), baseline + roll * (1 - t)), QString(to[j]));
    };

    // What both texts share at their ends stays; the differing middles are matched from the right, where
    // the digits of a growing number keep their place.
    const qsizetype shortest = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shortest && from[prefix] == to[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The prefix is taken off the limit so that no character counts for both ends: from "11" to
    // "111" the prefix is 2, the suffix has to be 0, and the third 1 rolls in.
    while (suffix < shortest - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    for (qsizetype i = 0; i < prefix; ++i)
        stay(i, i);
    for (qsizetype k = 1; k <= suffix; ++k)
        stay(from.size() - k, to.size() - k);
    const qsizetype fromMiddle = from.size() - prefix - suffix;
    const qsizetype toMiddle = to.size() - prefix - suffix;
    // Pairs the middles from their last characters backwards. From "129" to "1328" the prefix is 1
    // and the middles are "29" and "328": 9 rolls to 8, 2 matches and slides, and 3 enters without
    // a partner.
    for (qsizetype r = 0; r < std::max(fromMiddle, toMiddle); ++r) {
        const qsizetype i = prefix + fromMiddle - 1 - r;
        const qsizetype j = prefix + toMiddle - 1 - r;
        // Once the shorter middle is used up, its index points into the prefix or below zero, so
        // these flags have to be checked before the index is used.
        const bool hasFrom = r < fromMiddle;
        const bool hasTo = r < toMiddle;
        if (hasFrom && hasTo && from[i] == to[j]) {
            stay(i, j);
            continue;
        }
        if (hasFrom)
            leave(i);
        if (hasTo)
            enter(j);
    }
}

} // namespace kelvora
