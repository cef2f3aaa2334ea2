#pragma once

// The badge shown while a scan runs: a magnifying glass on an 84-point disc in the given colour, and behind
// it a ring that grows from 0.8 to 1.9 times the 160-point frame while fading out, in 1.5 s with an
// ease-out curve, then starts again from small (a sonar ping, never reversing). The ring reaches beyond
// the frame and takes no layout space. The ping starts when the pulse is first shown.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace kelvora {

class ScanningPulse final : public QWidget {
    Q_OBJECT

public:
    explicit ScanningPulse(QColor color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // False until the pulse is first shown; never set back.
    bool animate() const { return m_animate; }
    qreal ringScale() const;
    qreal ringOpacity() const;
    // The one repeating cycle, exposed so that tests and the gallery can read or pose it.
    QVariantAnimation& ping() { return m_ping; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintRing(QPainter& painter, const QRectF& bounds) const;
    qreal progress() const;

    QColor m_color;
    bool m_animate = false;
    QVariantAnimation m_ping;
};

} // namespace kelvora
