#pragma once

// The device screen's panels: the card material in a rounded rectangle, with neither border nor shadow.
// Its content goes in through a layout.

#include <QWidget>

namespace kelvora {

class PlainCard final : public QWidget {
    Q_OBJECT

public:
    explicit PlainCard(qreal cornerRadius = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
};

} // namespace kelvora
