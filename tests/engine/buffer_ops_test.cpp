/*
 * Tests cBitFilter's whole-picture operations: plain and masked cropping, bilinear resampling,
 * nearest-pixel resizing, quarter turns, blacking out a region and loading from a bitmap. Most
 * inputs come from coordPicture, whose pixels hold blue x, green y, red x + y and fourth byte 7,
 * so each output pixel shows which source pixel it came from. After each operation the tests check
 * the new size and imageRect, check that a two-pixel margin around the pixels is still zero, and
 * check what ProgressLog recorded. Every operation takes a source picture, and that source may be
 * the engine's own picture.
 */
#include "engine/filters/vector_path.h"
#include "engine_test_util.h"
#include "neighbourhood_test_util.h"
#include "platform/core/numeric.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tl::test {
namespace {

// Blue, green, red and fourth byte of a pixel.
std::vector<int> bgra(const PixelArray& px, int32_t x, int32_t y) {
    // Returns the four bytes of one pixel in memory order as ints, so they print as numbers when
    // an expectation fails.
    const uint8_t* p = px.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Walks a frame two pixels wide around the picture, reaching it through at() with coordinates
// outside the picture, and fails on any nonzero byte in any of the four channels.
bool borderIsZero(const PixelArray& px) {
    for (int32_t y = -2; y < px.height() + 2; ++y)
        for (int32_t x = -2; x < px.width() + 2; ++x) {
            if (x >= 0 && y >= 0 && x < px.width() && y < px.height()) continue;
            for (int c = 0; c < 4; ++c)
                if (px.at(c, x, y) != 0) return false;
        }
    return true;
}

// Source (2, 3) becomes (0, 0), so its bytes are 2, 3 and 5, and the fourth byte 7 survives. The
// right and bottom edges are exclusive, which gives 10 × 5, and the last pixel comes from source
// (11, 7).
TEST(BufferOps, CropCopiesClippedRectangleWithAllFourChannels) {
    FilterFixture f(coordPicture(20, 20));
    ProgressLog log(f.filter);
    f.filter.BitsCrop(f.filter.Bits(), 2, 3, 12, 8);
    EXPECT_EQ(f.filter.BitsWidth(), 10);
    EXPECT_EQ(f.filter.BitsHeight(), 5);
    EXPECT_EQ(f.filter.imageRect(), (Rect{0, 0, 10, 5}));
    const PixelArray& px = f.filter.bitsRef();
    EXPECT_EQ(bgra(px, 0, 0), (std::vector<int>{2, 3, 5, 7}));
    EXPECT_EQ(bgra(px, 9, 4), (std::vector<int>{11, 7, 18, 7}));
    EXPECT_TRUE(borderIsZero(px));
    EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
}

// The rectangle is clipped to both the picture and the source. (15, 15)-(40, 40) keeps 5 × 5; a
// rectangle wholly outside, or an inverted one, gives an empty picture; and an 8 × 6 source limits
// (0, 0)-(20, 20) to 8 × 6. Whenever something is left, blue at the new origin equals x1.
TEST(BufferOps, CropClipsToPictureAndToSource) {
    struct Case {
        int32_t srcW, srcH, x1, y1, x2, y2, w, h;
    } cases[] = {
        {20, 20, 15, 15, 40, 40, 5, 5}, // past the picture
        {20, 20, 30, 30, 40, 40, 0, 0}, // outside: an empty picture
        {20, 20, 5, 5, 2, 9, 0, 0},     // inverted rectangle
        {8, 6, 0, 0, 20, 20, 8, 6},     // a source smaller than the picture
        {8, 6, 6, 4, 20, 20, 2, 2},
    };
    for (const Case& c : cases) {
        FilterFixture f(coordPicture(20, 20));
        const PixelArray src = coordPicture(c.srcW, c.srcH);
        f.filter.BitsCrop(src, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(f.filter.BitsWidth(), c.w) << c.x1;
        EXPECT_EQ(f.filter.BitsHeight(), c.h) << c.x1;
        EXPECT_EQ(f.filter.imageRect(), (Rect{0, 0, c.w, c.h}));
        EXPECT_TRUE(borderIsZero(f.filter.bitsRef()));
        if (c.w > 0) {
            EXPECT_EQ(f.filter.bitsRef().at(0, 0, 0), c.x1);
        }
    }
}

// Clipping to the 6-wide source leaves 5 columns starting at x = 1. The region is in source
// coordinates: its hole at source (2, 1) lands on output (1, 1), which gets zero colour and fourth
// byte 255. Pixels inside the region keep all four of their source bytes.
TEST(BufferOps, CropMaskedMarksPixelsTheRegionLeavesOut) {
    // The engine holds a smaller picture: the crop is clipped to the source instead.
    cBitFilter f;
    f.setBits(coordPicture(3, 3));
    ScopedRegion region(0, 0, 6, 4);
    ScopedRegion hole(2, 1, 3, 2);
    CombineRgn(region.get(), region.get(), hole.get(), RegionOp::Diff);
    f.BitsRegion(region.get());
    ProgressLog log(f);
    f.BitsCropMasked(coordPicture(6, 4), 1, 0, 9, 3);
    EXPECT_EQ(f.BitsWidth(), 5);
    EXPECT_EQ(f.BitsHeight(), 3);
    EXPECT_EQ(f.imageRect(), (Rect{0, 0, 5, 3}));
    const PixelArray& px = f.bitsRef();
    EXPECT_EQ(bgra(px, 0, 0), (std::vector<int>{1, 0, 1, 7}));
    EXPECT_EQ(bgra(px, 1, 1), (std::vector<int>{0, 0, 0, 255})); // source (2, 1)
    EXPECT_EQ(bgra(px, 4, 2), (std::vector<int>{5, 2, 7, 7}));
    EXPECT_TRUE(borderIsZero(px));
    EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
}

// The ratio is (2 - 1) / 4 = 0.25, so output columns sit at source positions 0, 0.25, 0.5 and
// 0.75. The blends of 1.5 and 4.5 become 2 and 4. The fourth byte is 0 everywhere even though the
// source has 9.
TEST(BufferOps, ResampleBlendsColumnsFirstAndRoundsHalfToEven) {
    // Source 2 x 2: blue 0 | 6 on the top row, red 0 | 2 over 2 | 2, green 0 over 2.
    PixelArray src = makePicture(2, 2, [](int32_t x, int32_t y, int c) -> uint8_t {
        if (c == 0) return y == 0 && x == 1 ? 6 : 0;
        if (c == 1) return x == 0 && y == 1 ? 2 : 0;
        if (c == 2) return x == 0 && y == 0 ? 0 : 2;
        return 9;
    });
    FilterFixture f(src);
    f.filter.BitsResample(src, 4, 4);
    const PixelArray& px = f.filter.bitsRef();
    ASSERT_EQ(f.filter.BitsWidth(), 4);
    ASSERT_EQ(f.filter.BitsHeight(), 4);
    // Ratio 0.25: columns 1, 2, 3 blend 1.5, 3, 4.5 of blue.
    EXPECT_EQ(px.at(0, 0, 0), 0);
    EXPECT_EQ(px.at(0, 1, 0), 2);
    EXPECT_EQ(px.at(0, 2, 0), 3);
    EXPECT_EQ(px.at(0, 3, 0), 4);
    // Down the column first: 0.5 rounds to 0.
    EXPECT_EQ(px.at(1, 0, 1), 0);
    // Red at (1, 1): left 0.5 -> 0, right 2, then 0.75 * 0 + 0.25 * 2 = 0.5 -> 0.
    EXPECT_EQ(px.at(2, 1, 1), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(px.at(3, x, y), 0);
    EXPECT_TRUE(borderIsZero(px));
}

// Positions are i × 2 / 3, that is 0, 0.667 and 1.333, over blue 0, 30 and 60. This gives 0, 20
// and 40 rather than the source's own values.
TEST(BufferOps, ResampleToTheSameSizeShiftsTowardsTheOrigin) {
    const PixelArray src =
        makePicture(3, 1, [](int32_t x, int32_t, int c) { return uint8_t(c < 3 ? x * 30 : 0); });
    FilterFixture f(src);
    f.filter.BitsResample(src, 3, 1);
    EXPECT_EQ(f.filter.bitsRef().at(0, 0, 0), 0);
    EXPECT_EQ(f.filter.bitsRef().at(0, 1, 0), 20);
    EXPECT_EQ(f.filter.bitsRef().at(0, 2, 0), 40);
}

// The bilinear rule pixel by pixel: positions p = i * ratio (ratio held in single precision,
// spanning the last index), the fraction against p held in single precision, down the columns
// first, each blend rounded half to even.
uint8_t resampledByTheRule(const PixelArray& src, int32_t W, int32_t H, int32_t x, int32_t y,
                           int c) {
    const auto position = [](int32_t i, int32_t last, int32_t n) {
        const float ratio = float(double(last) / n);
        const double p = double(i) * double(ratio);
        const double whole = std::floor(p);
        return std::pair{int32_t(whole), double(float(double(float(p)) - whole))};
    };
    const auto [sx, dx] = position(x, src.width() - 1, W);
    const auto [sy, dy] = position(y, src.height() - 1, H);
    const auto down = [&](int32_t col) {
        return nearest((1.0 - dy) * src.at(c, col, sy) + dy * src.at(c, col, sy + 1));
    };
    return clampByte((1.0 - dx) * down(sx) + down(sx + 1) * dx);
}

// Forces each vector path the build offers in turn. On shrinking, growing, mixed and same-size
// pictures it compares all three colour bytes with the rule and requires the fourth byte to be 0.
TEST(BufferOps, ResampleFollowsTheRuleOnVariedPictures) {
    for (simd::VectorPath path : simd::offeredPaths())
        for (auto [w, h, W, H] : {std::array{37, 23, 17, 11}, std::array{13, 9, 40, 31},
                                  std::array{64, 48, 32, 24}, std::array{5, 7, 5, 7}}) {
            SCOPED_TRACE(simd::pathName(path));
            const simd::ScopedPath forced(path);
            const PixelArray src = randomPicture(w, h, uint32_t(w * 131 + H));
            FilterFixture f(src);
            f.filter.BitsResample(src, W, H);
            const PixelArray& px = f.filter.bitsRef();
            ASSERT_EQ(px.width(), W);
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(px.at(c, x, y), resampledByTheRule(src, W, H, x, y, c))
                            << w << "x" << h << " -> " << W << "x" << H << " at " << x << "," << y;
                    ASSERT_EQ(px.at(3, x, y), 0);
                }
        }
}

// The ratio 3 / 6 = 0.5 maps x to column x / 2. The fourth byte is not copied, so it reads 0. For
// 3 → 1 the single pixel is source (0, 0) without its fourth byte.
TEST(BufferOps, ResizeTakesTheNearestPixelWithSingleRatio) {
    const PixelArray three = coordPicture(3, 1);
    FilterFixture f(three);
    f.filter.BitsResize(three, 6, 1);
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(f.filter.bitsRef().at(0, x, 0), x / 2);
        EXPECT_EQ(f.filter.bitsRef().at(3, x, 0), 0); // fourth byte not copied
    }
    f.filter.BitsResize(three, 1, 1);
    EXPECT_EQ(bgra(f.filter.bitsRef(), 0, 0), (std::vector<int>{0, 0, 0, 0}));

    // 2 / 50 held as a single is just below 0.04, so x = 25 still reads column 0.
    const PixelArray two =
        makePicture(2, 1, [](int32_t x, int32_t, int c) { return uint8_t(c == 0 ? 100 + x : 0); });
    f.filter.BitsResize(two, 50, 1);
    EXPECT_EQ(f.filter.bitsRef().at(0, 24, 0), 100);
    EXPECT_EQ(f.filter.bitsRef().at(0, 25, 0), 100);
    EXPECT_EQ(f.filter.bitsRef().at(0, 26, 0), 101);
    EXPECT_TRUE(borderIsZero(f.filter.bitsRef()));
}

// When the width or height is below 1, neither operation changes the picture, and each logs only
// the final 100.
TEST(BufferOps, ResizeAndResampleRefuseSizesBelowOne) {
    const PixelArray src = coordPicture(4, 3);
    for (auto size : {std::pair{0, 3}, std::pair{4, 0}, std::pair{-5, 2}}) {
        FilterFixture f(src);
        ProgressLog log(f.filter);
        f.filter.BitsResize(src, size.first, size.second);
        f.filter.BitsResample(src, size.first, size.second);
        EXPECT_EQ(f.filter.bitsRef(), src);
        EXPECT_EQ(f.filter.BitsWidth(), 4);
        EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100}));
    }
}

// The turn is counter-clockwise: output (x, y) is source (W - 1 - y, x), so (0, 0) shows source
// (2, 0) and (1, 2) shows source (0, 1). The fourth byte comes out 0.
TEST(BufferOps, Rotate90TurnsCounterClockwise) {
    FilterFixture f(coordPicture(3, 2));
    f.filter.BitsRotate90(f.filter.Bits());
    const PixelArray& px = f.filter.bitsRef();
    ASSERT_EQ(f.filter.BitsWidth(), 2);
    ASSERT_EQ(f.filter.BitsHeight(), 3);
    EXPECT_EQ(f.filter.imageRect(), (Rect{0, 0, 2, 3}));
    EXPECT_EQ(bgra(px, 0, 0), (std::vector<int>{2, 0, 2, 0}));
    EXPECT_EQ(bgra(px, 1, 2), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_TRUE(borderIsZero(px));
}

// The engine's one-pixel picture is replaced by one sized from the source, so 21 × 37 becomes 37 ×
// 21. Row 1 logs 1 × 100 / 36 = 2.77, truncated to 2, and row 36 logs 100.
TEST(BufferOps, Rotate90TakesItsSizeFromTheSource) {
    // The engine holds one pixel; the source is larger and taller than one band of rows.
    cBitFilter f;
    f.setBits(flatPicture(1, 1, 9, 9, 9));
    FakeClock clock(1000, 20);
    ProgressLog log(f);
    f.BitsRotate90(coordPicture(21, 37));
    ASSERT_EQ(f.BitsWidth(), 37);
    ASSERT_EQ(f.BitsHeight(), 21);
    const PixelArray& px = f.bitsRef();
    for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 21; ++x) {
            const uint8_t* p = px.pixel(y, 20 - x);
            ASSERT_EQ(p[0], x);
            ASSERT_EQ(p[1], y);
            ASSERT_EQ(p[3], 0);
        }
    EXPECT_TRUE(borderIsZero(px));
    // One event per source row over 36, then the final one.
    ASSERT_EQ(log.events.size(), 38u);
    EXPECT_EQ(log.events[1], 2);
    EXPECT_EQ(log.events[36], 100);
}

// Each operation run with the engine's own picture as its source must give the same result as a
// separate copy, so no operation may overwrite pixels it still has to read.
TEST(BufferOps, SourceMayBeTheEnginesOwnPicture) {
    using Op = std::function<void(cBitFilter&, const PixelArray&)>;
    const std::vector<Op> ops = {
        [](cBitFilter& f, const PixelArray& s) { f.BitsCrop(s, 1, 1, 6, 4); },
        [](cBitFilter& f, const PixelArray& s) { f.BitsCropMasked(s, 1, 1, 6, 4); },
        [](cBitFilter& f, const PixelArray& s) { f.BitsResample(s, 13, 11); },
        [](cBitFilter& f, const PixelArray& s) { f.BitsResize(s, 13, 11); },
        [](cBitFilter& f, const PixelArray& s) { f.BitsRotate90(s); },
    };
    const PixelArray src = coordPicture(7, 5);
    for (size_t i = 0; i < ops.size(); ++i) {
        FilterFixture own(src), copy(src);
        ops[i](own.filter, own.filter.bitsRef());
        ops[i](copy.filter, src);
        EXPECT_EQ(own.filter.bitsRef(), copy.filter.bitsRef()) << i;
    }
}

// Without a region, BitsBlack changes nothing. With a ring region it zeroes all four bytes under
// the ring, leaves the hole's pixels as they were and logs no progress.
TEST(BufferOps, BlackClearsAllFourChannelsUnderTheRegionOnly) {
    const PixelArray src = coordPicture(6, 4);
    cBitFilter f;
    f.setBits(src);
    ProgressLog log(f);
    f.BitsBlack(); // no region: nothing happens
    EXPECT_EQ(f.bitsRef(), src);

    ScopedRegion region(0, 0, 6, 4);
    ScopedRegion hole(1, 1, 5, 3);
    CombineRgn(region.get(), region.get(), hole.get(), RegionOp::Diff);
    f.BitsRegion(region.get());
    f.BitsBlack();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inHole = x >= 1 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(bgra(f.bitsRef(), x, y), inHole ? bgra(src, x, y) : std::vector<int>(4, 0));
        }
    EXPECT_TRUE(log.events.empty());
}

// The bitmap's four bytes are copied as they are: pixel (2, 1) has blue 10 × 2 + 1 = 21. None of
// these calls logs progress.
TEST(BufferOps, TakeFromPictureReadsTheBitmap) {
    Bitmap32 bmp(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            uint8_t* p = bmp.row(y) + x * 4;
            p[0] = uint8_t(10 * x + y);
            p[1] = 50;
            p[2] = 60;
            p[3] = 4;
        }
    const Picture pic = Picture::fromBitmap(bmp);
    cBitFilter f;
    ProgressLog log(f);
    f.BitsTakeFromPicture(pic, 3, 2);
    ASSERT_EQ(f.BitsWidth(), 3);
    ASSERT_EQ(f.BitsHeight(), 2);
    EXPECT_EQ(f.imageRect(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(bgra(f.bitsRef(), 2, 1), (std::vector<int>{21, 50, 60, 4}));
    EXPECT_TRUE(borderIsZero(f.bitsRef()));

    // Columns the bitmap does not have stay black.
    f.BitsTakeFromPicture(pic, 5, 2);
    // Asking for 5 columns from a 3-wide bitmap copies its columns and leaves columns 3 and 4 at
    // zero in all four bytes.
    EXPECT_EQ(bgra(f.bitsRef(), 0, 0), (std::vector<int>{0, 50, 60, 4}));
    EXPECT_EQ(bgra(f.bitsRef(), 4, 0), (std::vector<int>{0, 0, 0, 0}));

    // A picture without a bitmap gives a black picture of the size asked for.
    f.BitsTakeFromPicture(Picture{}, 4, 3);
    EXPECT_EQ(f.bitsRef(), PixelArray(4, 3));

    // A bitmap whose size claims more rows than its pixels hold is not read at all.
    Picture liar = pic;
    // The claimed 3000 × 2000 needs far more bytes than the 3 × 2 bitmap holds, so the result must
    // be an all-zero picture of the requested size.
    liar.bitmap.width = 3000;
    liar.bitmap.height = 2000;
    f.BitsTakeFromPicture(liar, 3000, 2000);
    EXPECT_EQ(f.BitsWidth(), 3000);
    EXPECT_EQ(f.bitsRef(), PixelArray(3000, 2000));
    EXPECT_TRUE(log.events.empty());
}

} // namespace
} // namespace tl::test
