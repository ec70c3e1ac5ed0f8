#include "engine/filters/vector_path.h"
#include "engine/image_io/freeimage_bridge.h"
#include "image_fixtures.h"
#include "platform/core/surface.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tl {
namespace {

// Packs a Bitmap32 pixel's four bytes little-endian, so blue is the low byte: bytes 1, 2, 3, 0
// give 0x030201.
uint32_t bgr(const Bitmap32& b, int32_t x, int32_t y) {
    const uint8_t* p = b.row(y) + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(FreeImageBridge, DibToBitmapIsTopDownWithFourthByteZero) {
    InitFreeImage();
    // 2 x 2, 24 bits; FreeImage's first scan line is the bottom row.
    FiBitmap dib(FreeImage_Allocate(2, 2, 24));
    ASSERT_TRUE(dib);
    RGBQUAD c{};
    c = {1, 2, 3, 0};
    FreeImage_SetPixelColor(dib.get(), 0, 1, &c); // top left
    c = {4, 5, 6, 0};
    FreeImage_SetPixelColor(dib.get(), 1, 1, &c);
    c = {7, 8, 9, 0};
    FreeImage_SetPixelColor(dib.get(), 0, 0, &c); // bottom left
    c = {10, 11, 12, 0};
    FreeImage_SetPixelColor(dib.get(), 1, 0, &c);
    // Made 5 x 5 on purpose: the conversion must resize the output to the DIB's 2 x 2, not keep
    // its old size.
    Bitmap32 out(5, 5);
    ASSERT_TRUE(FreeImage_BMP_From_DIB(dib.get(), out));
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(bgr(out, 0, 0), 0x030201u);
    EXPECT_EQ(bgr(out, 1, 0), 0x060504u);
    EXPECT_EQ(bgr(out, 0, 1), 0x090807u);
    EXPECT_EQ(bgr(out, 1, 1), 0x0C0B0Au);
}

// The 24-bit picture made over storage of our own, on every vector path and at widths that
// leave every remainder of each path's step: FreeImage reads back each pixel's blue, green and
// red, the fourth byte gone, and each row's padding is zero.
TEST(FreeImageBridge, The24BitPictureOverOwnStorageHoldsEveryPixel) {
    InitFreeImage();
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 40; ++w) widths.push_back(w);
    for (int32_t w : {61, 63, 64, 65, 77, 130}) widths.push_back(w);
    // Each offered vector path is forced in turn, so every path's handling of the row tail gets
    // compared with the same expected bytes.
    for (simd::VectorPath path : simd::offeredPaths()) {
        const simd::ScopedPath forced(path);
        for (int32_t w : widths) {
            SCOPED_TRACE(std::string(simd::pathName(path)) + " width " + std::to_string(w));
            Bitmap32 picture(w, 3);
            for (uint8_t& b : picture.pixels) b = next();
            std::vector<uint8_t> storage;
            // The DIB is built over `storage`, so `storage` must outlive `dib` within this loop
            // pass.
            const FiBitmap dib = FreeImage_DIB24_Over(picture, storage);
            ASSERT_TRUE(dib);
            ASSERT_EQ(FreeImage_GetBPP(dib.get()), 24u);
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    RGBQUAD c{};
                    ASSERT_TRUE(
                        FreeImage_GetPixelColor(dib.get(), unsigned(x), unsigned(2 - y), &c));
                    const uint8_t* p = picture.row(y) + x * 4;
                    ASSERT_EQ((std::array{c.rgbBlue, c.rgbGreen, c.rgbRed}),
                              (std::array{p[0], p[1], p[2]}))
                        << x << "," << y;
                }
                const uint8_t* line = FreeImage_GetScanLine(dib.get(), 2 - y);
                // Each 24-bit scan line is padded from w * 3 bytes up to the pitch; with w = 1
                // that is bytes 3 to 3 of a 4-byte pitch, and they must be zero.
                for (unsigned k = unsigned(w) * 3; k < FreeImage_GetPitch(dib.get()); ++k)
                    ASSERT_EQ(line[k], 0) << k;
            }
        }
    }
}

TEST(FreeImageBridge, PalettedAndAlphaDibsConvert) {
    InitFreeImage();
    FiBitmap pal(FreeImage_Allocate(3, 1, 8));
    ASSERT_TRUE(pal);
    RGBQUAD* palette = FreeImage_GetPalette(pal.get());
    // Only index 5 is set: pixel 2 uses it, and pixel 0 keeps index 0, whose colour is expected to
    // convert to 0.
    palette[5] = {50, 60, 70, 0};
    BYTE index = 5;
    FreeImage_SetPixelIndex(pal.get(), 2, 0, &index);
    Bitmap32 out;
    ASSERT_TRUE(FreeImage_BMP_From_DIB(pal.get(), out));
    // Palette entry {50, 60, 70} is blue, green, red, so it packs to 0x463C32.
    EXPECT_EQ(bgr(out, 2, 0), 0x463C32u);
    EXPECT_EQ(bgr(out, 0, 0), 0u);

    FiBitmap alpha(FreeImage_Allocate(1, 1, 32));
    RGBQUAD c{9, 8, 7, 200};
    FreeImage_SetPixelColor(alpha.get(), 0, 0, &c);
    ASSERT_TRUE(FreeImage_BMP_From_DIB(alpha.get(), out));
    EXPECT_EQ(bgr(out, 0, 0), 0x070809u); // the alpha is dropped, as a screen bitmap does
}

TEST(FreeImageBridge, BitmapToDibAndBack) {
    InitFreeImage();
    const Bitmap32 src = test::patternBitmap(5, 3);
    // The bitmap held before the call is expected to be released, and a 32-bit DIB left in its
    // place.
    FiBitmap dib(FreeImage_Allocate(1, 1, 8)); // held before: released by the call
    ASSERT_TRUE(FreeImage_DIB_From_BMP(src, dib));
    EXPECT_EQ(FreeImage_GetBPP(dib.get()), 32u);
    RGBQUAD c{};
    ASSERT_TRUE(FreeImage_GetPixelColor(dib.get(), 4, 2, &c)); // bottom scan line = top row
    EXPECT_EQ(c.rgbBlue, 40 * 4 + 10);
    EXPECT_EQ(c.rgbGreen, 20);
    // The red expected is taken modulo 256, as uint8_t wraps it.
    EXPECT_EQ(c.rgbRed, uint8_t(60 * 4 + 30));
    Bitmap32 back;
    ASSERT_TRUE(FreeImage_BMP_From_DIB(dib.get(), back));
    EXPECT_EQ(back.pixels, src.pixels);
}

TEST(FreeImageBridge, FailuresLeaveTheirReason) {
    InitFreeImage();
    Bitmap32 out(2, 2);
    EXPECT_FALSE(FreeImage_BMP_From_DIB(nullptr, out));
    // On failure the output is cleared, not left at its former 2 x 2.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(FreeImageLastError(), "[FreeImage_BMP_From_DIB] No DIB specified to convert");
    FiBitmap dib;
    EXPECT_FALSE(FreeImage_DIB_From_BMP(Bitmap32(), dib));
    EXPECT_EQ(FreeImageLastError(), "[FreeImage_DIB_From_BMP] No bitmap specified to convert");
    EXPECT_EQ(FreeImage_GetBitmapWidth(Bitmap32()), 0);
    EXPECT_EQ(FreeImageLastError(),
              "[FreeImage_GetBitmapWidth] No bitmap specified to get the info for");
    EXPECT_EQ(FreeImage_GetBitmapHeight(Bitmap32()), 0);
    EXPECT_EQ(FreeImageLastError(),
              "[FreeImage_GetBitmapHeight] No bitmap specified to get the info for");
    EXPECT_EQ(FreeImage_GetBitmapWidth(Bitmap32(7, 3)), 7);
    // A successful call empties the error text left by the failures before it.
    EXPECT_EQ(FreeImageLastError(), "");
    EXPECT_EQ(FreeImage_GetBitmapHeight(Bitmap32(7, 3)), 3);
    PixelSurface dc(4, 4);
    EXPECT_FALSE(FreeImage_RenderBitmap(Bitmap32(), dc, 0, 0, -1, -1, false));
    EXPECT_EQ(FreeImageLastError(), "[FreeImage_RenderBitmap] No bitmap specified to render");
    PixelSurface none;
    EXPECT_FALSE(FreeImage_RenderBitmap(Bitmap32(1, 1), none, 0, 0, -1, -1, false));
    EXPECT_EQ(FreeImageLastError(), "[FreeImage_RenderBitmap] DC specified is not valid");
}

TEST(FreeImageBridge, ErrorTextKeepsTheFirstButMessagesReplace) {
    FreeImageLastError().clear();
    // With true the text is only set when it is empty, so "second" is dropped; with false, and
    // from the library's message handler, it is replaced.
    SetFreeImageError("first", true);
    SetFreeImageError("second", true);
    EXPECT_EQ(FreeImageLastError(), "first");
    SetFreeImageError("third", false);
    EXPECT_EQ(FreeImageLastError(), "third");
    FreeImageMessage(FIF_PNG, "from the library");
    EXPECT_EQ(FreeImageLastError(), "from the library");
}

TEST(FreeImageBridge, RenderCopiesClipsAndInverts) {
    Bitmap32 b(2, 2);
    // Pixel bytes are 10 * i, with each fourth byte 0: pixel (0,0) is 0, 10, 20 and pixel (1,1) is
    // 120, 130, 140.
    for (int i = 0; i < 16; ++i) b.pixels[size_t(i)] = uint8_t(i % 4 == 3 ? 0 : 10 * i);
    PixelSurface dc(3, 3);
    ASSERT_TRUE(FreeImage_RenderBitmap(b, dc, 1, 1, -1, -1, false));
    // Drawn at (1,1), the 2 x 2 bitmap covers only (1,1) to (2,2), so (0,0) keeps its zero.
    EXPECT_EQ(dc.pixel(0, 0), 0u);
    EXPECT_EQ(dc.pixel(1, 1), 0x000A14u); // blue 0, green 10, red 20 as 0x00BBGGRR
    // Pixel (1,1)'s bytes 120, 130, 140 come out as 0x78828C in the surface's order.
    EXPECT_EQ(dc.pixel(2, 2), 0x78828Cu);

    PixelSurface inv(2, 2);
    ASSERT_TRUE(FreeImage_RenderBitmap(b, inv, 0, 0, 1, -1, true)); // one column only
    // Inverting gives 255 - 0, 255 - 10 and 255 - 20 while the fourth byte stays 0; width 1 leaves
    // column 1 unwritten.
    EXPECT_EQ(bgr(inv.bitmap, 0, 0), 0x00EBF5FFu);
    EXPECT_EQ(bgr(inv.bitmap, 1, 0), 0u);

    PixelSurface off(2, 2); // wholly outside: nothing drawn, still a success
    EXPECT_TRUE(FreeImage_RenderBitmap(b, off, -5, 7, -1, -1, false));
    EXPECT_EQ(off.bitmap.pixels, std::vector<uint8_t>(16, 0));
}

// A device context that records what it is asked to copy.
struct RecordingTarget : BitmapTarget {
    // What copyBitmap returns, so a test can make the copy fail.
    Copy answer = Copy::Done;
    std::vector<int32_t> asked; // x, y, width, height, invert
    bool isDeviceContext() const override { return true; }
    Copy copyBitmap(const Bitmap32&, int32_t x, int32_t y, int32_t width, int32_t height,
                    bool invert) override {
        asked = {x, y, width, height, invert};
        return answer;
    }
};

TEST(FreeImageBridge, RenderResolvesTheSizeAndReportsAMissingMemoryContext) {
    const Bitmap32 b(7, 3);
    RecordingTarget dc;
    ASSERT_TRUE(FreeImage_RenderBitmap(b, dc, 2, 5, -1, 0, true));
    // Width -1 and height 0 are both below 1, so the bitmap's own 7 x 3 is asked for.
    EXPECT_EQ(dc.asked, (std::vector<int32_t>{2, 5, 7, 3, 1})); // below 1: the bitmap's own
    ASSERT_TRUE(FreeImage_RenderBitmap(b, dc, 0, 0, 40, 1, false));
    // A size larger than the bitmap, 40 wide, reaches the target as it came, unclipped.
    EXPECT_EQ(dc.asked, (std::vector<int32_t>{0, 0, 40, 1, 0})); // used as they come
    EXPECT_EQ(FreeImageLastError(), "");
    dc.answer = BitmapTarget::Copy::NoMemoryContext;
    EXPECT_FALSE(FreeImage_RenderBitmap(b, dc, 0, 0, -1, -1, false));
    // A NoMemoryContext answer from the target turns into failure, with this text as the reason.
    EXPECT_EQ(FreeImageLastError(), "[FreeImage_RenderBitmap] Coult not create a DC to work with");
}

} // namespace
} // namespace tl
