#pragma once

// The platform's large indeterminate progress indicator: twelve spokes whose shade runs round while shown.

#include <QVariantAnimation>
#include <QWidget>

namespace kelvora {

class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int edge = 32, QWidget* parent = nullptr);

    bool isSpinning() const { return m_turn.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return QSize(m_edge, m_edge); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_edge;
    QVariantAnimation m_turn;
};

} // namespace kelvora
