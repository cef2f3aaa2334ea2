#pragma once

// A symbol image standing alone in a row, as large as its text style's glyph and in one colour. It takes the
// glyph's square; the colour and symbol can change while it is shown.

#include <QColor>
#include <QWidget>

namespace kelvora {

class SymbolLabel final : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(QString symbol, qreal fontPixelSize, QColor color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }
    void setSymbol(const QString& symbol, const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_extent;
    QColor m_color;
};

} // namespace kelvora
