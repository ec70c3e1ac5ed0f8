// Gradients, spot light, grid and plain fill.
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <limits>
#include <vector>

namespace tl::test {
namespace {

using Bgr = Rgb;

// A picture whose every pixel differs, fourth byte 7.
PixelArray rampPicture(int32_t w, int32_t h) {
    // Each colour byte wraps modulo 256 through the uint8_t cast, so pixel (1, 2) has blue 40 + 13
    // + 58 = 111; the fixed fourth byte lets tests see that channel pass through untouched.
    return makePicture(w, h, [](int32_t x, int32_t y, int c) {
        return c == 3 ? uint8_t(7) : uint8_t(40 + 13 * x + 29 * y + 51 * c);
    });
}

// Blue 30, green 20, red 10.
constexpr int32_t kColour2 = 0x1E140A;

// Start and end coincide, so neither gradient has any length: both calls must return the picture
// as it was and post no progress, even with the fake clock ticking.
TEST(Gradients, CoincidentPointsGiveCopyAndNoProgress) {
    FakeClock clock(1000, 20);
    const PixelArray px = rampPicture(6, 4);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    EXPECT_EQ(f.filter.GradientCircular(3, 2, 3, 2, 0, kColour2, 100, 1), px);
    EXPECT_EQ(f.filter.GradientLinear(1, 1, 1, 1, 0, kColour2, 100, 3), px);
    EXPECT_TRUE(log.events.empty());
}

TEST(Gradients, CircularRunsLinearlyToTheRim) {
    const PixelArray px = rampPicture(9, 6);
    FilterFixture f(px);
    // L = 4, so t steps by quarters; the halves round to even.
    const PixelArray out = f.filter.GradientCircular(0, 0, 4, 0, 0, kColour2, 100, 1);
    // Colour1 is 0, so each channel is t × Colour2 with t = distance / 4: (1, 0) gives 7.5, 5,
    // 2.5, which round to 8, 5, 2; (3, 4) lies 5 away, past the rim, and stays at Colour2.
    const struct {
        int32_t x, y;
        Bgr bgr;
    } cases[] = {{0, 0, {0, 0, 0}},    {1, 0, {8, 5, 2}},    {2, 0, {15, 10, 5}},
                 {0, 2, {15, 10, 5}},  {3, 0, {22, 15, 8}},  {0, 3, {22, 15, 8}},
                 {4, 0, {30, 20, 10}}, {3, 4, {30, 20, 10}}, {8, 5, {30, 20, 10}}};
    for (const auto& c : cases) EXPECT_EQ(bgrAt(out, c.x, c.y), c.bgr) << c.x << "," << c.y;
    // The fourth byte keeps the ramp picture's 7.
    EXPECT_EQ(out.at(3, 5, 5), 7);

    // A centre inside the picture: both sides of it alike.
    const PixelArray mid = f.filter.GradientCircular(4, 2, 8, 2, 0, kColour2, 100, 1);
    // The rim (8, 2) is 4 from the centre (4, 2), so each column left or right adds a quarter,
    // mirrored about column 4.
    const Bgr row2[9] = {{30, 20, 10}, {22, 15, 8}, {15, 10, 5}, {8, 5, 2},   {0, 0, 0},
                         {8, 5, 2},    {15, 10, 5}, {22, 15, 8}, {30, 20, 10}};
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(bgrAt(mid, x, 2), row2[x]) << x;
    // Vertical distance uses the same scale: 2 rows up gives half, and 3 rows down gives 22.5, 15,
    // 7.5, which round to 22, 15, 8.
    EXPECT_EQ(bgrAt(mid, 4, 0), (Bgr{15, 10, 5}));
    EXPECT_EQ(bgrAt(mid, 4, 5), (Bgr{22, 15, 8}));
}

TEST(Gradients, CircularDistancesPastThirtyTwoBits) {
    // The pixel lies 50000 from the centre: its squared distance passes 2^31.
    FilterFixture f(flatPicture(1, 1, 200, 200, 200));
    // L = 100000 and the pixel sits at half of it, so t = 0.5 and the colour halves to 15, 10, 5;
    // 50000² = 2.5e9 would overflow a signed 32-bit square.
    const PixelArray out = f.filter.GradientCircular(-50000, 0, 50000, 0, 0, kColour2, 100, 1);
    EXPECT_EQ(bgrAt(out, 0, 0), (Bgr{15, 10, 5}));
}

TEST(Gradients, CircularRingsAndFrequencyCut) {
    FilterFixture f(flatPicture(130, 1, 9, 9, 9));
    // Frequency 3 over L = 100: t = sin²(2π d / 100), continuing past the rim.
    const PixelArray rings = f.filter.GradientCircular(0, 0, 100, 0, 0, 0xC8C8C8, 100, 3);
    // At d = 10, sin²(0.2π) = 0.3455 gives 69.1 → 69; the pattern repeats every 50, dark at 0, 50
    // and 100 and a full 200 at 25, 75 and 125.
    const std::pair<int32_t, int> expected[] = {{0, 0},    {10, 69}, {25, 200}, {50, 0},
                                                {75, 200}, {100, 0}, {125, 200}};
    for (const auto& [x, v] : expected) EXPECT_EQ(bgrAt(rings, x, 0), (Bgr{v, v, v})) << x;

    // (Frequency - 1) π above L = 4 is cut to 4: t = sin²(d).
    for (int32_t freq : {3, 20}) {
        // Both 2π ≈ 6.3 and 19π ≈ 59.7 exceed 4, so both frequencies give the same pixels: sin²1 ×
        // 100 = 70.8 → 71, sin²2 × 100 = 82.7 → 83, sin²3 × 100 = 2.0 → 2.
        const PixelArray cut = f.filter.GradientCircular(0, 0, 4, 0, 0, 0x646464, 100, freq);
        EXPECT_EQ(bgrAt(cut, 1, 0), (Bgr{71, 71, 71}));
        EXPECT_EQ(bgrAt(cut, 2, 0), (Bgr{83, 83, 83}));
        EXPECT_EQ(bgrAt(cut, 3, 0), (Bgr{2, 2, 2}));
    }
}

TEST(Gradients, LinearAlongEachDirection) {
    FilterFixture f(rampPicture(8, 8));
    // Forwards along x: behind the start Color1, beyond the end Color2.
    const PixelArray fwd = f.filter.GradientLinear(2, 0, 6, 0, 0, kColour2, 100, 1);
    // Row 3 is off the line's own row, but the line runs along x, so only x counts: t = (x − 2) /
    // 4, which is 0 up to column 2 and 1 from column 6 on.
    const Bgr row[] = {{0, 0, 0},   {0, 0, 0},   {0, 0, 0},    {8, 5, 2},
                       {15, 10, 5}, {22, 15, 8}, {30, 20, 10}, {30, 20, 10}};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(bgrAt(fwd, x, 3), row[x]) << x;

    // Backwards (dx < 0): the same ramp mirrored (on the start's row, where sin θ plays no part).
    const PixelArray back = f.filter.GradientLinear(6, 0, 2, 0, 0, kColour2, 100, 1);
    // Pixel x lies 6 − x past the start, which matches row[8 − x]; x = 0 would read past the
    // array, so it uses row[7], which is also Colour2.
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(bgrAt(back, x, 0), row[x == 0 ? 7 : 8 - x]) << x;

    // Straight down (dx = 0): the angle is held in single precision, so cos θ is a hair above
    // 0 and a pixel three columns across tips red's 2.5 up to 3.
    const PixelArray down = f.filter.GradientLinear(0, 2, 0, 6, 0, kColour2, 100, 1);
    EXPECT_EQ(bgrAt(down, 0, 1), (Bgr{0, 0, 0}));
    EXPECT_EQ(bgrAt(down, 0, 3), (Bgr{8, 5, 2}));
    EXPECT_EQ(bgrAt(down, 3, 3), (Bgr{8, 5, 3}));
    // Three rows past the start gives t = 0.75: 22.5, 15, 7.5 round to 22, 15, 8.
    EXPECT_EQ(bgrAt(down, 0, 5), (Bgr{22, 15, 8}));
    EXPECT_EQ(bgrAt(down, 5, 7), (Bgr{30, 20, 10}));
    // Straight up (dy < 0 with dx = 0).
    const PixelArray up = f.filter.GradientLinear(0, 6, 0, 2, 0, kColour2, 100, 1);
    // Reversed: below the start at row 6 the colour stays Colour1, and t grows as y falls,
    // reaching Colour2 past row 2.
    EXPECT_EQ(bgrAt(up, 0, 7), (Bgr{0, 0, 0}));
    EXPECT_EQ(bgrAt(up, 0, 5), (Bgr{8, 5, 2}));
    EXPECT_EQ(bgrAt(up, 0, 3), (Bgr{22, 15, 8}));
    EXPECT_EQ(bgrAt(up, 0, 0), (Bgr{30, 20, 10}));
}

TEST(Gradients, PressureAndOwnColours) {
    const PixelArray px = rampPicture(7, 5);
    FilterFixture f(px);
    // Pressure 0, or −1 for both colours, returns the picture unchanged.
    EXPECT_EQ(f.filter.GradientCircular(1, 1, 5, 4, 0xFFFFFF, 0, 0, 1), px);
    EXPECT_EQ(f.filter.GradientLinear(0, 0, 6, 4, -1, -1, 70, 2), px);
    EXPECT_EQ(f.filter.GradientCircular(2, 2, 6, 2, -1, -1, 100, 4), px);

    // Pressure 200 on one colour: a = 2, b = -1. Results outside a byte keep the copy.
    FilterFixture g(makePicture(3, 1, [](int32_t x, int32_t, int c) {
        const uint8_t v[3][4] = {{100, 100, 100, 0}, {50, 50, 50, 0}, {250, 0, 160, 0}};
        return v[x][c];
    }));
    // Both colours are 100, so 2 × 100 − pixel gives 200 − pixel per channel; pixel 2's blue 250
    // would give −50 and so stays 250, while its red 160 gives 40.
    const PixelArray out = g.filter.GradientLinear(0, 0, 10, 0, 0x646464, 0x646464, 200, 1);
    EXPECT_EQ(bgrAt(out, 0, 0), (Bgr{100, 100, 100})); // 200 - 100
    EXPECT_EQ(bgrAt(out, 1, 0), (Bgr{150, 150, 150})); // 200 - 50
    EXPECT_EQ(bgrAt(out, 2, 0), (Bgr{250, 200, 40}));  // -50 fails, 200, 40
}

TEST(Gradients, RegionAndRowProgress) {
    FakeClock clock(1000, 20);
    const PixelArray px = rampPicture(6, 3);
    cBitFilter filter;
    filter.setBits(px);
    ScopedRegion left(0, 0, 3, 3);
    filter.BitsRegion(left.get());
    ProgressLog log(filter);
    // White covers the three left columns only; columns 3 to 5 keep the picture.
    const PixelArray out = filter.GradientLinear(0, 0, 5, 0, 0xFFFFFF, 0xFFFFFF, 100, 1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(bgrAt(out, x, y), (x < 3 ? Bgr{255, 255, 255} : bgrAt(px, x, y)));
    // One event per row at row × 100 / 2 for rows 0 to 2, then a closing 100.
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 50, 100, 100}));
}

// 11 x 11 picture, centre (5, 5).
TEST(Light, FlatDiscAtFullDefinition) {
    FilterFixture f(flatPicture(11, 11, 100, 230, 0, 3));
    // R = 10 × 0.3 = 3: d² < 9 is lit, the rim d² = 9 is not.
    const PixelArray out = f.filter.Light(0.5f, 0.5f, 0.3f, 50, 100);
    // At definition 100 each lit pixel gains the full 50 per channel: 100 → 150, 230 → 280 clamped
    // to 255, 0 → 50.
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 11; ++x) {
            const int d2 = (x - 5) * (x - 5) + (y - 5) * (y - 5);
            EXPECT_EQ(bgrAt(out, x, y), (d2 < 9 ? Bgr{150, 255, 50} : Bgr{100, 230, 0}))
                << x << "," << y;
            EXPECT_EQ(out.at(3, x, y), 3);
        }
}

TEST(Light, SoftSpotFallsToNothingAtTheRim) {
    FilterFixture f(flatPicture(11, 11, 20, 20, 20));
    // R = 4, iFactor 10: amount = (1 - d / 4) × 10, halves to even.
    const PixelArray out = f.filter.Light(0.5f, 0.5f, 0.4f, 10, 0);
    // Traced: (1, 1) is 1.414 away, giving 6.46 → 6; (3, 2) is 3.606 away, giving 0.99 → 1; (3, 3)
    // is 4.24 away, past the rim, so it gets 0.
    const struct {
        int32_t dx, dy, amount;
    } cases[] = {{0, 0, 10}, {1, 0, 8},   {-1, 0, 8}, {0, 2, 5}, {3, 0, 2},  {-3, 0, 2}, {1, 1, 6},
                 {2, 1, 4},  {-2, -1, 4}, {3, 2, 1},  {4, 0, 0}, {-4, 0, 0}, {3, 3, 0}};
    for (const auto& c : cases) {
        const int v = 20 + c.amount;
        EXPECT_EQ(bgrAt(out, 5 + c.dx, 5 + c.dy), (Bgr{v, v, v})) << c.dx << "," << c.dy;
    }
}

TEST(Light, NegativeAmountStopsAtZero) {
    FilterFixture f(flatPicture(5, 5, 20, 100, 255));
    const PixelArray out = f.filter.Light(0.5f, 0.5f, 0.5f, -50, 100);
    // −50 at full definition takes blue 20 to −30, which is held at 0, green to 50 and red to 205.
    EXPECT_EQ(bgrAt(out, 2, 2), (Bgr{0, 50, 205}));
}

TEST(Light, OverflowAndEmptyRadiusLeaveThePicture) {
    FakeClock clock(1000, 20);
    const PixelArray px = rampPicture(11, 11);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    // Definition 300 makes the rim three times the centre: 6e9 does not fit 32 bits.
    EXPECT_EQ(f.filter.Light(0.5f, 0.5f, 0.3f, 2000000000, 300), px);
    // The refused call still ends with the closing 100.
    EXPECT_EQ(log.events.back(), 100);
    log.events.clear();
    // A centre far outside the picture lights nothing and posts only the closing 100.
    EXPECT_EQ(f.filter.Light(1e10f, 0.5f, 0.3f, 50, 100), px);
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
    log.events.clear();
    // R = 10 × 0.04 rounds to 0: nothing lit, no row percent (divisor 0).
    EXPECT_EQ(f.filter.Light(0.5f, 0.5f, 0.04f, 50, 100), px);
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
}

TEST(Light, CornerCentreUnderARegion) {
    FilterFixture whole(flatPicture(11, 11, 10, 10, 10));
    const PixelArray out = whole.filter.Light(0.0f, 0.0f, 0.3f, 40, 100);
    // Centre at the corner (0, 0) with R = 3: (2, 2) at d² = 8 is lit and (3, 0) at d² = 9 is not;
    // 10 + 40 = 50.
    EXPECT_EQ(bgrAt(out, 0, 0), (Bgr{50, 50, 50}));
    EXPECT_EQ(bgrAt(out, 2, 2), (Bgr{50, 50, 50}));
    EXPECT_EQ(bgrAt(out, 3, 0), (Bgr{10, 10, 10}));

    cBitFilter f;
    f.setBits(flatPicture(11, 11, 10, 10, 10));
    ScopedRegion noFirstColumn(1, 0, 11, 11);
    f.BitsRegion(noFirstColumn.get());
    const PixelArray part = f.Light(0.0f, 0.0f, 0.3f, 40, 100);
    // The region leaves out column 0, so the centre pixel itself stays unlit while (1, 0) beside
    // it is lit.
    EXPECT_EQ(bgrAt(part, 0, 0), (Bgr{10, 10, 10}));
    EXPECT_EQ(bgrAt(part, 1, 0), (Bgr{50, 50, 50}));
}

TEST(Light, PercentRunsOverTheDiameter) {
    FakeClock clock(1000, 20);
    FilterFixture f(flatPicture(5, 5, 1, 1, 1));
    ProgressLog log(f.filter);
    f.filter.Light(0.5f, 0.5f, 0.5f, 10, 100); // R = 2
    // R = 2 spans rows −2 to 2 around the centre: five rows at 25 each over a diameter of 4, then
    // the closing 100.
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 25, 50, 75, 100, 100}));
}

constexpr Bgr kBlended{75, 100, 133}; // colour (100, 0, 255) at opacity 128 over (50, 200, 10)

TEST(Grid, LinesBlendedOnceAtOpacity128) {
    FilterFixture f(flatPicture(8, 8, 50, 200, 10, 9));
    const int32_t colour = 0x6400FF; // blue 100, green 0, red 255
    for (bool margins : {false, true}) {
        const PixelArray out = f.filter.Grid(3, 3, margins, colour, 128);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Lines fall where x or y is a multiple of 3; crossings such as (3, 3) get the
                // same colour as plain line pixels, so a pixel on two lines is blended only once.
                // Margins add column 7 and row 7.
                const bool line = x % 3 == 0 || y % 3 == 0 || (margins && (x == 7 || y == 7));
                EXPECT_EQ(bgrAt(out, x, y), (line ? kBlended : Bgr{50, 200, 10}))
                    << margins << " " << x << "," << y;
                EXPECT_EQ(out.at(3, x, y), 9);
            }
    }
}

TEST(Grid, LargeStepsOpacityEndsAndWhiteForMinusOne) {
    const PixelArray px = rampPicture(6, 5);
    FilterFixture f(px);
    // Steps of 50 and 60 exceed the 6 × 5 picture, so only row 0, column 0 and, with margins,
    // column 5 and row 4 are lines; −1 draws white, and opacity 255 replaces the pixel outright.
    const PixelArray out = f.filter.Grid(50, 60, true, -1, 255);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool line = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(bgrAt(out, x, y), (line ? Bgr{255, 255, 255} : bgrAt(px, x, y)));
        }
    // Opacity 0 leaves every pixel as it was.
    EXPECT_EQ(f.filter.Grid(2, 2, true, 0x123456, 0), px);
}

TEST(Grid, LinesStartAtTheRegionBox) {
    const PixelArray px = flatPicture(8, 8, 50, 200, 10);
    cBitFilter f;
    f.setBits(px);
    ScopedRegion box(2, 1, 6, 5);
    f.BitsRegion(box.get());
    // Lines count from the box corner (2, 1), not from 0: column 2, then column 5, which is also
    // the last column, and row 1 plus the last row 4. Outside the box nothing changes.
    const PixelArray out = f.Grid(3, 3, true, 0x6400FF, 128);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            const bool line = inside && (x == 2 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(bgrAt(out, x, y), (line ? kBlended : Bgr{50, 200, 10})) << x << "," << y;
        }
}

TEST(Grid, PercentClimbsTwiceAndBadStepsLeaveThePicture) {
    FakeClock clock(1000, 20);
    const PixelArray px = rampPicture(5, 5);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    f.filter.Grid(2, 2, true, 0, 128);
    // Grid posts two separate climbs from 0 to 100 before the closing 100.
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 50, 100, 0, 50, 100, 100}));
    for (auto [h, v] : {std::pair{0, 2}, {2, 0}, {-1, 3}}) {
        log.events.clear();
        // A zero or negative step in either direction leaves the picture as it was and posts only
        // the closing 100.
        EXPECT_EQ(f.filter.Grid(h, v, true, 0, 128), px);
        EXPECT_EQ(log.events, std::vector<int32_t>{100});
    }
}

TEST(NewDoc, FillsTheWholeBoundingBoxSilently) {
    FakeClock clock(1000, 20);
    const PixelArray px = rampPicture(8, 6);
    cBitFilter f;
    f.setBits(px);
    // An L shape: its bounding box is (1, 1)-(6, 5), though (5, 1) lies outside it.
    const HRGN l = CreateRectRgn(1, 1, 3, 5);
    const HRGN foot = CreateRectRgn(1, 3, 6, 5);
    CombineRgn(l, l, foot, RegionOp::Or);
    DeleteObject(foot);
    ScopedRegion region(l);
    f.BitsRegion(region.get());
    ProgressLog log(f);
    // Each argument counts only by its low byte: 0x107 gives red 7, 0x2FF gives green 255 and −2
    // gives blue 254.
    const PixelArray out = f.NewDoc(0x107, 0x2FF, -2);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool box = x >= 1 && x < 6 && y >= 1 && y < 5;
            // (5, 1) is filled even though it lies outside the L, since the fill covers the
            // bounding box; the fourth byte keeps 7.
            EXPECT_EQ(bgrAt(out, x, y), (box ? Bgr{254, 255, 7} : bgrAt(px, x, y)));
            EXPECT_EQ(out.at(3, x, y), 7);
        }
    // NewDoc posts no progress, not even a closing 100.
    EXPECT_TRUE(log.events.empty());
}

TEST(NewDoc, RenewsTheThrottleTick) {
    FakeClock clock(1000, 0); // frozen
    const PixelArray px = rampPicture(5, 5);
    FilterFixture fresh(px);
    ProgressLog freshLog(fresh.filter);
    fresh.filter.Grid(2, 2, false, 0, 128);
    // With the clock frozen, a fresh filter still lets its first 0 through.
    EXPECT_EQ(freshLog.events, (std::vector<int32_t>{0, 100}));

    FilterFixture f(px);
    ProgressLog log(f.filter);
    f.filter.NewDoc(1, 2, 3);
    f.filter.Grid(2, 2, false, 0, 128);
    // After NewDoc the same Grid posts only the closing 100, so its 0 no longer passes the
    // throttle.
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
}

TEST(Generators, ExtremeArgumentsStayInBounds) {
    // A ring-shaped region: spans, not one rectangle.
    const PixelArray px = rampPicture(9, 7);
    cBitFilter f;
    f.setBits(px);
    const HRGN ring = CreateRectRgn(0, 0, 9, 7);
    const HRGN hole = CreateRectRgn(3, 2, 6, 5);
    // Cutting out the hole leaves rows 2 to 4 made of two separate spans each.
    CombineRgn(ring, ring, hole, RegionOp::Diff);
    DeleteObject(hole);
    ScopedRegion region(ring);
    f.BitsRegion(region.get());
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    // Checks that only pixels inside the ring differ from the picture.
    const auto expectKept = [&](const std::string& name, const PixelArray& out) {
        test::expectOnlyRegionTouched(name, px, out, region.get());
    };
    const ScopedRegion box(0, 0, 9, 7); // NewDoc fills the region's bounding box
    // Every generator gets each extreme value in several argument slots at once, including
    // INT32_MIN and INT32_MAX.
    for (int32_t v : {lo, -1, 0, 1, hi}) {
        const std::string at = "(" + std::to_string(v) + ")";
        expectKept("GradientCircular" + at, f.GradientCircular(v, lo, hi, v, v, -1, v, v));
        expectKept("GradientLinear" + at, f.GradientLinear(lo, v, v, hi, -1, v, v, v));
        // The radius float(v) / 1e9 runs from about −2.1 to 2.1.
        expectKept("Light" + at, f.Light(float(v), 0.5f, float(v) / 1e9f, v, v));
        expectKept("Grid" + at, f.Grid(v, hi, v != 0, v, v));
        // NewDoc is checked against the bounding box instead of the ring, since it fills the whole
        // box.
        test::expectOnlyRegionTouched("NewDoc" + at, px, f.NewDoc(v, v, v), box.get());
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN centre or an infinite radius leaves the picture as it was.
    EXPECT_EQ(f.Light(nan, 0.5f, 0.5f, 10, 10), px);
    EXPECT_EQ(f.Light(0.5f, 0.5f, std::numeric_limits<float>::infinity(), 10, 10), px);
    // The hole keeps the picture.
    EXPECT_EQ(bgrAt(f.Grid(1, 1, true, 0, 255), 4, 3), bgrAt(px, 4, 3));
}

TEST(Generators, NoRegionLeavesThePicture) {
    const PixelArray px = rampPicture(6, 4);
    cBitFilter f;
    f.setBits(px);
    // Without a region every generator returns the picture as it was.
    EXPECT_EQ(f.GradientCircular(0, 0, 3, 3, 0, kColour2, 100, 1), px);
    EXPECT_EQ(f.GradientLinear(0, 0, 3, 3, 0, kColour2, 100, 1), px);
    EXPECT_EQ(f.Light(0.5f, 0.5f, 0.5f, 100, 100), px);
    EXPECT_EQ(f.Grid(2, 2, true, 0, 255), px);
    EXPECT_EQ(f.NewDoc(1, 2, 3), px);

    cBitFilter empty; // no picture at all
    // With no picture set, the result is a null array.
    EXPECT_TRUE(empty.GradientCircular(0, 0, 3, 3, 0, kColour2, 100, 1).isNull());
    EXPECT_TRUE(empty.Light(0.5f, 0.5f, 0.5f, 100, 100).isNull());
    EXPECT_TRUE(empty.Grid(1, 1, true, 0, 255).isNull());
    EXPECT_TRUE(empty.NewDoc(1, 2, 3).isNull());
}

} // namespace
} // namespace tl::test
