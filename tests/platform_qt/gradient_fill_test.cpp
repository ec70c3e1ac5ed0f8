#include "platform/qt/gradient_fill.h"

#include "platform/qt/colors.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(GradientFill, ChannelsRunLinearlyOverTheVertexValuesAndTakeTheHighByte) {
    QImage img(6, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    DeviceContext dc(&img);
    TRIVERTEX v[2];
    v[0] = {1, 0, 0, 0xFF00, 0x1234, 0};
    v[1] = {5, 2, 0xFF00, 0xFF00, 0x1234, 0};
    const GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(&dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    // Red at column x: 0xFF00 x (x - 1) \ 4, high byte: 0, 63, 127, 191.
    const int expectedRed[] = {63, 127, 191};
    for (int i = 0; i < 3; ++i) {
        const QRgb p = img.pixel(2 + i, 1);
        EXPECT_EQ(qRed(p), expectedRed[i]) << i;
        EXPECT_EQ(qGreen(p), 255);
        EXPECT_EQ(qBlue(p), 0x12);
    }
    EXPECT_EQ(qRed(img.pixel(1, 0)), 0);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255)); // left of the rectangle
    EXPECT_EQ(img.pixel(5, 0), qRgb(255, 255, 255)); // the right edge is excluded
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255)); // so is the bottom one

    // Vertical mode with the vertices given the other way round keeps colours to their edges.
    TRIVERTEX w[2] = {{0, 3, 0, 0, 0, 0}, {6, 0, 0, 0, 0xFF00, 0}};
    ASSERT_TRUE(GradientFill(&dc, w, 2, &r, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(qBlue(img.pixel(0, 0)), 255);
    EXPECT_EQ(qBlue(img.pixel(0, 1)), 170); // 0xFF00 - 0xFF00 x 1 \ 3 = 0xAA00
    EXPECT_EQ(qBlue(img.pixel(0, 2)), 85);
}

TEST(GradientFill, ProbeAndBadArgumentsDrawNothing) {
    EXPECT_FALSE(GradientFill(nullptr, nullptr, 0, nullptr, 0, GRADIENT_FILL_RECT_H));
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    DeviceContext dc(&img);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0}};
    const GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(GradientFill(&dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    const GRADIENT_RECT r{0, 1};
    EXPECT_FALSE(GradientFill(&dc, v, 2, &r, 1, 2)); // triangles are not offered
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
}

} // namespace
} // namespace tl
