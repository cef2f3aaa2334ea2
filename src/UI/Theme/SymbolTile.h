#pragma once

// A symbol in white centred on a filled badge (a rounded square or a circle), optionally with a drop
// shadow beyond its bounds: the dashboard's tiles, the results footer's badge, the module hero icon.

#include "UI/Theme/Theme.h"

#include <QBrush>
#include <QWidget>

#include <optional>

namespace kelvora {

struct SymbolTileStyle {
    QString symbol;
    qreal edge = 44;         // width and height of the badge
    qreal cornerRadius = 12; // ignored for a circle
    bool circle = false;
    QBrush fill;
    qreal symbolPixelSize = 22;
    QColor symbolColor = Qt::white;
    std::optional<Theme::Shadow> shadow;

    // A rounded-square badge.
    static SymbolTileStyle rounded(QString symbol, qreal edge, qreal cornerRadius, QBrush fill,
                                   qreal symbolPixelSize, std::optional<Theme::Shadow> shadow = std::nullopt);
    // A round badge.
    static SymbolTileStyle round(QString symbol, qreal edge, QBrush fill, qreal symbolPixelSize,
                                 std::optional<Theme::Shadow> shadow = std::nullopt);
};

class SymbolTile : public QWidget {
    Q_OBJECT

public:
    explicit SymbolTile(SymbolTileStyle style, QWidget* parent = nullptr);

    const SymbolTileStyle& tileStyle() const { return m_style; }
    QSize sizeHint() const override;

    // Paints badge and symbol into `rect` (and the shadow first when `withShadow`), for custom-painted
    // widgets that draw a tile of their own.
    static void paint(QPainter& painter, const QRectF& rect, const SymbolTileStyle& style, bool withShadow);
    static QPainterPath shape(const QRectF& rect, const SymbolTileStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolTileStyle m_style;
};

} // namespace kelvora
