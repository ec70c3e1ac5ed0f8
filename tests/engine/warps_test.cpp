#include "engine_test_util.h"
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace tl::test {
namespace {

using Warp = std::function<PixelArray(cBitFilter&)>;

// Where output pixel (x, y) of a coordinate picture took its colours from.
std::pair<int, int> from(const PixelArray& px, int32_t x, int32_t y) {
    return {px.at(0, x, y), px.at(1, x, y)};
}

bool isBlack(const PixelArray& px, int32_t x, int32_t y) {
    return px.at(0, x, y) == 0 && px.at(1, x, y) == 0 && px.at(2, x, y) == 0;
}

// A coordinate picture whose fourth byte varies, so a move of it would show.
PixelArray codedPicture(int32_t w, int32_t h) {
    return makePicture(w, h, [](int32_t x, int32_t y, int c) -> uint8_t {
        if (c == 0) return uint8_t(x);
        if (c == 1) return uint8_t(y);
        if (c == 2) return uint8_t(x + y + 1); // never 0, so black always shows
        return uint8_t(x * 3 + y);
    });
}

TEST(Warps, NeutralArgumentsReturnAnEqualCopy) {
    const PixelArray src = codedPicture(101, 101);
    const std::vector<std::pair<const char*, Warp>> cases = {
        {"FOLD", [](cBitFilter& f) { return f.FOLD(0, 0); }},
        {"STRETCH", [](cBitFilter& f) { return f.STRETCH(0, 0); }},
        {"TWIRL", [](cBitFilter& f) { return f.TWIRL(0, 0); }},
        {"WAVES", [](cBitFilter& f) { return f.WAVES(30, 0, 10); }},
        {"DIFFUSE", [](cBitFilter& f) { return f.DIFFUSE(0, 0); }},
        {"LENS", [](cBitFilter& f) { return f.LENS(0.5f, 0.5f, 0.3f, 0); }},
    };
    for (const auto& [name, warp] : cases) {
        FilterFixture f(src);
        EXPECT_EQ(warp(f.filter), src) << name;
        EXPECT_EQ(f.filter.bitsRef(), src) << name;
    }
}

TEST(Warps, WithoutRegionOnlyTheFinalProgress) {
    const PixelArray src = codedPicture(9, 7);
    const std::vector<Warp> warps = {
        [](cBitFilter& f) { return f.BEND(50); },
        [](cBitFilter& f) { return f.FOLD(40, 40); },
        [](cBitFilter& f) { return f.TWIRL(40, 30); },
        [](cBitFilter& f) { return f.STRETCH(40, 40); },
        [](cBitFilter& f) { return f.DIFFUSE(5, 5); },
        [](cBitFilter& f) { return f.WAVES(20, 20); },
    };
    for (const Warp& warp : warps) {
        cBitFilter f;
        f.setBits(src);
        ProgressLog log(f);
        EXPECT_EQ(warp(f), src);
        EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
    }
}

TEST(Warps, BendWorkedValues) {
    FilterFixture f(codedPicture(101, 101));
    const PixelArray out = f.filter.BEND(0);
    EXPECT_EQ(from(out, 50, 60), (std::pair{0, 80}));
    EXPECT_EQ(from(out, 60, 50), (std::pair{75, 80}));
    EXPECT_EQ(from(out, 40, 50), (std::pair{25, 80}));
    EXPECT_EQ(from(out, 50, 40), (std::pair{50, 80}));  // angle of (-10, 0) is half a turn
    EXPECT_EQ(from(out, 50, 50), (std::pair{25, 100})); // angle of (0, 0) is minus a quarter
    EXPECT_EQ(out.at(3, 50, 60), 50 * 3 + 60);          // fourth byte stays

    // k = 0: everything comes from the bottom row.
    const PixelArray flat = f.filter.BEND(-200);
    for (int32_t y = 0; y < 101; ++y)
        for (int32_t x = 0; x < 101; ++x) ASSERT_EQ(flat.at(1, x, y), 100) << x << "," << y;
}

TEST(Warps, TwirlWorkedValuesAndHalfTurn) {
    FilterFixture f(codedPicture(101, 101));
    const PixelArray out = f.filter.TWIRL(10, 0);
    EXPECT_EQ(from(out, 60, 50), (std::pair{60, 48}));
    EXPECT_EQ(from(out, 50, 60), (std::pair{52, 60}));
    EXPECT_EQ(from(out, 70, 70), (std::pair{77, 56}));
    EXPECT_EQ(from(out, 50, 50), (std::pair{50, 50}));

    const PixelArray half = f.filter.TWIRL(0, 180);
    for (int32_t y = 0; y < 101; ++y)
        for (int32_t x = 0; x < 101; ++x)
            ASSERT_EQ(from(half, x, y), (std::pair{100 - x, 100 - y})) << x << "," << y;
}

TEST(Warps, WavesRowMap) {
    FilterFixture f(codedPicture(101, 101));
    const PixelArray out = f.filter.WAVES(25, 25, 0);
    const int expected[] = {0, 4, 7, 9, 10, 10, 9, 8};
    for (int32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(from(out, 0, y), (std::pair{0, expected[y]})) << y;
        EXPECT_EQ(from(out, 77, y), (std::pair{77, expected[y]})) << y;
        EXPECT_EQ(out.at(3, 77, y), 77 * 3 + y);
    }
}

TEST(Warps, WavesUsesTheSingleHalfTurnAndClampsRows) {
    // sin(90 degrees) with this factor is just below 1: y + 0.5 * s rounds back to y.
    const PixelArray src = codedPicture(5, 6);
    FilterFixture f(src);
    EXPECT_EQ(f.filter.WAVES(0, 2, 90), src);

    // A shift of 10 rows up: rows 0 to 10 repeat row 0.
    FilterFixture g(codedPicture(3, 15));
    const PixelArray out = g.filter.WAVES(0, 40, 270);
    for (int32_t y = 0; y < 15; ++y) EXPECT_EQ(out.at(1, 1, y), y > 10 ? y - 10 : 0) << y;
}

TEST(Warps, FoldWorkedValuesAndBlackFlag) {
    FilterFixture f(codedPicture(101, 101));
    const PixelArray out = f.filter.FOLD(100, 100, true);
    EXPECT_EQ(from(out, 60, 60), (std::pair{61, 61}));
    EXPECT_EQ(from(out, 60, 50), (std::pair{60, 50}));
    EXPECT_EQ(from(out, 0, 0), (std::pair{25, 25}));
    EXPECT_TRUE(isBlack(out, 100, 100));
    EXPECT_EQ(out.at(3, 100, 100), uint8_t(100 * 3 + 100));

    const PixelArray kept = f.filter.FOLD(100, 100, false);
    EXPECT_EQ(from(kept, 100, 100), (std::pair{100, 100}));
    EXPECT_EQ(kept.at(2, 100, 100), 201);
}

TEST(Warps, StretchWorkedColumnMap) {
    FilterFixture f(codedPicture(101, 101));
    const PixelArray out = f.filter.STRETCH(100, 0);
    EXPECT_TRUE(isBlack(out, 0, 30));
    EXPECT_EQ(from(out, 25, 30), (std::pair{0, 30}));
    EXPECT_EQ(from(out, 60, 30), (std::pair{70, 30}));
    EXPECT_EQ(from(out, 75, 30), (std::pair{100, 30}));
    EXPECT_TRUE(isBlack(out, 100, 30));
}

TEST(Warps, SourceRegionDecidesNotTheDestination) {
    // The region misses columns 60 to 79; its box is still the whole picture.
    const PixelArray src = codedPicture(101, 11);
    cBitFilter f;
    f.setBits(src);
    ScopedRegion region(0, 0, 101, 11);
    ScopedRegion band(60, 0, 80, 11);
    CombineRgn(region.get(), region.get(), band.get(), RegionOp::Diff);
    f.BitsRegion(region.get());
    // STRETCH(100, 0) with cx = 50: column x takes column 2x - 50.
    const PixelArray black = f.STRETCH(100, 0, true);
    const PixelArray kept = f.STRETCH(100, 0, false);
    EXPECT_EQ(from(black, 25, 3), (std::pair{0, 3}));
    EXPECT_TRUE(isBlack(black, 60, 3)); // source 70 lies in the band
    EXPECT_EQ(from(kept, 60, 3), (std::pair{60, 3}));
    EXPECT_EQ(from(black, 65, 3), (std::pair{80, 3})); // a destination outside the region
    EXPECT_EQ(black.at(3, 60, 3), 60 * 3 + 3);
}

TEST(Warps, CoordinateThatDoesNotConvertKeepsTheCopy) {
    // kx is about 2.1e7: columns 100 or more from the centre leave the 32-bit range.
    const PixelArray src = codedPicture(251, 3);
    FilterFixture f(src);
    const PixelArray out = f.filter.STRETCH(INT_MAX, 0, true);
    EXPECT_EQ(from(out, 0, 1), from(src, 0, 1));
    EXPECT_EQ(from(out, 250, 1), from(src, 250, 1));
    EXPECT_TRUE(isBlack(out, 100, 1)); // converts, but lies outside
    EXPECT_EQ(from(out, 125, 1), (std::pair{125, 1}));
}

TEST(Warps, DegenerateSpansReturnAnUnchangedCopy) {
    const std::vector<std::pair<PixelArray, Warp>> cases = {
        {codedPicture(1, 9), [](cBitFilter& f) { return f.FOLD(50, 50); }},
        {codedPicture(9, 1), [](cBitFilter& f) { return f.FOLD(50, 50); }},
        {codedPicture(2, 9), [](cBitFilter& f) { return f.TWIRL(50, 20); }},
    };
    for (const auto& [src, warp] : cases) {
        FilterFixture f(src);
        ProgressLog log(f.filter);
        EXPECT_EQ(warp(f.filter), src);
        EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
    }
    cBitFilter empty;
    EXPECT_TRUE(empty.FOLD(10, 10).isNull());
    EXPECT_TRUE(empty.LENS(0.5f, 0.5f, 0.5f, 50).isNull());
}

TEST(Warps, LensWorkedValues) {
    FilterFixture f(codedPicture(101, 101));
    const float dRel = 0.3f; // R = 30
    const PixelArray out = f.filter.LENS(0.5f, 0.5f, dRel, 50);
    EXPECT_EQ(from(out, 60, 50), (std::pair{57, 50}));
    EXPECT_EQ(from(out, 65, 65), (std::pair{64, 64}));
    EXPECT_EQ(from(out, 40, 55), (std::pair{43, 53}));
    EXPECT_EQ(from(out, 72, 50), (std::pair{72, 50}));

    // Factor 150: the disc takes the centre's colour, its rim stays.
    const PixelArray disc = f.filter.LENS(0.5f, 0.5f, dRel, 150);
    EXPECT_EQ(from(disc, 79, 50), (std::pair{50, 50}));
    EXPECT_EQ(from(disc, 50, 21), (std::pair{50, 50}));
    EXPECT_EQ(from(disc, 80, 50), (std::pair{80, 50}));
}

TEST(Warps, LensNeverReadsOutsideTheArray) {
    // Factor 250 mirrors through the centre, here on the left edge: lx = 0, ly = 10, R = 10.
    const PixelArray src = codedPicture(21, 21);
    FilterFixture f(src);
    const PixelArray out = f.filter.LENS(0.0f, 0.5f, 0.5f, 250);
    EXPECT_EQ(from(out, 5, 10), (std::pair{5, 10})); // source column -3: kept
    EXPECT_EQ(from(out, 7, 10), (std::pair{7, 10})); // source column -6: kept
    EXPECT_TRUE(isBlack(out, 2, 10));                // source column -1: the border
    EXPECT_EQ(from(out, 1, 10), (std::pair{0, 10}));

    // Absurd centres and radii finish and change nothing they cannot reach.
    EXPECT_EQ(f.filter.LENS(40.0f, -30.0f, 0.2f, 100), src);
    // Radii far beyond the picture (the second past any picture side) still finish.
    EXPECT_EQ(f.filter.LENS(0.5f, 0.5f, 1e4f, 1).width(), 21);
    EXPECT_EQ(f.filter.LENS(0.5f, 0.5f, 15000.0f, 1).width(), 21);
    EXPECT_EQ(f.filter.LENS(0.5f, 0.5f, 0.5f, -40), src);
    EXPECT_EQ(f.filter.LENS(0.5f, 0.5f, 1e30f, 100), src);
}

TEST(Warps, ProgressPerRow) {
    FakeClock clock(1000, 20);
    FilterFixture f(codedPicture(5, 5));
    ProgressLog log(f.filter);
    f.filter.STRETCH(10, 10);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 25, 50, 75, 100, 100}));
    log.events.clear();
    // LENS counts its own rows: dy + R over 2R, with R = 2.
    f.filter.LENS(0.5f, 0.5f, 0.5f, 50);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 25, 50, 75, 100, 100}));
}

TEST(Warps, DiffuseDrawsTwoNumbersPerBoxPixelXFirst) {
    const PixelArray src = codedPicture(5, 3);
    FilterFixture f(src);
    // hw = 2, hh = 1: 0.5 and 0.5 give the pixel itself.
    std::vector<float> numbers(30, 0.5f);
    numbers[0] = 0.75f;  // (0, 0): x + 3 - 2 = 1
    numbers[2] = 0.125f; // (1, 0): 1 + 0.5 - 2 = -0.5 rounds to 0
    numbers[3] = 0.75f;  //         0 + 1.5 - 1 = 0.5 rounds to 0
    numbers[4] = 0.0f;   // (2, 0): sx = 0
    numbers[5] = 0.0f;   //         sy = -1: outside, the copy stays
    numbers[7] = 0.9f;   // (3, 0): sy = 0.8 rounds to 1
    numbers.push_back(0.25f);
    scriptSharedRandom(numbers);
    const PixelArray out = f.filter.DIFFUSE(4, 2);
    EXPECT_EQ(scriptedRandomLeft(), 1u);
    EXPECT_EQ(from(out, 0, 0), (std::pair{1, 0}));
    EXPECT_EQ(from(out, 1, 0), (std::pair{0, 0}));
    EXPECT_EQ(from(out, 2, 0), (std::pair{2, 0}));
    EXPECT_EQ(from(out, 3, 0), (std::pair{3, 1}));
    EXPECT_EQ(from(out, 4, 2), (std::pair{4, 2}));
    scriptSharedRandom({});

    // Only the box draws: a 2 x 2 region takes 8 numbers.
    ScopedRegion small(1, 1, 3, 3);
    f.filter.BitsRegion(small.get());
    scriptSharedRandom(std::vector<float>(9, 0.5f));
    f.filter.DIFFUSE(4, 2);
    EXPECT_EQ(scriptedRandomLeft(), 1u);
    scriptSharedRandom({});
}

TEST(Warps, DiffuseDiffersOnEveryCall) {
    FilterFixture f(codedPicture(40, 30));
    EXPECT_NE(f.filter.DIFFUSE(6, 6), f.filter.DIFFUSE(6, 6));
}

} // namespace
} // namespace tl::test
