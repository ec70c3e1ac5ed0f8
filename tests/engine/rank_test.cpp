/*
 * Tests the rank filters of cBitFilter: DILATE and ERODE over a 3 x 3 box, and RankFilterN4 and
 * RankFilterND over a plus or a diagonal cross of five pixels. In those two members, type 0 takes
 * the minimum, type 1 the maximum, and other types write black. Hand-drawn dots, coordinate
 * pictures whose channels peak in different neighbours, and a pixel-by-pixel reference on a random
 * picture pin down the results. The tests also cover the untouched outer ring, region limits,
 * progress, refused types and empty pictures.
 */
#include "neighbourhood_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace tl::test {
namespace {

// A 7 x 7 picture typed as rows of '#' (white) and '.' (black).
PixelArray fromText(const std::vector<std::string>& rows) {
    std::vector<int> g;
    for (const std::string& r : rows)
        for (char ch : r) g.push_back(ch == '#' ? 255 : 0);
    // The width comes from the first row, so every row must be as long; greyGrid receives the
    // values row by row, top to bottom.
    return greyGrid(int32_t(rows[0].size()), int32_t(rows.size()), g);
}

TEST(RankFilters, SpreadOrRemoveASingleWhitePixel) {
    const PixelArray dot =
        fromText({".......", ".......", ".......", "...#...", ".......", ".......", "......."});
    struct Case {
        const char* name;
        std::function<PixelArray(cBitFilter&)> call;
        std::vector<std::string> want;
    };
    // The min filters erase a lone white dot because some neighbour is always black; the max
    // filters copy it to every pixel whose neighbourhood reaches the centre, drawing the
    // neighbourhood's own shape.
    const Case cases[] = {
        {"DILATE",
         [](cBitFilter& f) { return f.DILATE(); },
         {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        {"RankFilterN4(1)",
         [](cBitFilter& f) { return f.RankFilterN4(1); },
         {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
        {"RankFilterND(1)",
         [](cBitFilter& f) { return f.RankFilterND(1); },
         {".......", ".......", "..#.#..", "...#...", "..#.#..", ".......", "......."}},
        {"ERODE",
         [](cBitFilter& f) { return f.ERODE(); },
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"RankFilterN4(0)",
         [](cBitFilter& f) { return f.RankFilterN4(0); },
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterFixture f(dot);
        const PixelArray out = c.call(f.filter);
        EXPECT_TRUE(out == fromText(c.want)); // the fourth byte included
    }
}

TEST(RankFilters, ErodeFramesAFlatPictureInBlackAndDilateKeepsIt) {
    const PixelArray flat = flatPicture(6, 5, 120, 120, 120, 4);
    FilterFixture f(flat);
    // A maximum over equal values is that value, so DILATE hands back the flat picture byte for
    // byte.
    EXPECT_TRUE(f.filter.DILATE() == flat);
    const PixelArray out = f.filter.ERODE();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // On the edge pixels ERODE's 3 x 3 box reaches outside the picture, and there the
            // minimum falls to 0 while the inner pixels keep 120.
            const bool ring = x == 0 || y == 0 || x == 5 || y == 4;
            ASSERT_EQ(bgr(out, x, y), grey3(ring ? 0 : 120)) << x << "," << y;
            ASSERT_EQ(out.at(3, x, y), 4);
        }
}

// On coordPicture (blue = x, green = y, red = x + y) each channel finds its extreme in another
// neighbour, so channels mixed up between pixels would show.
TEST(RankFilters, FivePixelFiltersTakeEachChannelOnItsOwn) {
    struct Case {
        const char* name;
        std::function<PixelArray(cBitFilter&)> call;
        int db, dg, dr;            // inner result minus (x, y, x + y)
        std::array<int, 3> corner; // the result at (0, 0)
    };
    // At (2, 1), N4 min takes blue 1 from (1, 1), green 0 from (2, 0) and red 2 from either,
    // giving (x - 1, y - 1, x + y - 1). ND max at (0, 0) takes (1, 1, 2) from (1, 1).
    const Case cases[] = {
        {"N4 min", [](cBitFilter& f) { return f.RankFilterN4(0); }, -1, -1, -1, {0, 0, 0}},
        {"N4 max", [](cBitFilter& f) { return f.RankFilterN4(1); }, 1, 1, 1, {1, 1, 1}},
        {"ND min", [](cBitFilter& f) { return f.RankFilterND(0); }, -1, -1, -2, {0, 0, 0}},
        {"ND max", [](cBitFilter& f) { return f.RankFilterND(1); }, 1, 1, 2, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterFixture f(coordPicture(6, 5));
        const PixelArray out = c.call(f.filter);
        for (int32_t y = 1; y < 4; ++y)
            for (int32_t x = 1; x < 5; ++x)
                ASSERT_EQ(bgr(out, x, y), (std::array<int, 3>{x + c.db, y + c.dg, x + y + c.dr}));
        // The minimum leaves the outer ring as it was; the maximum processes it.
        EXPECT_EQ(bgr(out, 0, 0), c.corner);
    }
}

TEST(RankFilters, RegionLimitsTheWrite) {
    const PixelArray in = coordPicture(8, 6);
    FilterFixture f(in);
    ScopedRegion left(0, 0, 4, 6);
    f.filter.BitsRegion(left.get());
    const PixelArray out = f.filter.DILATE();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Inside the left half each channel takes its maximum from the right or lower
            // neighbour, but the bottom row has no y + 1, so 5 caps green there: (3, 5) becomes
            // (4, 5, 9).
            const std::array<int, 3> want =
                x < 4 ? std::array<int, 3>{x + 1, std::min(y + 1, 5),
                                           std::min(x + 1, 7) + std::min(y + 1, 5)}
                      : bgr(in, x, y);
            ASSERT_EQ(bgr(out, x, y), want) << x << "," << y;
        }
}

TEST(RankFilters, OtherTypesWriteBlackOverTheirOwnBox) {
    // Type 2 runs at margin -1: its box reaches one row beyond the picture on each side, which
    // the progress rule reports, while only the region's pixels turn black.
    FakeClock clock(1000, 11);
    FilterFixture f(coordPicture(6, 5));
    ProgressLog log(f.filter);
    const PixelArray out = f.filter.RankFilterND(2);
    // With margin -1 the rows run from -1 to 5, each reported as y * 100 / 4 (row -1 gives -25,
    // row 5 gives 125), before the closing 100.
    EXPECT_EQ(log.events, (std::vector<int32_t>{-25, 0, 25, 50, 75, 100, 125, 100}));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            ASSERT_EQ(bgr(out, x, y), grey3(0)) << x << "," << y;
            ASSERT_EQ(out.at(3, x, y), 7);
        }

    // A type so large that no picture could lie under its box is refused, as is the whole
    // range of 32 bits; the most negative ones leave an empty box.
    const PixelArray in = coordPicture(6, 5);
    // Across these cases the margin is 1 - type: 2 gives -1, 3 gives -2, -1 gives 2 and -3 gives
    // 4. So kMaxSide + 2 asks for margin -(kMaxSide + 1) and is refused, while one less is the
    // widest type accepted.
    const int32_t tooWide = PixelArray::kMaxSide + 2;
    const std::vector<RefusedCall> calls = {
        {"N4(too wide)", [=](cBitFilter& f) { return f.RankFilterN4(tooWide); }},
        {"ND(max)", [](cBitFilter& f) { return f.RankFilterND(INT32_MAX); }},
        {"N4(min)", [](cBitFilter& f) { return f.RankFilterN4(INT32_MIN); }},
        {"ND(-3)", [](cBitFilter& f) { return f.RankFilterND(-3); }}, // margin 4 on 6 x 5
    };
    for (const RefusedCall& c : calls) expectRefused(in, c);
    FilterFixture widest(in);
    // Even the widest accepted type blackens the far corner (5, 4), so its box still covers the
    // whole picture.
    EXPECT_EQ(bgr(widest.filter.RankFilterN4(tooWide - 1), 5, 4), grey3(0));

    for (const RefusedCall& c :
         std::vector<RefusedCall>{{"DILATE", [](cBitFilter& f) { return f.DILATE(); }},
                                  {"ERODE", [](cBitFilter& f) { return f.ERODE(); }},
                                  {"N4(0)", [](cBitFilter& f) { return f.RankFilterN4(0); }},
                                  {"ND(1)", [](cBitFilter& f) { return f.RankFilterND(1); }},
                                  {"ND(2)", [](cBitFilter& f) { return f.RankFilterND(2); }}})
        expectEmptyStaysEmpty(c);
}

} // namespace
} // namespace tl::test

namespace tl::test {
namespace {

// The rank rule written out pixel by pixel, as a check on the four-pixel vector loops.
TEST(RankFilters, MatchTheRuleOnVariedPictures) {
    const PixelArray in = randomPicture(27, 14, 5);
    struct Case {
        const char* name;
        std::function<PixelArray(cBitFilter&)> call;
        bool max;
        int margin;
        std::vector<std::pair<int, int>> offsets; // none: the pixel is written black
    };
    const std::vector<std::pair<int, int>> nine = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    const std::vector<std::pair<int, int>> plus = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    const std::vector<std::pair<int, int>> cross = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const Case cases[] = {
        {"DILATE", [](cBitFilter& f) { return f.DILATE(); }, true, 0, nine},
        {"ERODE", [](cBitFilter& f) { return f.ERODE(); }, false, 0, nine},
        {"N4 min", [](cBitFilter& f) { return f.RankFilterN4(0); }, false, 1, plus},
        {"N4 max", [](cBitFilter& f) { return f.RankFilterN4(1); }, true, 0, plus},
        {"ND min", [](cBitFilter& f) { return f.RankFilterND(0); }, false, 1, cross},
        {"ND max", [](cBitFilter& f) { return f.RankFilterND(1); }, true, 0, cross},
        {"N4(3)", [](cBitFilter& f) { return f.RankFilterN4(3); }, false, -2, {}},
        {"ND(-1)", [](cBitFilter& f) { return f.RankFilterND(-1); }, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fixture with the same region, so one filter's output never feeds
        // the next.
        RingFixture f(in, 7, 4, 19, 10);
        PixelArray want = in;
        // The min versions leave a one-pixel ring, the max versions cover the edge, and margin -2
        // runs the loop beyond the picture, where holds() skips every pixel the region lacks.
        for (int32_t y = c.margin; y < 14 - c.margin; ++y)
            for (int32_t x = c.margin; x < 27 - c.margin; ++x) {
                if (!f.holds(x, y)) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    // Max folds start at 0 and min folds at 255, the neutral values for bytes;
                    // with no offsets the start value 0 is written, the black of the other types.
                    int v = c.offsets.empty() ? 0 : c.max ? 0 : 255;
                    for (const auto& [dx, dy] : c.offsets) {
                        // Reads come from in, never from want, so the filter must see the
                        // unfiltered source even after writing neighbouring pixels.
                        const int p = in.at(ch, x + dx, y + dy);
                        v = c.max ? std::max(v, p) : std::min(v, p);
                    }
                    want.at(ch, x, y) = uint8_t(v);
                }
            }
        EXPECT_TRUE(c.call(f.filter) == want);
    }
}

} // namespace
} // namespace tl::test
