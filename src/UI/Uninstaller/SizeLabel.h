#pragma once

// A formatted size on one line with digits of equal width, so that sizes stacked in a column line up.

#include <QColor>
#include <QWidget>

namespace kelvora {

class SizeLabel final : public QWidget {
    Q_OBJECT

public:
    explicit SizeLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace kelvora
