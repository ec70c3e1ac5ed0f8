// Halftone dots, pixel blocks, tiles, mask pasting, texture modulation and grey statistics.
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace tl::test {
namespace {

using Bgr = Rgb;

// A picture of given blue, green and red per pixel, fourth byte 7.
PixelArray bgrPicture(int32_t w, int32_t h, const std::function<Bgr(int32_t, int32_t)>& fn) {
    // Builds a picture whose blue, green and red come from fn in that order, indexed by channel.
    // The fourth byte is 7, so the tests can see whether a filter keeps it.
    return makePicture(w, h, [&](int32_t x, int32_t y, int c) {
        return c == 3 ? uint8_t(7) : uint8_t(fn(x, y)[size_t(c)]);
    });
}

constexpr Bgr kBlack{0, 0, 0};

// ---- HALFTONE ----

TEST(Halftone, SmallestCellsShowTheAverageAtTheCentreOnly) {
    // Blue 10x, green 10y, red 5 at the origin only.
    const PixelArray px = bgrPicture(5, 5, [](int32_t x, int32_t y) {
        // Red is 5 at (0, 0) only, so only the dot whose block covers the origin gets any red.
        return Bgr{10 * x, 10 * y, x + y == 0 ? 5 : 0};
    });
    FilterFixture f(px);
    const PixelArray out = f.filter.HALFTONE(1, 0, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            Bgr want = kBlack;
            // Dots sit at centres (1, 1), (3, 1), (1, 3) and (3, 3), and each shows the average of
            // the 3 × 3 block around it: blue 20, 30 and 40 over x 2 to 4 gives 30. Every other
            // pixel is black, yet the fourth byte stays 7.
            if (x == 1 && y == 1) want = {10, 10, 1}; // red 5 / 9 rounds to 1
            if (x == 3 && y == 1) want = {30, 10, 0};
            if (x == 1 && y == 3) want = {10, 30, 0};
            if (x == 3 && y == 3) want = {30, 30, 0};
            EXPECT_EQ(bgrAt(out, x, y), want) << x << "," << y;
            EXPECT_EQ(out.at(3, x, y), 7);
        }
}

TEST(Halftone, IntensityDivisorRoundsHalfToEven) {
    // Nine pixels at Intensity 100: the divisor 9 / 2 rounds to 4, then each sum / 4 rounds.
    const PixelArray px = bgrPicture(3, 3, [](int32_t x, int32_t y) {
        const bool odd = x == 2 && y == 2;
        return Bgr{odd ? 26 : 20, odd ? 18 : 20, 20}; // sums 186, 178, 180
    });
    FilterFixture f(px);
    const PixelArray out = f.filter.HALFTONE(1, 0, 100);
    // Blue 186 / 4 = 46.5 goes to 46, green 178 / 4 = 44.5 goes to 44, and red 180 / 4 gives
    // exactly 45.
    EXPECT_EQ(bgrAt(out, 1, 1), (Bgr{46, 44, 45}));
    EXPECT_EQ(bgrAt(out, 0, 1), kBlack);
    EXPECT_EQ(bgrAt(out, 2, 2), kBlack);
}

TEST(Halftone, DefinitionWidensTheDot) {
    FilterFixture f(flatPicture(3, 3, 90, 90, 90));
    // T = 1 × 3: edges keep 2/3, corners 1/3.
    const PixelArray out = f.filter.HALFTONE(1, 2, 0);
    // The weight is 1 - d² / 3 for the squared distance d² from the centre: 90 at the centre, 60
    // at d² = 1 and 30 at d² = 2.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const int d2 = (x - 1) * (x - 1) + (y - 1) * (y - 1);
            const int v = d2 == 0 ? 90 : d2 == 1 ? 60 : 30;
            EXPECT_EQ(bgrAt(out, x, y), (Bgr{v, v, v})) << x << "," << y;
        }
}

TEST(Halftone, LargeRadii) {
    FilterFixture f(flatPicture(140, 140, 90, 90, 90));
    // Offsets from the first cell's centre (r, r): weight 1 - d² / r².
    const struct {
        int32_t r, dx, dy, v;
    } cases[] = {{64, 0, 0, 90},  {64, 13, 0, 86}, {64, 0, 60, 11},
                 {64, -64, 0, 0}, {65, 0, 0, 90},  {65, 13, 0, 86},
                 {65, 0, 60, 13}, {65, -65, 0, 0}, {65, -65, -65, 0}};
    // Each case follows the weight rule. For r = 64 and dx = 13: 90 × (1 - 169 / 4096) = 86.3, so
    // 86. For dy = 60: 90 × 0.121 = 10.9, so 11. With r = 65 the same dy gives 90 × 0.148 = 13.3,
    // so 13. At distance r the weight is 0.
    for (const auto& c : cases) {
        const PixelArray out = f.filter.HALFTONE(c.r, 0, 0);
        EXPECT_EQ(bgrAt(out, c.r + c.dx, c.r + c.dy), (Bgr{c.v, c.v, c.v}))
            << c.r << ": " << c.dx << "," << c.dy;
    }
}

TEST(Halftone, AverageCoversOnlyTheRegion) {
    const PixelArray px = bgrPicture(3, 3, [](int32_t x, int32_t) {
        return x == 2 ? Bgr{200, 200, 200} : Bgr{20, 20, 20};
    });
    cBitFilter f;
    f.setBits(px);
    ScopedRegion left(0, 0, 2, 3);
    f.BitsRegion(left.get());
    const PixelArray out = f.HALFTONE(1, 0, 0);
    // The dot at (1, 1) averages only the region's two left columns, giving 20 rather than a mix
    // with the 200s. Column 2 lies outside the region and keeps its pixels.
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(bgrAt(out, 0, y), kBlack);
        EXPECT_EQ(bgrAt(out, 1, y), (y == 1 ? Bgr{20, 20, 20} : kBlack));
        EXPECT_EQ(bgrAt(out, 2, y), (Bgr{200, 200, 200}));
    }
}

TEST(Halftone, OutOfRangeArguments) {
    FakeClock clock(1000, 20);
    const PixelArray px = flatPicture(3, 3, 90, 90, 90);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    // A radius below 1 has no cell step.
    for (int32_t r : {0, -2}) {
        log.events.clear();
        EXPECT_EQ(f.filter.HALFTONE(r, 0, 0), px);
        EXPECT_EQ(log.events, std::vector<int32_t>{100});
    }
    // Intensities that leave no divisor fall back on the sums, which are clamped.
    for (int32_t intensity : {10000, -100, -150}) {
        // Each centre sums nine 90s to 810, which clamps to 255 in every colour.
        const PixelArray out = f.filter.HALFTONE(1, 0, intensity);
        EXPECT_EQ(bgrAt(out, 1, 1), (Bgr{255, 255, 255})) << intensity;
        EXPECT_EQ(bgrAt(out, 1, 0), kBlack) << intensity;
    }
    // T below 0: no dot at all.
    EXPECT_EQ(bgrAt(f.filter.HALFTONE(1, -3, 0), 1, 1), kBlack);
}

TEST(Halftone, PercentPerCellRow) {
    FakeClock clock(1000, 20);
    FilterFixture f(flatPicture(5, 5, 1, 2, 3));
    ProgressLog log(f.filter);
    f.filter.HALFTONE(1, 0, 0);
    // Five rows in cells of radius 1 log three row events, 0, 50 and 100, followed by the final
    // 100.
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 50, 100, 100}));
}

// ---- PIXELIZE ----

// Blue x + 2y; cells of 2 on a 5 x 5 picture.
const int kPixelized[5][5] = {
    {1, 1, 3, 3, 5}, {1, 1, 3, 3, 5}, {5, 5, 7, 7, 9}, {5, 5, 7, 7, 9}, {8, 8, 10, 10, 12}};

// Blue x + 2y differs within every cell, so each average is distinct. Green 3 and red 4 are flat
// and must come out unchanged.
PixelArray blueRamp() {
    return bgrPicture(5, 5, [](int32_t x, int32_t y) { return Bgr{x + 2 * y, 3, 4}; });
}

// Averages are truncated: the top-left cell holds 0, 1, 2 and 3, whose 1.5 becomes 1. Cells at the
// right and bottom edges average only the pixels present; at x = 4, rows 0 and 1 hold 4 and 6,
// giving 5.
TEST(Pixelize, TruncatedAveragesAndPartialEdgeCells) {
    FilterFixture f(blueRamp());
    const PixelArray out = f.filter.PIXELIZE(2);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(bgrAt(out, x, y), (Bgr{kPixelized[y][x], 3, 4})) << x << "," << y;
}

// Output (1, 1) is 1, the average of the whole cell starting at (0, 0). Cell averages therefore
// include pixels outside the region, while only pixels inside it change.
TEST(Pixelize, CellsAlignOnThePictureNotTheRegion) {
    const PixelArray px = blueRamp();
    cBitFilter f;
    f.setBits(px);
    ScopedRegion inner(1, 1, 5, 5);
    f.BitsRegion(inner.get());
    const PixelArray out = f.PIXELIZE(2);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const int want = (x >= 1 && y >= 1) ? kPixelized[y][x] : x + 2 * y;
            EXPECT_EQ(out.at(0, x, y), want) << x << "," << y;
        }
}

// PIXELIZE(1) runs before the log starts. Sizes 0 and -3 each return the picture and log only 100.
TEST(Pixelize, SizeOneKeepsAndBelowOneLeavesThePicture) {
    FakeClock clock(1000, 20);
    const PixelArray px = blueRamp();
    FilterFixture f(px);
    EXPECT_EQ(f.filter.PIXELIZE(1), px);
    ProgressLog log(f.filter);
    EXPECT_EQ(f.filter.PIXELIZE(0), px);
    EXPECT_EQ(f.filter.PIXELIZE(-3), px);
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100}));
}

// ---- TILE ----

TEST(Tile, SingleScaleOnAFourteenPixelWidth) {
    // tw = 13 / 2 = 6.5 -> 6; sx = 13 / 6 held in single precision, so offset 3 lands on 6.5000002
    // and takes column 7.
    FilterFixture f(coordPicture(14, 3));
    const PixelArray out = f.filter.TILE(2);
    const int want[14] = {0, 2, 4, 7, 9, 11, 0, 2, 4, 7, 9, 11, 0, 2};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 14; ++x) {
            EXPECT_EQ(out.at(0, x, y), want[x]) << x << "," << y;
            EXPECT_EQ(out.at(1, x, y), 0); // every row shows source row 0
        }
}

// The 100-pixel width gives 99 / 2 = 49.5, which goes to 50, so tiles step every 50 columns with
// sx = 99 / 50. Column 49 reads 49 × 1.98 = 97.02, which is source column 97.
TEST(Tile, HundredPixelsFactorTwo) {
    FilterFixture f(coordPicture(100, 1));
    const PixelArray out = f.filter.TILE(2);
    EXPECT_EQ(out.at(0, 49, 0), 97);
    EXPECT_EQ(out.at(0, 50, 0), 0); // the second tile overwrites the shared column
    EXPECT_EQ(out.at(0, 51, 0), 2);
    EXPECT_EQ(out.at(0, 99, 0), 97);
}

TEST(Tile, FactorOneAndDegenerateFactors) {
    const PixelArray px = coordPicture(4, 3);
    FilterFixture f(px);
    // A second tile starts at the last column and row and shows the first ones there.
    const PixelArray one = f.filter.TILE(1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(bgrAt(one, x, y), bgrAt(px, x == 3 ? 0 : x, y == 2 ? 0 : y));
    // Factor 0 (a failing division) and -2 give tiles of 1 pixel, each starting with the
    // picture's first pixel.
    for (int32_t factor : {0, -2}) {
        const PixelArray out = f.filter.TILE(factor);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bgrAt(out, x, y), bgrAt(px, 0, 0));
    }
}

// ---- TileMask ----

TEST(TileMask, WorkbenchPasteIsExact) {
    // A 5 x 5 picture on its 7 x 7 diagonal canvas: offsets (7 - 5) \ 2 = 1.
    const PixelArray pic = coordPicture(5, 5);
    // With transparency 0 and key -1 the mask is pasted as it is at (1, 1), and the rest of the
    // canvas stays black. The fourth byte is 0 everywhere even though coordPicture's is 7, so the
    // paste does not carry it over.
    FilterFixture f(flatPicture(7, 7, 0, 0, 0, 0));
    const PixelArray out = f.filter.TileMask(pic, 1, 1, false, 0, -1);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const bool in = x >= 1 && x <= 5 && y >= 1 && y <= 5;
            EXPECT_EQ(bgrAt(out, x, y), (in ? bgrAt(pic, x - 1, y - 1) : kBlack)) << x << "," << y;
            EXPECT_EQ(out.at(3, x, y), 0);
        }
}

TEST(TileMask, KeyColourAndTransparencyTies) {
    FilterFixture f(flatPicture(3, 1, 1, 2, 3));
    const PixelArray msk = makePicture(3, 1, [](int32_t x, int32_t, int c) {
        const uint8_t v[3][4] = {{30, 20, 10, 0}, {30, 20, 11, 0}, {2, 3, 4, 0}};
        return v[x][c];
    });
    // Key blue 30, green 20, red 10: only an exact match shows the picture through.
    const PixelArray keyed = f.filter.TileMask(msk, 0, 0, false, 50, 0x1E140A);
    EXPECT_EQ(bgrAt(keyed, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(bgrAt(keyed, 1, 0), (Bgr{16, 11, 7})); // 15.5, 11, 7
    EXPECT_EQ(bgrAt(keyed, 2, 0), (Bgr{2, 2, 4}));   // 1.5, 2.5, 3.5 to even
    // Without the key, pixel 0 is blended too: (30 + 1) / 2 = 15.5 goes to 16, (20 + 2) / 2 gives
    // 11, and (10 + 3) / 2 = 6.5 goes to 6.
    const PixelArray unkeyed = f.filter.TileMask(msk, 0, 0, false, 50, -1);
    EXPECT_EQ(bgrAt(unkeyed, 0, 0), (Bgr{16, 11, 6}));

    // Transparency 30 held in single precision: 15 × 0.3f = 4.5000002 rounds up.
    FilterFixture g(flatPicture(1, 1, 15, 15, 15));
    // The picture's share is transparency / 100 and the mask gets the rest, so transparency 30
    // gives 15 × 0.3 from the picture and nothing from the black mask.
    EXPECT_EQ(bgrAt(g.filter.TileMask(flatPicture(1, 1, 0, 0, 0), 0, 0, false, 30), 0, 0),
              (Bgr{5, 5, 5}));
    // Transparency 200: a = 2, b = -1, clamped to a byte.
    FilterFixture h(makePicture(2, 1, [](int32_t x, int32_t, int c) {
        return c == 3 ? uint8_t(0) : uint8_t(x == 0 ? 200 : 0);
    }));
    const PixelArray over = h.filter.TileMask(
        makePicture(2, 1, [](int32_t x, int32_t, int) { return uint8_t(x == 0 ? 0 : 100); }), 0, 0,
        false, 200);
    EXPECT_EQ(bgrAt(over, 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(bgrAt(over, 1, 0), kBlack);
}

// Blue 10 + x + 2y differs at each of the four pixels, so every output pixel shows which mask
// pixel landed there.
PixelArray twoByTwo() {
    return bgrPicture(2, 2, [](int32_t x, int32_t y) { return Bgr{10 + x + 2 * y, 50, 60}; });
}

TEST(TileMask, TiledRunsRightAndDownFromTheOffset) {
    const PixelArray px = flatPicture(6, 5, 100, 100, 100);
    const PixelArray msk = twoByTwo();
    FilterFixture f(px);
    // Placed at (1, 2), the tiled mask repeats only to the right and downwards, so pixels left of
    // x = 1 or above y = 2 keep 100. Offset (-1, -1) starts the first placement partly outside,
    // which shifts the pattern by one pixel each way.
    const PixelArray out = f.filter.TileMask(msk, 1, 2, true, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const Bgr want =
                (x >= 1 && y >= 2) ? bgrAt(msk, (x - 1) % 2, (y - 2) % 2) : Bgr{100, 100, 100};
            EXPECT_EQ(bgrAt(out, x, y), want) << x << "," << y;
        }
    const PixelArray before = f.filter.TileMask(msk, -1, -1, true, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(bgrAt(before, x, y), bgrAt(msk, (x + 1) % 2, (y + 1) % 2));
    // Far offsets end promptly: placements wholly outside the picture paint nothing.
    const PixelArray dot = flatPicture(1, 1, 9, 8, 7);
    // At INT_MIN offsets the tiled 1 × 1 dot still reaches every pixel, while the single untiled
    // paste lies wholly outside the picture.
    const PixelArray far = f.filter.TileMask(dot, INT_MIN, INT_MIN, true, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(bgrAt(far, x, y), (Bgr{9, 8, 7}));
    EXPECT_EQ(f.filter.TileMask(msk, INT_MIN, INT_MIN, false, 0), px);
}

TEST(TileMask, EmptyMasksAndPercent) {
    FakeClock clock(1000, 20);
    const PixelArray px = flatPicture(6, 5, 100, 100, 100);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    // Repeating a mask with no pixels would never advance.
    EXPECT_EQ(f.filter.TileMask(PixelArray(0, 0), 0, 0, true, 0), px);
    EXPECT_EQ(f.filter.TileMask(PixelArray(), 1, 1, true, 0), px);
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100}));
    EXPECT_EQ(f.filter.TileMask(PixelArray(0, 0), 0, 0, false, 0), px);

    // Percent (y - yOffset) × 100 \ (LastY - yOffset) per placement row.
    log.events.clear();
    // Two-row placements from y = 0 on five rows start at 0, 2 and 4, with LastY 4. They log 0, 50
    // and 100, then the final 100.
    f.filter.TileMask(twoByTwo(), 0, 0, true, 0);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 50, 100, 100}));
    log.events.clear();
    f.filter.TileMask(twoByTwo(), 0, 4, false, 0);
    EXPECT_EQ(log.events, std::vector<int32_t>{100}); // divisor 0: no row percent
}

// ---- Texturize ----

TEST(Texturize, ScalesByTextureBlueOver128) {
    // A flat texture of blue 128 multiplies by exactly 1, so the picture is unchanged.
    const PixelArray px = flatPicture(5, 3, 64, 192, 100);
    FilterFixture f(px);
    EXPECT_EQ(f.filter.Texturize(flatPicture(4, 3, 128, 9, 9)), px);

    // Blue per texture pixel; the last row and column (77) are always overwritten by the
    // next tile.
    const PixelArray tex = makePicture(3, 3, [](int32_t i, int32_t j, int c) {
        const uint8_t blue[3][3] = {{1, 3, 77}, {255, 0, 77}, {77, 77, 77}};
        return c == 0 ? blue[j][i] : uint8_t(128);
    });
    // Tiles step by width - 1 and height - 1, which is 2, so even x reads texture column 0 and odd
    // x reads column 1, and rows 0 and 2 both read texture row 0. The products are rounded half to
    // even.
    const PixelArray out = f.filter.Texturize(tex);
    const Bgr f1{0, 2, 1};         // × 1/128: 0.5, 1.5, 0.78
    const Bgr f3{2, 4, 2};         // × 3/128: 1.5, 4.5, 2.34
    const Bgr f255{128, 255, 199}; // × 255/128: 127.5, 382.5 (clamped), 199.2
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(bgrAt(out, x, 0), x % 2 == 0 ? f1 : f3) << x;
        EXPECT_EQ(bgrAt(out, x, 1), x % 2 == 0 ? f255 : kBlack) << x;
        EXPECT_EQ(bgrAt(out, x, 2), x % 2 == 0 ? f1 : f3) << x;
    }
}

TEST(Texturize, TextureWithoutAStepLeavesThePicture) {
    FakeClock clock(1000, 20);
    const PixelArray px = flatPicture(5, 3, 64, 192, 100);
    FilterFixture f(px);
    ProgressLog log(f.filter);
    // A texture one pixel wide or tall gives a step of 0 and is refused, as is an empty one. Each
    // call logs one 100.
    EXPECT_EQ(f.filter.Texturize(flatPicture(1, 4, 0, 0, 0)), px);
    EXPECT_EQ(f.filter.Texturize(flatPicture(4, 1, 0, 0, 0)), px);
    EXPECT_EQ(f.filter.Texturize(PixelArray()), px);
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100, 100}));
}

// ---- grey statistics ----

TEST(GreyStatistics, Table) {
    const struct {
        const char* name;
        PixelArray px;
        int32_t max, min, med;
    } cases[] = {
        {"white", flatPicture(2, 2, 255, 255, 255), 255, 255, 255},
        {"black", flatPicture(3, 1, 0, 0, 0, 255), 0, 0, 0},
        {"0 and 255",
         bgrPicture(2, 1,
                    [](int32_t x, int32_t) {
                        return x ? Bgr{255, 255, 255} : kBlack;
                    }),
         255, 0, 127},
        {"truncated greys",
         bgrPicture(2, 1,
                    [](int32_t x, int32_t) {
                        return x ? Bgr{2, 2, 2} : Bgr{1, 1, 2};
                    }),
         2, 1, 1},
    };
    // GetLMax, GetLMin and GetLMed give the highest, lowest and mean grey. The "black" case's
    // fourth byte of 255 does not count. "0 and 255" averages 127.5, truncated to 127. In
    // "truncated greys" pixel 0's grey is 1, and the mean of 1.5 truncates to 1.
    for (const auto& c : cases) {
        cBitFilter f; // no region: the statistics do not use one
        f.setBits(c.px);
        EXPECT_EQ(f.GetLMax(), c.max) << c.name;
        EXPECT_EQ(f.GetLMin(), c.min) << c.name;
        EXPECT_EQ(f.GetLMed(), c.med) << c.name;
    }
}

TEST(GreyStatistics, EmptyPicturesAndLargeSums) {
    // With no picture, or a 0 × 0 picture, the statistics are 0.
    cBitFilter none;
    EXPECT_EQ(none.GetLMax(), 0);
    EXPECT_EQ(none.GetLMin(), 0);
    EXPECT_EQ(none.GetLMed(), 0);
    cBitFilter zero;
    zero.setBits(PixelArray(0, 0));
    EXPECT_EQ(zero.GetLMin(), 0);
    EXPECT_EQ(zero.GetLMed(), 0);

    // 9 million white pixels: the grey sum passes 2^31.
    PixelArray big(3000, 3000);
    // 9,000,000 × 255 = 2,295,000,000, which is above 2^31 = 2,147,483,648, yet the mean must
    // still come out 255.
    for (int32_t y = 0; y < 3000; ++y) std::memset(big.pixel(0, y), 255, 3000 * 4);
    cBitFilter f;
    f.setBits(std::move(big));
    EXPECT_EQ(f.GetLMed(), 255);
}

TEST(Cells, ExtremeArgumentsStayInBounds) {
    const PixelArray px = blueRamp();
    cBitFilter f;
    f.setBits(px);
    const HRGN ring = CreateRectRgn(0, 0, 5, 5);
    const HRGN hole = CreateRectRgn(1, 1, 3, 4);
    CombineRgn(ring, ring, hole, RegionOp::Diff);
    DeleteObject(hole);
    ScopedRegion region(ring);
    f.BitsRegion(region.get());
    const PixelArray dot = flatPicture(1, 1, 1, 2, 3);
    const PixelArray tex = flatPicture(2, 2, 200, 0, 0);
    const auto expectKept = [&](const std::string& name, const PixelArray& out) {
        test::expectOnlyRegionTouched(name, px, out, region.get());
    };
    // Each filter is called with values from INT32_MIN to INT32_MAX against a ring-shaped region.
    // expectOnlyRegionTouched requires every changed pixel to lie in the ring.
    for (int32_t v : {INT32_MIN, -1, 0, 1, 3, INT32_MAX}) {
        const std::string at = "(" + std::to_string(v) + ")";
        expectKept("HALFTONE" + at, f.HALFTONE(v, v, v));
        // 1 + (v & 7) keeps the radius between 1 and 8, so the cells run while the other two
        // arguments take the extreme values.
        expectKept("HALFTONE radius" + at, f.HALFTONE(1 + (v & 7), v, v));
        expectKept("PIXELIZE" + at, f.PIXELIZE(v));
        expectKept("TILE" + at, f.TILE(v));
        for (bool tiled : {false, true}) {
            // ~v turns each extreme into its opposite, for example INT32_MIN into INT32_MAX, so
            // the two offsets differ.
            expectKept("TileMask dot" + at, f.TileMask(dot, v, ~v, tiled, v, v));
            expectKept("TileMask ramp" + at, f.TileMask(blueRamp(), ~v, v / 2, tiled, 50, -1));
        }
    }
    expectKept("Texturize", f.Texturize(tex));
    // The hole keeps the picture.
    EXPECT_EQ(bgrAt(f.PIXELIZE(5), 1, 1), bgrAt(px, 1, 1));
    EXPECT_EQ(bgrAt(f.Texturize(tex), 2, 2), bgrAt(px, 2, 2));
}

TEST(Cells, NoRegionLeavesThePicture) {
    const PixelArray px = blueRamp();
    cBitFilter f;
    f.setBits(px);
    // With a picture but no region, every filter returns the picture unchanged; with no picture at
    // all, each returns a null picture.
    EXPECT_EQ(f.HALFTONE(1, 0, 0), px);
    EXPECT_EQ(f.PIXELIZE(2), px);
    EXPECT_EQ(f.TILE(2), px);
    EXPECT_EQ(f.TileMask(twoByTwo(), 0, 0, true, 0), px);
    EXPECT_EQ(f.Texturize(flatPicture(3, 3, 0, 0, 0)), px);

    cBitFilter empty;
    EXPECT_TRUE(empty.HALFTONE(1, 0, 0).isNull());
    EXPECT_TRUE(empty.PIXELIZE(2).isNull());
    EXPECT_TRUE(empty.TILE(2).isNull());
    EXPECT_TRUE(empty.TileMask(twoByTwo(), 0, 0, true, 0).isNull());
    EXPECT_TRUE(empty.Texturize(flatPicture(3, 3, 0, 0, 0)).isNull());
}

} // namespace
} // namespace tl::test
