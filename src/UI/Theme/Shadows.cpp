/*
 * Paints a soft shadow by filling the shape into an alpha mask, blurring that mask, colouring it
 * and cutting the shape itself out again. The finished pixmap goes into QPixmapCache under a key
 * built from the shape's outline, size, offset, radius, colour and pixel ratio, so repeated paints
 * skip the blur. Opacity stays out of the key and is applied when the pixmap is drawn. Callers
 * that paint outside a widget ask shadowReach how much room the shadow needs.
 */
#include "UI/Theme/Shadows.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelvora::Theme {

namespace {

// Three box blurs approximate a Gaussian; these are the box widths for a standard deviation.
std::array<int, 3> boxesForGauss(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    // Box widths must be odd so that each box has a centre pixel. For sigma 5, ideal is about
    // 10.05, so lower is 9 and upper 11; m rounds from 1.5 to 2, giving widths 9, 9 and 11.
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

void boxBlurLine(const uchar* in, uchar* out, int length, int stride, int radius)
{
    if (radius <= 0) {
        // A plain copy is still needed, because the caller reads its next pass from `out`.
        for (int i = 0; i < length; ++i)
            out[i * stride] = in[i * stride];
        return;
    }
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < length) ? in[i * stride] : 0;
    for (int i = 0; i < length; ++i) {
        out[i * stride] = static_cast<uchar>(sum / window);
        const int add = i + radius + 1;
        const int remove = i - radius;
        sum += (add < length ? in[add * stride] : 0) - (remove >= 0 ? in[remove * stride] : 0);
    }
}

void gaussianBlur(QImage& alpha, double sigma)
{
    if (sigma <= 0)
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    std::vector<uchar> scratch(static_cast<size_t>(stride) * h);
    for (int box : boxesForGauss(sigma)) {
        const int radius = (box - 1) / 2;
        uchar* bits = alpha.bits();
        // Rows go from the image to scratch and columns back, so each round ends with its result
        // in the image.
        for (int y = 0; y < h; ++y)
            boxBlurLine(bits + y * stride, scratch.data() + y * stride, w, 1, radius);
        for (int x = 0; x < w; ++x)
            boxBlurLine(scratch.data() + x, bits + x, h, static_cast<int>(stride), radius);
    }
}

// Coordinates are taken relative to origin and rounded to quarter points, so a shape that merely
// moved finds its cached mask.
size_t pathHash(const QPainterPath& path, const QPointF& origin)
{
    size_t seed = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        seed = qHashMulti(seed, static_cast<int>(e.type), qRound((e.x - origin.x()) * 4),
                          qRound((e.y - origin.y()) * 4));
    }
    return seed;
}

} // namespace

// For radius 10 and offset (0, 5) this is 15 + 2 + 5 = 22.
qreal shadowReach(const Shadow& shadow)
{
    return std::ceil(shadow.radius * 1.5) + 2 +
           std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y()));
}

void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow)
{
    if (shadow.color.alpha() == 0 || shape.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect();
    const qreal margin = std::ceil(shadow.radius * 1.5) + 2;
    // Opacity is applied at draw time and the radius kept to half points, so that an animated shadow
    // reuses a handful of cached masks.
    const qreal radius = std::round(shadow.radius * 2) / 2;
    const QColor opaque = QColor(shadow.color.rgb());
    const QString key = QStringLiteral("kelvora-shadow:%1:%2:%3:%4:%5:%6:%7:%8")
                            .arg(pathHash(shape, bounds.topLeft()))
                            .arg(shadow.offset.x())
                            .arg(shadow.offset.y())
                            .arg(qRound(bounds.width() * 4))
                            .arg(qRound(bounds.height() * 4))
                            .arg(radius)
                            .arg(opaque.rgba())
                            .arg(dpr);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        const QSize size = QSizeF((bounds.width() + 2 * margin) * dpr, (bounds.height() + 2 * margin) * dpr)
                               .toSize()
                               .expandedTo(QSize(1, 1));
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            maskPainter.scale(dpr, dpr);
            maskPainter.translate(margin - bounds.left(), margin - bounds.top());
            maskPainter.fillPath(shape, Qt::black);
        }
        // The platform's shadow radius is a blur of about twice the standard deviation.
        gaussianBlur(mask, radius / 2 * dpr);
        QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(opaque);
        {
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tint.drawImage(0, 0, mask);
            // Nothing of the shadow lies under the shape itself: a translucent fill must not look dirty.
            tint.setCompositionMode(QPainter::CompositionMode_Clear);
            tint.setRenderHint(QPainter::Antialiasing);
            tint.scale(dpr, dpr);
            // The pixmap is later drawn moved by the offset, so the cut-out is moved back by it to
            // land on the real shape.
            tint.translate(margin - bounds.left() - shadow.offset.x(),
                           margin - bounds.top() - shadow.offset.y());
            tint.fillPath(shape, Qt::black);
        }
        pixmap = QPixmap::fromImage(tinted);
        pixmap.setDevicePixelRatio(dpr);
        QPixmapCache::insert(key, pixmap);
    }
    painter.save();
    // Multiplying keeps any fade already set on the painter.
    painter.setOpacity(painter.opacity() * shadow.color.alphaF());
    painter.drawPixmap(bounds.topLeft() + shadow.offset - QPointF(margin, margin), pixmap);
    painter.restore();
}

} // namespace kelvora::Theme
