#pragma once

// Any content made into a card: material behind it, a hairline border inside its rounded shape and a soft
// shadow around it that takes no layout space. The content keeps its own size; add it through a layout.
// Graphics effects do not nest, so the card paints the shadows of the symbol tiles inside it itself.

#include <QFrame>

namespace kelvora {

class CardFrame : public QFrame {
    Q_OBJECT

public:
    explicit CardFrame(qreal cornerRadius, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qreal m_cornerRadius;
};

} // namespace kelvora
