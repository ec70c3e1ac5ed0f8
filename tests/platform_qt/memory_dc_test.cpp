#include "platform/qt/memory_dc.h"

#include "platform/core/surface.h"
#include "platform/qt/raster.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace tl {
namespace {

TEST(MemoryDC, CreateSelectAndDelete) {
    HMEMDC dc;
    ASSERT_TRUE(CreateMemDC(dc));
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->dc.isDeviceContext());
    EXPECT_EQ(dc->dc.width(), 1); // its own 1 x 1 bitmap
    EXPECT_EQ(dc->dc.height(), 1);
    const std::weak_ptr<QImage> stock = dc->bitmap;

    // Drawing goes into the selected bitmap; selecting gives back the one put out.
    auto picture = std::make_shared<QImage>(3, 2, QImage::Format_RGB32);
    picture->fill(Qt::white);
    HBITMAP out = SelectBitmap(*dc, picture);
    EXPECT_EQ(out, stock.lock());
    SetPixel(dc->dc, 2, 1, 0x00030201);
    EXPECT_EQ(GetPixel(DeviceContext(picture.get()), 2, 1), 0x00030201u);
    EXPECT_FALSE(SelectBitmap(*dc, nullptr)); // selects nothing
    EXPECT_EQ(dc->bitmap, picture);

    // Deleting with an object: the object goes back in and what it puts out is deleted.
    const std::weak_ptr<QImage> drawnOn = picture;
    picture.reset();
    HBITMAP object = std::move(out);
    ASSERT_TRUE(DeleteMemDC(dc, object));
    EXPECT_FALSE(dc);
    EXPECT_FALSE(object);
    EXPECT_TRUE(drawnOn.expired());
    EXPECT_TRUE(stock.expired()); // the context's own bitmap went with it

    HBITMAP none;
    EXPECT_FALSE(DeleteMemDC(dc, none)); // no context left to delete

    // A context in the argument is dropped before the new one is made.
    ASSERT_TRUE(CreateMemDC(dc));
    const std::weak_ptr<QImage> first = dc->bitmap;
    ASSERT_TRUE(CreateMemDC(dc));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(dc->dc.width(), 1);
}

// A 3 x 2 bitmap whose pixel (x, y) is blue 10x + 1, green 10y + 2, red 50 and fourth byte 0.
Bitmap32 sample() {
    Bitmap32 b(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            uint8_t* p = b.row(y) + x * 4;
            p[0] = uint8_t(10 * x + 1);
            p[1] = uint8_t(10 * y + 2);
            p[2] = 50;
            p[3] = 0;
        }
    return b;
}

COLORREF colourOf(const Bitmap32& b, int32_t x, int32_t y) {
    const uint8_t* p = b.row(y) + x * 4;
    return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
}

TEST(DeviceContextTarget, CopiesABitmapAsTheCoreSurfaceDoes) {
    EXPECT_FALSE(DeviceContext().isDeviceContext());
    QImage empty;
    EXPECT_FALSE(DeviceContext(&empty).isDeviceContext());

    const Bitmap32 b = sample();
    struct Case {
        const char* name;
        int32_t x, y, w, h;
        bool invert;
    };
    const Case cases[] = {
        {"whole at (1, 1)", 1, 1, 3, 2, false},
        {"inverted, one column", 0, 0, 1, 2, true},
        {"reaching past the edges", 2, -1, 3, 2, false},
        {"wider than the bitmap", 0, 2, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        DeviceContext dc(&img);
        ASSERT_TRUE(dc.isDeviceContext());
        ASSERT_EQ(dc.copyBitmap(b, c.x, c.y, c.w, c.h, c.invert), BitmapTarget::Copy::Done);
        PixelSurface surface(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) surface.setPixel(x, y, 0xFFFFFF);
        ASSERT_EQ(surface.copyBitmap(b, c.x, c.y, c.w, c.h, c.invert), BitmapTarget::Copy::Done);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const int32_t bx = x - c.x, by = y - c.y;
                const bool copied =
                    bx >= 0 && by >= 0 && bx < std::min(c.w, 3) && by < std::min(c.h, 2);
                COLORREF want = 0xFFFFFF;
                if (copied) want = colourOf(b, bx, by) ^ (c.invert ? 0xFFFFFFu : 0u);
                ASSERT_EQ(GetPixel(dc, x, y), want) << x << ", " << y;
                ASSERT_EQ(surface.pixel(x, y), want) << x << ", " << y;
            }
    }
}

TEST(DeviceContextTarget, KeepsToTheClipRectangle) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    DeviceContext dc(&img);
    dc.clip = Rect{1, 0, 3, 4};
    ASSERT_EQ(dc.copyBitmap(sample(), 0, 0, 3, 2, false), BitmapTarget::Copy::Done);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0x0B0232u); // blue 11, green 2, red 50
    EXPECT_EQ(GetPixel(dc, 2, 1), 0x150C32u);
    EXPECT_EQ(GetPixel(dc, 3, 0), 0xFFFFFFu);
}

} // namespace
} // namespace tl
