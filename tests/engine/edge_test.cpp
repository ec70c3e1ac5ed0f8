/*
 * Checks the edge members of cBitFilter against worked pixels and then against a per-pixel
 * reference: CONTOUR, SKETCH, EMBOSS with Engrave, and RELIEF. Each test wraps a picture in a
 * FilterFixture, which gives the filter a region of the whole picture. It then calls one member
 * and reads blue, green and red back with bgr. CONTOUR and SKETCH both use the per-channel edge
 * value 8 * C - S8 + 255. CONTOUR compares the mean of the clamped values with >=, and SKETCH
 * compares the unclamped mean with >. Pixels on the picture's edge count the zero border as
 * neighbours, and the ring and corner cases rely on that.
 */
#include "neighbourhood_test_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace tl::test {
namespace {

constexpr int32_t kColour = 0x00112233; // red 0x33, green 0x22, blue 0x11
// The same colour in the blue, green, red order that bgr returns.
const std::array<int, 3> kColourBgr = {0x11, 0x22, 0x33};

// Asserts, so the first wrong pixel ends this scan and reports its x, y. Channel 3 must also still
// hold kFourth.
void expectEverywhere(const PixelArray& out, const std::array<int, 3>& want) {
    for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x) {
            ASSERT_EQ(bgr(out, x, y), want) << x << "," << y;
            ASSERT_EQ(out.at(3, x, y), kFourth);
        }
}

// With all three channels at v, an inner pixel's edge value is 8v - 8v + 255 = 255 in each
// channel.
PixelArray flatGrey(int32_t w, int32_t h, uint8_t v) {
    return flatPicture(w, h, v, v, v, kFourth);
}

// The centre of a 3 x 3 picture has blue 0 among blue neighbours of 100, and green and red 200
// among neighbours of 0: per channel 8 * C - S8 + 255 is -545, 1855 and 1855. Clamped they
// average 170, unclamped 1055.
PixelArray mixedCentre() {
    return makePicture(3, 3, [](int32_t x, int32_t y, int c) -> uint8_t {
        if (c == 3) return kFourth;
        const bool centre = x == 1 && y == 1;
        if (c == 0) return centre ? 0 : 100;
        return centre ? 200 : 0;
    });
}

TEST(Contour, PaintsWhereTheClampedMeanReachesTheLevel) {
    {
        FilterFixture f(flatGrey(5, 4, 90));
        // Inner pixels give 255 and edge pixels more (720 - 450 + 255 = 525), so every clamped
        // mean is 255. A level of 255 paints, and 256 leaves the clamped grey.
        expectEverywhere(f.filter.CONTOUR(255, kColour), kColourBgr);
        expectEverywhere(f.filter.CONTOUR(256, kColour), grey3(255));
    }
    {
        FilterFixture f(coordPicture(5, 4));
        // Clamped values are never below 0, so a level of 0 paints every pixel, whatever the
        // picture.
        const PixelArray out = f.filter.CONTOUR(0, kColour);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(bgr(out, x, y), kColourBgr);
    }
    FilterFixture f(mixedCentre());
    // 170 >= 170 paints. At 171 the pixel keeps its clamped values 0, 255, 255.
    EXPECT_EQ(bgr(f.filter.CONTOUR(170, kColour), 1, 1), kColourBgr);
    EXPECT_EQ(bgr(f.filter.CONTOUR(171, kColour), 1, 1), (std::array<int, 3>{0, 255, 255}));
}

TEST(Sketch, PaintsWhereTheUnclampedMeanPassesTheLevel) {
    {
        FilterFixture f(flatGrey(6, 5, 100));
        // Inner pixels give exactly 255, which does not pass 255, so with BW they go black. An
        // edge pixel counts border zeros (800 - 500 + 255 = 555) and turns white.
        const PixelArray out = f.filter.SKETCH(255, true, kColour);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const bool ring = x == 0 || y == 0 || x == 5 || y == 4;
                ASSERT_EQ(bgr(out, x, y), grey3(ring ? 255 : 0)) << x << "," << y;
            }
        // At 254 the inner 255 passes too, so every pixel takes the colour.
        expectEverywhere(f.filter.SKETCH(254, false, kColour), kColourBgr);
    }
    {
        // No mean can pass 8 * 255 + 255: with BW false the picture comes back as it was.
        const PixelArray in = coordPicture(5, 4);
        FilterFixture f(in);
        EXPECT_TRUE(f.filter.SKETCH(2295, false, kColour) == in);
    }
    FilterFixture f(mixedCentre());
    EXPECT_EQ(bgr(f.filter.SKETCH(1054, true, kColour), 1, 1), grey3(255));
    EXPECT_EQ(bgr(f.filter.SKETCH(1055, true, kColour), 1, 1), grey3(0));
    // Without BW, a pixel whose mean does not pass keeps its source values 0, 200, 200, not the
    // edge values CONTOUR writes.
    EXPECT_EQ(bgr(f.filter.SKETCH(1054, false, kColour), 1, 1), kColourBgr);
    EXPECT_EQ(bgr(f.filter.SKETCH(1055, false, kColour), 1, 1), (std::array<int, 3>{0, 200, 200}));
}

TEST(Emboss, FlatPicturesAndDepthZeroGiveMidGrey) {
    {
        FilterFixture f(flatGrey(5, 4, 77));
        // Every difference is zero, so any depth gives the mid grey 128.
        expectEverywhere(f.filter.EMBOSS(10), grey3(128));
        expectEverywhere(f.filter.Engrave(10), grey3(128));
    }
    FilterFixture f(makePicture(5, 4, [](int32_t x, int32_t y, int c) {
        return c == 3 ? kFourth : uint8_t(x * 37 + y * 11 + c * 50);
    }));
    // Depth 0 scales every difference to 0, whatever the picture.
    expectEverywhere(f.filter.EMBOSS(0), grey3(128));
}

// The pixel (1, 1) of a 3 x 3 picture against its lower-right neighbour (2, 2).
TEST(Emboss, RoundsTheScaledDifferenceHalfToEven) {
    // Per channel t is 128 plus (c - diag) times a tenth of Factor. In the first case that is 128
    // + 1 * 0.5 = 128.5, which rounds to the even 128.
    struct Case {
        const char* name;
        bool engrave;
        int32_t factor;
        std::array<int, 3> c, diag;
        int want;
    };
    const Case cases[] = {
        {"128.5", false, 5, {101, 101, 101}, {100, 100, 100}, 128},
        {"129.5", false, 5, {103, 103, 103}, {100, 100, 100}, 130},
        {"engrave 126.5", true, 5, {103, 103, 103}, {100, 100, 100}, 126},
        // depth 0.3 held in single precision is a little above 0.3: 204.500003 rounds up
        {"single depth", false, 3, {255, 255, 255}, {0, 0, 0}, 205},
        // |-200 + 128| = 72: the magnitude, not a clamp
        {"magnitude", false, 50, {0, 0, 0}, {40, 40, 40}, 72},
        // t = 128, 138, 149: (415) \ 3
        {"mean of channels", false, 10, {10, 20, 30}, {10, 10, 9}, 138},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pixel besides these two is 0.
        FilterFixture f(makePicture(3, 3, [&](int32_t x, int32_t y, int ch) -> uint8_t {
            if (ch == 3) return kFourth;
            if (x == 1 && y == 1) return uint8_t(c.c[size_t(ch)]);
            if (x == 2 && y == 2) return uint8_t(c.diag[size_t(ch)]);
            return 0;
        }));
        // Engrave subtracts the scaled difference: 128 - 3 * 0.5 = 126.5, which rounds to the even
        // 126.
        const PixelArray out = c.engrave ? f.filter.Engrave(c.factor) : f.filter.EMBOSS(c.factor);
        EXPECT_EQ(bgr(out, 1, 1), grey3(c.want));
    }
}

TEST(Emboss, LastColumnAndRowRepeatTheirNeighbours) {
    const PixelArray in = coordPicture(4, 3);
    {
        FilterFixture f(in);
        const PixelArray out = f.filter.EMBOSS(20);
        // The last column and row have no lower-right neighbour in the picture, so they copy the
        // column and row before them.
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(bgr(out, 3, y), bgr(out, 2, y));
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bgr(out, x, 2), bgr(out, x, 1));
        // d = -1 in blue and green, -2 in red: t = 126, 126, 124
        EXPECT_EQ(bgr(out, 1, 1), grey3(125));
    }
    // With only the last column in the region, it repeats the source beside it.
    FilterFixture f(in);
    ScopedRegion last(3, 0, 4, 3);
    f.filter.BitsRegion(last.get());
    const PixelArray out = f.filter.EMBOSS(20);
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(bgr(out, 3, y), (std::array<int, 3>{2, y, 2 + y}));
}

// With the largest Factor a difference of 11 scales past 32 bits: that t keeps the value it
// held before (128 from the flat pixels). A difference of 1 still fits and saturates the grey.
TEST(Emboss, ScaledDifferencesBeyond32BitsKeepThePreviousValue) {
    // A tenth of INT32_MAX is about 214748364.7. Times 1 plus 128 fits and is far past 255, but
    // times 11 is about 2.36 billion, beyond 32 bits.
    for (const auto& [value, want] : {std::pair{1, 255}, std::pair{11, 128}}) {
        SCOPED_TRACE(value);
        // Zeros with one value at (2, 1): (1, 0) has it as its lower-right neighbour, (2, 1) sees
        // the zero at (3, 2), and (0, 0) sees only zeros.
        std::vector<int> g(12, 0);
        g[1 * 4 + 2] = value; // (2, 1)
        FilterFixture f(greyGrid(4, 3, g));
        const PixelArray out = f.filter.EMBOSS(std::numeric_limits<int32_t>::max());
        EXPECT_EQ(bgr(out, 0, 0), grey3(128));
        EXPECT_EQ(bgr(out, 1, 0), grey3(want)); // d = -value
        EXPECT_EQ(bgr(out, 2, 1), grey3(want)); // d = value
    }
}

TEST(Relief, WorkedCornersOfAFlatPicture) {
    FilterFixture f(flatGrey(5, 4, 100));
    const PixelArray out = f.filter.RELIEF();
    // Each channel is C + 2 * upper-left + up + left - right - down - 2 * lower-right, halved,
    // plus 50. Inside a flat 100 this gives 100 / 2 + 50 = 100.
    EXPECT_EQ(bgr(out, 2, 2), grey3(100));
    // Upper-left, up and left are border zeros here: (100 - 100 - 100 - 200) / 2 + 50.
    EXPECT_EQ(bgr(out, 0, 0), grey3(0));   // -100, clamped
    EXPECT_EQ(bgr(out, 4, 3), grey3(255)); // 300, clamped
    // Besides itself, (4, 0) has only a left and a lower 100: (100 + 100 - 100) / 2 + 50 = 100.
    // (0, 3) likewise has up and right.
    EXPECT_EQ(bgr(out, 4, 0), grey3(100));
    EXPECT_EQ(bgr(out, 0, 3), grey3(100));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(out.at(3, x, y), kFourth);
    // -1 \ 2 is 0 (toward zero): 50, not 49.
    FilterFixture g(greyGrid(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0}));
    // At (1, 1) only the right neighbour is 1, so the sum is -1.
    EXPECT_EQ(bgr(g.filter.RELIEF(), 1, 1), grey3(50));
}

TEST(EdgeFilters, EmptyPictureStaysEmpty) {
    // CONTOUR and SKETCH are called here without a colour.
    for (const RefusedCall& c :
         std::vector<RefusedCall>{{"CONTOUR", [](cBitFilter& f) { return f.CONTOUR(100); }},
                                  {"SKETCH", [](cBitFilter& f) { return f.SKETCH(100, true); }},
                                  {"EMBOSS", [](cBitFilter& f) { return f.EMBOSS(10); }},
                                  {"Engrave", [](cBitFilter& f) { return f.Engrave(10); }},
                                  {"RELIEF", [](cBitFilter& f) { return f.RELIEF(); }}})
        expectEmptyStaysEmpty(c);
}

} // namespace
} // namespace tl::test

namespace tl::test {
namespace {

// CONTOUR, SKETCH and RELIEF written out pixel by pixel, as a check on the two-pixel vector
// loops (odd widths leave a last pixel to the single-pixel path).
TEST(EdgeFilters, MatchTheirFormulasOnVariedPictures) {
    const PixelArray in = randomPicture(29, 13, 11);
    // Reads one pixel past the picture land on its zero border.
    auto C = [&](int c, int32_t x, int32_t y) { return int(in.at(c, x, y)); };
    auto edgeV = [&](int c, int32_t x, int32_t y) {
        int s8 = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (i || j) s8 += C(c, x + i, y + j);
        // The result ranges from -2040 + 255 to 2295.
        return 8 * C(c, x, y) - s8 + 255;
    };
    auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    const auto col = std::array<uint8_t, 3>{0x11, 0x22, 0x33};
    // 600 is above any clamped mean, so CONTOUR cannot paint there while SKETCH's unclamped mean
    // still can.
    for (int32_t factor : {0, 100, 170, 255, 600}) {
        SCOPED_TRACE(factor);
        RingFixture f(in, 6, 3, 20, 9);
        // Each expectation starts as a copy of the source, so pixels the region does not hold stay
        // as they were.
        PixelArray contour = in, sketch = in, sketchBW = in, relief = in;
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 29; ++x) {
                if (!f.holds(x, y)) continue;
                int clamped[3], sum = 0;
                for (int c = 0; c < 3; ++c) {
                    clamped[c] = clamp(edgeV(c, x, y));
                    sum += edgeV(c, x, y);
                    const int r = C(c, x, y) + 2 * C(c, x - 1, y - 1) + C(c, x, y - 1) +
                                  C(c, x - 1, y) - C(c, x + 1, y) - C(c, x, y + 1) -
                                  2 * C(c, x + 1, y + 1);
                    // Integer division truncates toward zero, as in RELIEF's worked case.
                    relief.at(c, x, y) = clamp(r / 2 + 50);
                }
                const bool paintC = (clamped[0] + clamped[1] + clamped[2]) / 3 >= factor;
                // Integer means: a clamped sum of 512 gives 170, which meets a level of 170.
                const bool paintS = sum / 3 > factor;
                for (int c = 0; c < 3; ++c) {
                    contour.at(c, x, y) = paintC ? col[size_t(c)] : uint8_t(clamped[c]);
                    // Without BW only painted pixels change. With BW every held pixel becomes 255
                    // or 0.
                    if (paintS) sketch.at(c, x, y) = col[size_t(c)];
                    sketchBW.at(c, x, y) = paintS ? 255 : 0;
                }
            }
        EXPECT_TRUE(f.filter.CONTOUR(factor, kColour) == contour);
        EXPECT_TRUE(f.filter.SKETCH(factor, false, kColour) == sketch);
        EXPECT_TRUE(f.filter.SKETCH(factor, true, kColour) == sketchBW);
        EXPECT_TRUE(f.filter.RELIEF() == relief);
    }
}

} // namespace
} // namespace tl::test
