/*
 * Tests GLASS, which rebuilds the picture for each style and variant by copying every pixel from a
 * source position found by a sine, cosine or tangent formula. The test pictures store each pixel's
 * own coordinates in blue and green, so from() reads back which source pixel an output came from.
 * A source that rounds to a spot outside the picture, or outside the region, leaves the pixel as
 * it was. Unknown style names or variants give back an unchanged copy and post only a closing
 * progress of 100.
 */
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tl::test {
namespace {

// Blue = x, green = y, red = x + y + 1, fourth byte = 9.
PixelArray codedPicture(int32_t w, int32_t h) {
    return makePicture(w, h, [](int32_t x, int32_t y, int c) -> uint8_t {
        // Coordinates survive as bytes only below 256; the pictures here are at most 24 across.
        const uint8_t v[4] = {uint8_t(x), uint8_t(y), uint8_t(x + y + 1), 9};
        return v[c];
    });
}

// Returns the (blue, green) pair, which is the source column and row the pixel came from.
std::pair<int, int> from(const PixelArray& px, int32_t x, int32_t y) {
    return {px.at(0, x, y), px.at(1, x, y)};
}

TEST(Glass, VerticalRibsTakeCosineShiftedColumns) {
    FilterFixture f(codedPicture(20, 3));
    const PixelArray out = f.filter.GLASS("vertical", 2);
    // x - 10 cos(x) rounded: -10, -4, 6, 13, 11, 2, -4, -1 for columns 0 to 7.
    const int source[8] = {-1, -1, 6, 13, 11, 2, -1, -1};
    for (int32_t x = 0; x < 8; ++x) {
        // −1 marks a source left of the picture; those columns keep their own pixel.
        const int sx = source[x] < 0 ? x : source[x];
        EXPECT_EQ(from(out, x, 1), (std::pair{sx, 1})) << x;
        // The fourth byte 9 comes through with the moved pixel.
        EXPECT_EQ(out.at(3, x, 1), 9);
    }
}

TEST(Glass, SlantingCountsPixelsFromOneOnEveryCall) {
    FilterFixture f(codedPicture(10, 2));
    const PixelArray first = f.filter.GLASS("slanting", 0);
    // n = 1, 2, 3, 4, 5 along row 0: x - 3 sin(n) gives -3, -2, 2, 5, 7.
    EXPECT_EQ(from(first, 0, 0), (std::pair{0, 0}));
    EXPECT_EQ(from(first, 1, 0), (std::pair{1, 0}));
    EXPECT_EQ(from(first, 2, 0), (std::pair{2, 0}));
    EXPECT_EQ(from(first, 3, 0), (std::pair{5, 0}));
    EXPECT_EQ(from(first, 4, 0), (std::pair{7, 0}));
    // A second call gives the same picture, so the count restarts at 1 and does not carry on from
    // the first call.
    EXPECT_EQ(f.filter.GLASS("slanting", 0), first);
}

TEST(Glass, CurtainFillsRowsFromTheTangentColumn) {
    const PixelArray src = codedPicture(5, 4);
    FilterFixture f(src);
    const PixelArray out = f.filter.GLASS("curtain", 0);
    // Each row copies one source column across its whole width, chosen by the row number; for row
    // 2 the column rounds to −2, outside the picture, so that row keeps its pixels.
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(from(out, x, 0), (std::pair{0, 0})); // tan 0 = 0
        EXPECT_EQ(from(out, x, 1), (std::pair{2, 1})); // tan 1 = 1.557
        EXPECT_EQ(from(out, x, 2), (std::pair{x, 2})); // tan 2 = -2.185: unchanged
        EXPECT_EQ(from(out, x, 3), (std::pair{0, 3})); // tan 3 = -0.143
    }
}

TEST(Glass, SourcesComeOnlyFromTheRegion) {
    // The region misses column 1. "curtain" 1 copies column tan(x) rounded: 0, 2, -2, 0, 1, -3.
    const PixelArray src = codedPicture(6, 3);
    cBitFilter f;
    f.setBits(src);
    ScopedRegion region(0, 0, 6, 3);
    ScopedRegion column(1, 0, 2, 3);
    CombineRgn(region.get(), region.get(), column.get(), RegionOp::Diff);
    f.BitsRegion(region.get());
    const PixelArray out = f.GLASS("curtain", 1);
    // Column 4 would read column 1, which the region leaves out, so it keeps itself; columns 2 and
    // 5 point outside the picture. Column 1, though outside the region, still takes column 2.
    const int source[6] = {0, 2, 2, 0, 4, 5};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(from(out, x, 2), (std::pair{source[x], 2})) << x;
}

TEST(Glass, UnknownStyleOrVariantReturnsAnUnchangedCopy) {
    const PixelArray src = codedPicture(8, 5);
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"Slanting", 0}, {"slanting", 2}, {"curtain", 4}, {"vertical", -1}, {"", 0}};
    FilterFixture f(src);
    f.filter.GLASS("squary", 1); // an earlier call leaves nothing behind
    for (const auto& [style, variant] : cases) {
        ProgressLog log(f.filter);
        // Case matters, so "Slanting" is unknown. Each call returns the picture and posts only
        // 100.
        EXPECT_EQ(f.filter.GLASS(style, variant), src) << style << variant;
        EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
    }
}

TEST(Glass, EveryKnownStyleChangesTheTestPicture) {
    const PixelArray src = codedPicture(24, 24);
    FilterFixture f(src);
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"slanting", 0},   {"slanting", 1},   {"vertical", 0},   {"vertical", 1}, {"vertical", 2},
        {"horizontal", 0}, {"horizontal", 1}, {"horizontal", 2}, {"squary", 0},   {"squary", 1},
        {"squary", 2},     {"curtain", 0},    {"curtain", 1},    {"curtain", 2},  {"curtain", 3}};
    for (const auto& [style, variant] : cases) {
        const PixelArray out = f.filter.GLASS(style, variant);
        // Every listed style and variant must move at least one pixel of the 24 × 24 picture.
        EXPECT_NE(out, src) << style << variant;
    }
    // Spot checks of the formulas: "horizontal" 1 row 4 from 4 - 3 sin 4 = 6.27;
    // "squary" 1 (4, 4) from 4 - 5 sin 4 = 7.78 on both axes; "curtain" 3 (2, 5) from row
    // tan 2 + tan 5 = -5.57, outside; "curtain" 2 (4, 1) from column tan 4 tan 1 = 1.80.
    EXPECT_EQ(from(f.filter.GLASS("horizontal", 1), 3, 4), (std::pair{3, 6}));
    EXPECT_EQ(from(f.filter.GLASS("squary", 1), 4, 4), (std::pair{8, 8}));
    // −5.57 rounds to −6, outside the picture, so the pixel stays at (2, 5).
    EXPECT_EQ(from(f.filter.GLASS("curtain", 3), 2, 5), (std::pair{2, 5}));
    EXPECT_EQ(from(f.filter.GLASS("curtain", 2), 4, 1), (std::pair{2, 1}));
}

} // namespace
} // namespace tl::test
