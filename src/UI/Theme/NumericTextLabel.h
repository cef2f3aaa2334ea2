#pragma once

// One line of text whose changes are animated as a numeric-text transition: characters that stay keep
// their place (sliding to where the new text puts them), characters that change roll out of the line
// and their replacements roll in, like the digits of a counter. A change made while the label is hidden,
// or the first text it gets, is shown at once. `text()` is always the latest text. GUI thread only.

#include <QVariantAnimation>
#include <QWidget>

namespace kelvora {

class NumericTextLabel final : public QWidget {
    Q_OBJECT

public:
    explicit NumericTextLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // `countsDown`: the new figure is smaller, so the digits roll downwards instead of upwards.
    void setText(const QString& text, bool countsDown = false);
    // Empties the label at once, so that the next text is shown without a transition.
    void clear();
    void setColor(const QColor& color);
    // Horizontal placement of the text in the label: left, centre or right.
    void setAlignment(Qt::Alignment alignment);

    bool isTransitioning() const { return m_transition.state() != QAbstractAnimation::Stopped; }
    // The running transition, exposed so that tests and the gallery can wait for it or pose it.
    QVariantAnimation& transition() { return m_transition; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal originFor(const QString& text) const;

    QString m_text;
    QString m_previous; // the text rolling out while a transition runs
    bool m_countsDown = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QVariantAnimation m_transition;
};

} // namespace kelvora
