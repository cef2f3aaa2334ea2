/*
 * Renders a widget into a PNG file and checks that the picture holds more than one colour. The
 * ASSERT macros return from saveToGallery alone, so a calling test goes on after a failure unless
 * it checks for one.
 */
#include "support/Gallery.h"

#include "UI/Theme/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kelvora::test {

QString galleryDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

void saveToGallery(QWidget& widget, const QString& name, bool settle)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    if (settle)
        QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    // Samples every third pixel in both directions and stops at the first one that differs from
    // the top left corner.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString() << " is blank";
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

} // namespace kelvora::test
