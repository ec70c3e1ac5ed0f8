#include "workbench/windows/picture_box.h"

#include "platform/qt/colors.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace tl {
namespace {

// A picture whose every pixel differs from its neighbours, fourth byte 0.
Bitmap32 varied(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37 + y) & 0xFF, (y * 53 + x * 3) & 0xFF, (x ^ y) & 0xFF));
    return bitmapFromQImage(img);
}

QImage shown(PictureBoxControl& box) {
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(PictureBox, ShowsThePicturePixelForPixelFromItsCorner) {
    PictureBoxControl box;
    box.setBackColor(0x00336699);
    box.resize(30, 20);
    const Bitmap32 bits = varied(25, 30); // narrower and taller than the box: clipped below
    box.setPicture(makeBitmapPicture(bits));
    box.show();
    const QImage screen = shown(box);
    const QImage pic = toQImage(bits);
    ASSERT_EQ(screen.size(), QSize(30, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const QRgb expected = x < 25 ? pic.pixel(x, y) : bgrToQRgb(0x00336699);
            ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(box.Image(), screen);
}

TEST(PictureBox, AutoSizeTakesThePicturesSize) {
    PictureBoxControl box;
    box.setAutoSize(true);
    box.setPicture(makeBitmapPicture(varied(41, 17)));
    EXPECT_EQ(box.size(), QSize(41, 17));
}

TEST(PictureBox, DrawingKeptOnlyWithAutoRedraw) {
    PictureBoxControl box;
    box.setBackColor(0x00FFFFFF);
    box.resize(10, 10);
    box.show();
    const QRgb red = qRgb(255, 0, 0);

    // AutoRedraw off: on the window only, gone at the next Refresh.
    box.drawingSurface().setPixel(3, 4, red);
    box.update();
    EXPECT_EQ(shown(box).pixel(3, 4), red);
    EXPECT_EQ(box.Image().pixel(3, 4), qRgb(255, 255, 255));
    box.Refresh();
    EXPECT_EQ(shown(box).pixel(3, 4), qRgb(255, 255, 255));

    // AutoRedraw on: into the persistent image, which Refresh shows again and Cls clears.
    box.setAutoRedraw(true);
    box.drawingSurface().setPixel(3, 4, red);
    box.Refresh();
    EXPECT_EQ(shown(box).pixel(3, 4), red);
    EXPECT_EQ(box.Image().pixel(3, 4), red);
    box.setPictureFromImage();
    ASSERT_TRUE(box.Picture());
    EXPECT_EQ(toQImage(box.Picture()->bitmap).pixel(3, 4), red);
    box.Cls(); // the picture (which now holds the red pixel) stays
    EXPECT_EQ(box.Image().pixel(3, 4), red);
    box.setPicture(nullptr);
    EXPECT_EQ(box.Image().pixel(3, 4), qRgb(255, 255, 255));
}

TEST(PictureBox, MouseMasks) {
    EXPECT_EQ(PictureBoxControl::buttonMask(Qt::LeftButton | Qt::RightButton), 3);
    EXPECT_EQ(PictureBoxControl::buttonMask(Qt::MiddleButton), 4);
    EXPECT_EQ(PictureBoxControl::shiftMask(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(PictureBoxControl::shiftMask(Qt::ControlModifier), 2);
}

} // namespace
} // namespace tl
