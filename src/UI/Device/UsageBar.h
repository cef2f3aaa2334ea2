#pragma once

// The platform's linear progress bar as the device card shows storage: a thin rounded track with the used
// share filled in a tint.

#include <QColor>
#include <QWidget>

namespace kelvora {

class UsageBar final : public QWidget {
    Q_OBJECT

public:
    // `fraction` is clamped to 0...1.
    UsageBar(double fraction, QColor tint, QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return QSize(200, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_tint;
};

} // namespace kelvora
