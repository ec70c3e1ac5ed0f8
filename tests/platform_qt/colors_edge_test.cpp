/*
 * Checks colour conversion between stored BGR values and Qt's QRgb. It also checks translation of
 * colour values whose set top bit names a system colour looked up in a QPalette. Last, it checks
 * DrawEdge's raised edge painted into a QImage.
 */
#include "platform/qt/colors.h"
#include "platform/qt/edge.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(Colors, BgrAndQRgbConvertBothWays) {
    EXPECT_EQ(bgrToQRgb(0x00332211u), 0xFF112233u); // red 0x11, green 0x22, blue 0x33
    // Alpha is dropped and red moves to the low byte.
    EXPECT_EQ(qrgbToBgr(0x80112233u), 0x00332211u);
}

TEST(Colors, TranslateKeepsPlainColoursAndResolvesSystemOnes) {
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    EXPECT_EQ(translateColor(0x00ABCDEFu, pal), 0x00ABCDEFu);
    // COLOR_BTNFACE resolves to the palette's Button colour (1,2,3), stored with red lowest as
    // 0x00030201.
    EXPECT_EQ(translateColor(0x80000000u | COLOR_BTNFACE, pal), 0x00030201u);
    EXPECT_FALSE(translateColor(0x80000019u, pal).has_value()); // index 25 never existed
    // A top byte of 1 is refused; for a top byte of 2, translateColorOrBlack gives black instead
    // of failing.
    EXPECT_FALSE(translateColor(0x01000000u, pal).has_value());
    EXPECT_EQ(translateColorOrBlack(0x02000000u), 0u);
}

TEST(Edge, RaisedEdgeColoursEachRingAndCorner) {
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Midlight, QColor(10, 10, 10));  // 3D light
    pal.setColor(QPalette::Active, QPalette::Shadow, QColor(20, 20, 20));    // 3D dark shadow
    pal.setColor(QPalette::Active, QPalette::Light, QColor(30, 30, 30));     // highlight
    pal.setColor(QPalette::Active, QPalette::Dark, QColor(40, 40, 40));      // shadow
    QImage img(6, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    Rect rc{0, 0, 6, 5};
    {
        QPainter p(&img);
        ASSERT_TRUE(DrawEdge(p, rc, EDGE_RAISED, BF_RECT | BF_ADJUST, pal));
    }
    // Every colour set here is grey, so the red channel alone tells them apart.
    auto v = [&](int x, int y) { return qRed(img.pixel(x, y)); };
    EXPECT_EQ(v(0, 0), 10);
    EXPECT_EQ(v(4, 0), 10);
    EXPECT_EQ(v(5, 0), 20); // top-right corner belongs to the dark side
    EXPECT_EQ(v(0, 4), 20); // bottom-left corner too
    EXPECT_EQ(v(5, 4), 20);
    EXPECT_EQ(v(1, 1), 30);
    EXPECT_EQ(v(4, 1), 40);
    EXPECT_EQ(v(1, 3), 40);
    EXPECT_EQ(v(2, 2), 255); // inside untouched without BF_MIDDLE
    // BF_ADJUST shrinks rc by the two rings drawn on each side: (0,0,6,5) becomes (2,2,4,3).
    EXPECT_EQ(rc, (Rect{2, 2, 4, 3}));
}

} // namespace
} // namespace tl
