/*
 * Turns symbol names into tinted images: a name is looked up in a table, its SVG is rendered at
 * the needed pixel size, recoloured and kept in QPixmapCache. pixmap is the centre of this path;
 * paint and the icon engine go through it, and icon checks the name with resourcePath first. A
 * name without a mapping yields an empty path, which becomes a null pixmap or icon and draws
 * nothing.
 */
#include "UI/Theme/Symbols.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

// The icons are compiled into a static library, whose resource registration the linker would drop unless
// something refers to it.
static void registerSymbolResources()
{
    // The static local runs the registration once, however often resourcePath calls in.
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence the global function.
    static const bool registered = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace kelvora::Symbols {

namespace {

// Each symbol name the screens draw, and the Bootstrap icon that stands for it.
const QHash<QString, QString>& mapping()
{
    // Several names may share an icon: both magnifyingglass entries draw "search".
    static const QHash<QString, QString> table{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise")},
        {QStringLiteral("cable.connector"), QStringLiteral("usb-plug-fill")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("patch-check-fill")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("files")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("shield-exclamation")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("exclamation-triangle-fill")},
        {QStringLiteral("externaldrive.badge.timemachine"), QStringLiteral("clock-history")},
        {QStringLiteral("externaldrive.fill.badge.exclamationmark"), QStringLiteral("hdd-fill")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-fill")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle")},
        {QStringLiteral("internaldrive.fill"), QStringLiteral("device-hdd-fill")},
        {QStringLiteral("iphone.gen3"), QStringLiteral("phone")},
        {QStringLiteral("iphone.slash"), QStringLiteral("slash-circle")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("shield-lock-fill")},
        {QStringLiteral("macwindow"), QStringLiteral("window")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("magnifyingglass.circle"), QStringLiteral("search")},
        {QStringLiteral("memorychip"), QStringLiteral("memory")},
        {QStringLiteral("network"), QStringLiteral("globe")},
        {QStringLiteral("photo.fill"), QStringLiteral("image-fill")},
        {QStringLiteral("sparkles"), QStringLiteral("stars")},
        {QStringLiteral("speedometer"), QStringLiteral("speedometer2")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("trash.circle.fill"), QStringLiteral("trash-fill")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video-fill")},
        {QStringLiteral("xmark.bin.fill"), QStringLiteral("x-square-fill")},
    };
    return table;
}

QImage render(const QString& resource, int pixels, const QColor& color)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // An icon that is not square is fitted into the square, not stretched.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The icons are single-colour shapes: keep their coverage, replace their colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the fill by the alpha already drawn, so a translucent colour stays
    // translucent and smooth edges survive.
    painter.fillRect(image.rect(), color);
    return image;
}

// Draws the symbol for the size asked for, so an icon stays sharp where a single stored bitmap
// would be scaled.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // A colour at 85 % comes out at 34 % when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        // Qualified, because the member paint hides the free function.
        Symbols::paint(*painter, m_name, rect, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        return Symbols::pixmap(m_name, std::min(size.width(), size.height()), color, scale);
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QString resourcePath(QStringView symbolName)
{
    // Must come before a path is handed out, since the file behind it can be opened only once the
    // resources are registered.
    registerSymbolResources();
    const auto it = mapping().constFind(symbolName.toString());
    if (it == mapping().constEnd())
        return {};
    return QStringLiteral(":/icons/") + it.value() + QStringLiteral(".svg");
}

qreal glyphExtent(qreal fontPixelSize)
{
    // The platform's symbols at a font size are about as tall as the font's line.
    return fontPixelSize;
}

QPixmap pixmap(QStringView symbolName, qreal extent, const QColor& color, qreal devicePixelRatio)
{
    const QString resource = resourcePath(symbolName);
    if (resource.isEmpty() || extent <= 0)
        return {};
    // An extent of 22 at ratio 1.5 gives 33 pixels; a tiny extent still gives 1, as a zero-sized
    // image could not be painted on.
    const int pixels = std::max(1, static_cast<int>(std::lround(extent * devicePixelRatio)));
    // The key holds the resource, not the name, so names that share an icon share the pixmap; the
    // colour with its alpha is part of it because the tint is baked in.
    const QString key =
        QStringLiteral("kelvora-symbol:%1:%2:%3").arg(resource).arg(pixels).arg(color.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap result = QPixmap::fromImage(render(resource, pixels, color));
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, QStringView symbolName, const QRectF& rect, const QColor& color)
{
    // In a rect 40 by 16 the symbol is 16 square and starts 12 from the left.
    const qreal extent = std::min(rect.width(), rect.height());
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbolName, extent, color, dpr);
    if (image.isNull())
        return;
    const QRectF target(rect.center().x() - extent / 2, rect.center().y() - extent / 2, extent, extent);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's own pixels, while the target is in logical ones.
    painter.drawPixmap(target, image, QRectF(QPointF(0, 0), image.size()));
    painter.restore();
}

QIcon icon(QStringView symbolName, const QColor& color)
{
    if (resourcePath(symbolName).isEmpty())
        return {};
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(symbolName.toString(), color));
}

} // namespace kelvora::Symbols
