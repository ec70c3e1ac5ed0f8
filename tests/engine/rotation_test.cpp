#include "engine_test_util.h"
#include "vector_paths_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tl::test {
namespace {

// Blue = x, green = y, red = 10 x + y + 1 (never 0), fourth byte = 5 x + y.
PixelArray codedPicture(int32_t w, int32_t h) {
    return makePicture(w, h, [](int32_t x, int32_t y, int c) -> uint8_t {
        if (c == 0) return uint8_t(x);
        if (c == 1) return uint8_t(y);
        if (c == 2) return uint8_t(10 * x + y + 1);
        return uint8_t(5 * x + y);
    });
}

// Output (x, y) shows input (sx, sy) in blue, green and red, keeping its own fourth byte.
void expectFrom(const PixelArray& out, const PixelArray& in, int32_t x, int32_t y, int32_t sx,
                int32_t sy) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.at(c, x, y), in.at(c, sx, sy)) << x << "," << y;
    EXPECT_EQ(out.at(3, x, y), in.at(3, x, y)) << x << "," << y;
}

void expectBlack(const PixelArray& out, const PixelArray& in, int32_t x, int32_t y) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.at(c, x, y), 0) << x << "," << y;
    EXPECT_EQ(out.at(3, x, y), in.at(3, x, y)) << x << "," << y;
}

TEST(Rotation, ZeroTurnAndNoFlipReturnEqualCopies) {
    const PixelArray src = codedPicture(9, 6);
    FilterFixture f(src);
    EXPECT_EQ(f.filter.ROTATE(0, true), src);
    EXPECT_EQ(f.filter.ROTATE(0, false), src);
    EXPECT_EQ(f.filter.RotateSmooth(0), src);
    EXPECT_EQ(f.filter.Flip(false, false), src);
}

TEST(Rotation, QuarterTurnOnAWidePicture) {
    // 7 x 5: cx = 3, cy = 2; output (cx + dx, cy + dy) comes from (cx - dy, cy + dx).
    const PixelArray src = codedPicture(7, 5);
    FilterFixture f(src);
    const PixelArray black = f.filter.ROTATE(90, true);
    const PixelArray kept = f.filter.ROTATE(90, false);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const int32_t sx = 3 - (y - 2), sy = 2 + (x - 3);
            if (sx >= 0 && sx < 7 && sy >= 0 && sy < 5) {
                expectFrom(black, src, x, y, sx, sy);
                expectFrom(kept, src, x, y, sx, sy);
            } else {
                expectBlack(black, src, x, y);
                expectFrom(kept, src, x, y, x, y);
            }
        }
}

TEST(Rotation, QuarterTurnOverManyTilesReportsEveryRow) {
    // 150 x 70: cx = 74, cy = 34; output (x, y) comes from (108 - y, x - 40).
    const PixelArray src = makePicture(150, 70, [](int32_t x, int32_t y, int c) -> uint8_t {
        return c == 0 ? uint8_t(x) : c == 1 ? uint8_t(y) : c == 2 ? 200 : 3;
    });
    FilterFixture f(src);
    FakeClock clock(1000, 20);
    ProgressLog log(f.filter);
    const PixelArray out = f.filter.ROTATE(90, true);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 150; ++x) {
            const int32_t sx = 108 - y, sy = x - 40;
            if (sx >= 0 && sx < 150 && sy >= 0 && sy < 70)
                ASSERT_EQ(out.at(0, x, y), sx) << x << "," << y;
            else
                ASSERT_EQ(out.at(2, x, y), 0) << x << "," << y;
        }
    ASSERT_EQ(log.events.size(), 71u);
    for (int32_t y = 0; y < 70; ++y) EXPECT_EQ(log.events[size_t(y)], y * 100 / 69);
    EXPECT_EQ(log.events.back(), 100);
}

TEST(Rotation, HalfTurnOddMatchesFlipEvenShiftsOneColumn) {
    const PixelArray odd = codedPicture(7, 5);
    FilterFixture f(odd);
    EXPECT_EQ(f.filter.ROTATE(180, true), f.filter.Flip(true, true));

    // Width 6: cx = 2, so column x takes 4 - x and the last column turns black.
    const PixelArray even = codedPicture(6, 5);
    FilterFixture g(even);
    const PixelArray out = g.filter.ROTATE(180, true);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) expectFrom(out, even, x, y, 4 - x, 4 - y);
        expectBlack(out, even, 5, y);
    }
}

TEST(Rotation, SmoothFloorsItsSourceAndCutsLeftAndTopEdges) {
    // At 90 degrees the cosine is a tiny positive single: sources just left of column 0 or
    // above row 0 floor to -1 and turn black, where truncation would keep them.
    const PixelArray src = codedPicture(5, 5);
    FilterFixture f(src);
    const PixelArray out = f.filter.RotateSmooth(90);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool cut = (x == 0 && (y == 0 || y == 1 || y == 4)) || (x == 1 && y == 4);
            if (cut)
                expectBlack(out, src, x, y);
            else
                expectFrom(out, src, x, y, 4 - y, x);
        }
}

TEST(Rotation, SmoothBlendsAndFadesRightAndBottomEdges) {
    const PixelArray src = makePicture(7, 7, [](int32_t x, int32_t y, int c) -> uint8_t {
        return c < 3 ? uint8_t((x * 37 + y * 11) % 256) : uint8_t(x + 7 * y);
    });
    FilterFixture f(src);
    const PixelArray out = f.filter.RotateSmooth(45);
    const int expected[7][7] = {
        {0, 0, 165, 199, 233, 115, 0},    {0, 113, 147, 180, 214, 249, 38},
        {61, 95, 128, 162, 196, 209, 53}, {43, 76, 110, 144, 178, 212, 214},
        {23, 58, 92, 126, 160, 193, 227}, {0, 39, 74, 108, 141, 175, 94},
        {0, 0, 55, 89, 123, 70, 0},
    };
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(out.at(c, x, y), expected[y][x]) << x << "," << y;
            EXPECT_EQ(out.at(3, x, y), x + 7 * y);
        }
}

TEST(Rotation, RegionBoundsTheBoxOnly) {
    // RotateSmooth computes every pixel of the box, even one the region does not hold.
    const PixelArray src = codedPicture(5, 5);
    cBitFilter f;
    f.setBits(src);
    ProgressLog log(f);
    EXPECT_EQ(f.ROTATE(90), src); // no region: nothing changes
    EXPECT_EQ(f.RotateSmooth(90), src);
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100}));

    ScopedRegion region(0, 0, 5, 5);
    ScopedRegion hole(1, 2, 2, 3);
    CombineRgn(region.get(), region.get(), hole.get(), RegionOp::Diff);
    f.BitsRegion(region.get());
    // Output (x, y) comes from (4 - y, x). RotateSmooth changes the excluded (1, 2) and
    // reads the excluded source (1, 2); ROTATE changes (1, 2) too but will not read (1, 2).
    const PixelArray smooth = f.RotateSmooth(90);
    expectFrom(smooth, src, 1, 2, 2, 1);
    expectFrom(smooth, src, 2, 3, 1, 2);
    const PixelArray nearest = f.ROTATE(90, true);
    expectFrom(nearest, src, 1, 2, 2, 1);
    expectBlack(nearest, src, 2, 3);
}

TEST(Rotation, FlipMirrorsTheWholePictureButNotTheFourthByte) {
    const PixelArray src = codedPicture(6, 4);
    cBitFilter f;
    f.setBits(src);
    ScopedRegion leftHalf(0, 0, 3, 4);
    f.BitsRegion(leftHalf.get());
    const PixelArray h = f.Flip(true, false);
    const PixelArray v = f.Flip(false, true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            expectFrom(h, src, x, y, 5 - x, y);
            expectFrom(v, src, x, y, x, 3 - y);
        }
    f.setBits(h);
    EXPECT_EQ(f.Flip(true, false), src);
}

TEST(Rotation, FlipOnAnEmptyEngineReturnsAnEmptyCopy) {
    cBitFilter f;
    ProgressLog log(f);
    EXPECT_TRUE(f.Flip(true, true).isNull());
    EXPECT_TRUE(f.ROTATE(30).isNull());
    EXPECT_TRUE(f.RotateSmooth(30).isNull());
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100, 100}));
}

// A picture whose border bytes are not 0 either, so that a copy of them shows.
PixelArray withBorder(PixelArray px, uint32_t seed) {
    for (int32_t y = -2; y < px.height() + 2; ++y)
        for (int32_t x = -2; x < px.width() + 2; ++x) {
            if (x >= 0 && x < px.width() && y >= 0 && y < px.height()) continue;
            for (int c = 0; c < 4; ++c) {
                seed = seed * 1664525u + 1013904223u;
                px.at(c, x, y) = uint8_t(seed >> 24);
            }
        }
    return px;
}

const std::pair<bool, bool> kFlips[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string flipName(std::pair<bool, bool> flags) {
    return std::string("Flip(") + (flags.first ? "true" : "false") + ", " +
           (flags.second ? "true" : "false") + ")";
}

// The row kernels against the plain loop: widths below, at and above a vector, odd and even
// heights, a region Flip must ignore, border bytes it must copy, and result storage that held
// another picture.
TEST(Rotation, FlipGivesThePlainLoopsBytesOnEveryPath) {
    for (const auto& [w, h] : {std::pair{67, 23}, std::pair{1, 1}, std::pair{1, 9},
                               std::pair{40, 1}, std::pair{33, 2}, std::pair{150, 8}}) {
        const PixelArray picture = withBorder(randomPicture(w, h, uint32_t(w * 31 + h)), 5);
        const PatchedRegion region(w, h);
        for (const auto& flags : kFlips)
            expectPathsAgree(
                flipName(flags) + " on " + std::to_string(w) + "x" + std::to_string(h), picture,
                region.get(), [flags](cBitFilter& f) { return f.Flip(flags.first, flags.second); },
                Recycled::Poisoned);
    }
}

// A picture large enough for the stores that bypass the caches.
TEST(Rotation, FlipOfALargePictureGivesThePlainLoopsBytes) {
    const PixelArray picture = withBorder(randomPicture(1500, 1500, 77), 8);
    const ScopedRegion all(0, 0, 1500, 1500);
    for (const auto& flags : kFlips)
        expectPathsAgree(
            flipName(flags), picture, all.get(),
            [flags](cBitFilter& f) { return f.Flip(flags.first, flags.second); },
            Recycled::Poisoned);
}

} // namespace
} // namespace tl::test
