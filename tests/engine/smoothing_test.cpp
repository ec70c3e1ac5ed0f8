#include "neighbourhood_test_util.h"

#include <gtest/gtest.h>

namespace tl::test {
namespace {

PixelArray flatGrey(int32_t w, int32_t h, uint8_t v) {
    return flatPicture(w, h, v, v, v, kFourth);
}

TEST(BlockSmoothing, FlatPictures) {
    const PixelArray flat = flatGrey(6, 5, 90);
    FilterFixture f(flat);
    EXPECT_TRUE(f.filter.Dissolve() == flat);

    // PAINTING has no block inside the picture for the top-left 2 x 2 pixels; the border's
    // zeros pull their means down. Means truncate: 95 \ 9 is 10.
    struct Case {
        uint8_t value;
        int at00, at10, at11;
    };
    for (const Case& c : {Case{90, 10, 20, 60}, Case{95, 10, 21, 63}}) {
        SCOPED_TRACE(int(c.value));
        const PixelArray in = flatGrey(6, 5, c.value);
        FilterFixture p(in);
        const PixelArray out = p.filter.PAINTING();
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                int want = c.value;
                if (x == 0 && y == 0) want = c.at00;
                if ((x == 1 && y == 0) || (x == 0 && y == 1)) want = c.at10;
                if (x == 1 && y == 1) want = c.at11;
                ASSERT_EQ(bgr(out, x, y), grey3(want)) << x << "," << y;
                ASSERT_EQ(out.at(3, x, y), kFourth);
            }
    }
}

TEST(BlockSmoothing, AStepStaysSharp) {
    std::vector<int> g;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) g.push_back(x < 4 ? 0 : 200);
    const PixelArray in = greyGrid(8, 8, g);
    for (bool dissolve : {true, false}) {
        SCOPED_TRACE(dissolve ? "Dissolve" : "PAINTING");
        FilterFixture f(in);
        const PixelArray out = dissolve ? f.filter.Dissolve() : f.filter.PAINTING();
        for (int32_t y = 2; y < 6; ++y)
            for (int32_t x = 2; x < 6; ++x) ASSERT_EQ(bgr(out, x, y), bgr(in, x, y));
    }
}

// Around (4, 4): block 1 holds eight 10s and the shared 19 (mean 11, deviation 16); block 4
// eight `lower` values and the 19; blocks 2 and 3 hold 255s and vary far more.
PixelArray quadrants(int lower) {
    std::vector<int> g(81, 0);
    auto set = [&](int x, int y, int v) { g[size_t(y) * 9 + x] = v; };
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) {
            if (x <= 4 && y <= 4)
                set(x, y, 10);
            else if (x >= 4 && y >= 4)
                set(x, y, lower);
            else
                set(x, y, 255);
        }
    set(4, 4, 19);
    return greyGrid(9, 9, g);
}

TEST(BlockSmoothing, ALaterBlockWinsOnlyWithAStrictlySmallerDeviation) {
    struct Case {
        const char* name;
        int lower;
        int dissolve, painting;
    };
    const Case cases[] = {
        // block 4: 19 + 8 * 28 = 243, mean 27, deviation 16: a tie, block 1 stays
        {"tie", 28, 11, 11},
        // block 4: 19 + 8 * 27 = 235, mean 26, deviation 8 + 7 = 15: block 4 wins
        {"smaller", 27, 26, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterFixture f(quadrants(c.lower));
        EXPECT_EQ(bgr(f.filter.Dissolve(), 4, 4), grey3(c.dissolve));
        EXPECT_EQ(bgr(f.filter.PAINTING(), 4, 4), grey3(c.painting));
    }
}

TEST(BlockSmoothing, ChannelsChooseTheirBlocksApart) {
    // Blue is the step of AStepStaysSharp, green the mirrored step: at the step each channel
    // takes the block on its own side.
    const PixelArray in = makePicture(8, 8, [](int32_t x, int32_t, int c) -> uint8_t {
        if (c == 0) return x < 4 ? 0 : 200;
        if (c == 1) return x < 4 ? 200 : 0;
        return c == 2 ? 50 : kFourth;
    });
    FilterFixture f(in);
    const PixelArray out = f.filter.Dissolve();
    EXPECT_EQ(bgr(out, 4, 4), (std::array<int, 3>{200, 0, 50}));
    EXPECT_EQ(bgr(out, 3, 4), (std::array<int, 3>{0, 200, 50}));
}

TEST(StuckiBW, FlatWhiteAndFlatBlackComeOutWhite) {
    for (uint8_t v : {uint8_t(255), uint8_t(0)}) {
        FilterFixture f(flatGrey(6, 5, v));
        const PixelArray out = f.filter.StuckiBW(10);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                ASSERT_EQ(bgr(out, x, y), grey3(255));
                ASSERT_EQ(out.at(3, x, y), kFourth);
            }
    }
}

// Hand-diffused examples on pictures of grey 100 (mean 100). Shares are (e * w) \ 42: an error
// of -155 sends -29 (w 8) and -14 (w 4) along the row.
TEST(StuckiBW, DiffusesTheErrorToTheRowAndTheTwoBelow) {
    struct Case {
        const char* name;
        int32_t w, h, palWeight;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"row, full error", 4, 1, 10, {255, 0, 0, 255}},
        {"row, half error", 4, 1, 20, {255, 0, 255, 0}},
        {"next row", 3, 2, 10, {255, 0, 0, 0, 255, 0}},
        {"row after", 1, 3, 10, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (100 + 101 + 101) \ 3 = 100
        FilterFixture f(flatPicture(c.w, c.h, 100, 101, 101));
        EXPECT_EQ(blueOf(f.filter.StuckiBW(c.palWeight)), c.want);
    }
}

TEST(StuckiBW, TakesTheMeanFromTheWholePictureAndWritesOnlyTheRegion) {
    // Mean (0 + 0 + 200 + 200) \ 4 = 100. x = 2: 255, error -55 sends -10 to x = 3: 190, still
    // at least the mean. A mean of the region alone (200) would turn x = 3 black.
    FilterFixture f(greyGrid(4, 1, {0, 0, 200, 200}));
    ScopedRegion right(2, 0, 4, 1);
    f.filter.BitsRegion(right.get());
    EXPECT_EQ(blueOf(f.filter.StuckiBW(10)), (std::vector<int>{0, 0, 255, 255}));
}

TEST(StuckiBW, ProgressRunsTwice) {
    FakeClock clock(1000, 20); // every row is due
    FilterFixture f(flatGrey(2, 3, 80));
    ProgressLog log(f.filter);
    f.filter.StuckiBW(10);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 50, 100, 100, 0, 50, 100, 100}));
}

TEST(StuckiBW, WeightZeroIsAPlainThresholdAtTheMean) {
    // Mean 100. Diffused, the error of 90 (+17 to x = 1) and then of 110 + 17 (-24 to x = 2)
    // would turn x = 2 black; alone, every pixel of at least 100 is white.
    struct Case {
        int32_t w, h;
        std::vector<int> in, want;
    };
    const Case cases[] = {
        {4, 1, {90, 110, 100, 100}, {0, 255, 255, 255}},
        {3, 2, {90, 110, 100, 100, 95, 105}, {0, 255, 255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        FilterFixture f(greyGrid(c.w, c.h, c.in));
        EXPECT_EQ(blueOf(f.filter.StuckiBW(0)), c.want);
        EXPECT_NE(blueOf(f.filter.StuckiBW(10)), c.want);
    }
}

TEST(BlockSmoothing, EmptyPictures) {
    for (const RefusedCall& c :
         std::vector<RefusedCall>{{"Dissolve", [](cBitFilter& f) { return f.Dissolve(); }},
                                  {"PAINTING", [](cBitFilter& f) { return f.PAINTING(); }},
                                  {"StuckiBW", [](cBitFilter& f) { return f.StuckiBW(10); }}})
        expectEmptyStaysEmpty(c);
}

} // namespace
} // namespace tl::test

namespace tl::test {
namespace {

// The block rule written out pixel by pixel, as a check on the row-wise vector loops.
PixelArray referenceBlocks(const PixelArray& in, int blocks, const RingFixture& r) {
    PixelArray out = in;
    const int32_t corner[4][2] = {{-2, -2}, {0, -2}, {-2, 0}, {0, 0}};
    for (int32_t y = 0; y < in.height(); ++y)
        for (int32_t x = 0; x < in.width(); ++x) {
            if (!r.holds(x, y)) continue;
            for (int c = 0; c < 3; ++c) {
                int bestMean = 0, bestDev = 0;
                for (int k = 0; k < blocks; ++k) {
                    int sum = 0, dev = 0;
                    for (int j = 0; j < 3; ++j)
                        for (int i = 0; i < 3; ++i)
                            sum += in.at(c, x + corner[k][0] + i, y + corner[k][1] + j);
                    const int mean = sum / 9;
                    for (int j = 0; j < 3; ++j)
                        for (int i = 0; i < 3; ++i)
                            dev += std::abs(in.at(c, x + corner[k][0] + i, y + corner[k][1] + j) -
                                            mean);
                    if (k == 0 || dev < bestDev) {
                        bestDev = dev;
                        bestMean = mean;
                    }
                }
                out.at(c, x, y) = uint8_t(bestMean);
            }
        }
    return out;
}

TEST(BlockSmoothing, MatchesThePixelByPixelRuleOnVariedPictures) {
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{4, 4}, std::pair{9, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const PixelArray in = randomPicture(w, h, uint32_t(w * 100 + h));
        RingFixture f(in, w / 3, h / 3, w / 3 + 2, h / 3 + 1);
        EXPECT_TRUE(f.filter.Dissolve() == referenceBlocks(in, 4, f));
        EXPECT_TRUE(f.filter.PAINTING() == referenceBlocks(in, 3, f));
    }
}

} // namespace
} // namespace tl::test
