/*
 * Checks the convolution filters of cBitFilter against hand-worked values and against plain
 * reference formulas. Each test builds a picture, wraps it in a FilterFixture or RingFixture,
 * calls MaskFilter, SHARPEN, SOFTEN, EDGEENHANCE or Blurs, and compares the returned PixelArray
 * pixel by pixel. The fixtures' pictures are read with zeros outside their edges, so border
 * results follow from counting in-picture neighbours. A region set with BitsRegion limits which
 * centres are written, and RefusedCall lists are passed to the shared helpers for a normal picture
 * and for an empty one.
 */
#include "engine/kernels.h"
#include "neighbourhood_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tl::test {
namespace {

// coordPicture's pixel at (sx, sy), or the border's zeros outside the picture.
std::array<int, 3> coordAt(int32_t w, int32_t h, int32_t sx, int32_t sy) {
    // Any coordinate off the picture reads as 0 in all three channels, matching what the filters
    // see past the edge.
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return {0, 0, 0};
    return {sx, sy, sx + sy};
}

// Builds an n x n kernel of zeros with a single 1 at (row, col), stored row-major, so a filter
// with weight 1 copies one shifted neighbour.
IntMatrix oneHot(int32_t n, int32_t row, int32_t col) {
    IntMatrix m(n, n, std::vector<int32_t>(size_t(n) * n, 0));
    m.values[size_t(row) * n + col] = 1;
    return m;
}

// A one-hot kernel off the centre shows the orientation: correlation reads Bits(x + i, y + j)
// at row j, column i. Convolution (a flipped kernel) and a transposed kernel read elsewhere.
TEST(MaskFilter, CorrelatesWithTheKernelIndexedRowThenColumn) {
    struct Case {
        int32_t n, row, col;
        int32_t dx, dy; // where the result at (x, y) comes from
    };
    // Each case expects the source offset (col - h, row - h) with h = n / 2. For example, 5 x 5 at
    // row 0, col 3 gives h = 2, so dx = 3 - 2 = 1 and dy = 0 - 2 = -2.
    for (const Case& c : {Case{3, 0, 1, 0, -1}, Case{5, 0, 3, 1, -2}, Case{5, 4, 0, -2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.n << "x" << c.n << " at " << c.row << "," << c.col);
        FilterFixture f(coordPicture(8, 7));
        const PixelArray out = f.filter.MaskFilter(oneHot(c.n, c.row, c.col), 1);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Reads that fall outside the 8 x 7 picture expect zeros through coordAt, not a
                // clamped or mirrored edge pixel.
                ASSERT_EQ(bgr(out, x, y), coordAt(8, 7, x + c.dx, y + c.dy)) << x << "," << y;
                // The fourth channel is expected to come through untouched.
                ASSERT_EQ(out.at(3, x, y), 7);
            }
    }
}

TEST(MaskFilter, BumpKernelKeepsMarginsAndFlatAreas) {
    const KernelDef k6 = *GetKernel(6);
    {
        const PixelArray flat = flatPicture(6, 5, 10, 120, 250, 3);
        FilterFixture f(flat);
        // The bump kernel must leave a flat picture unchanged, so its taps sum to its divisor.
        EXPECT_TRUE(f.filter.MaskFilter(k6.Kernel, k6.Divisor, 0, 0, 0, true) == flat);
    }
    // On blue = x the kernel's column sums (-2, 4, 2) give (-2(x-1) + 4x + 2(x+1)) \ 4 = x + 1;
    // a flipped kernel would give x - 1.
    const PixelArray in = coordPicture(8, 7);
    FilterFixture f(in);
    const PixelArray out = f.filter.MaskFilter(k6.Kernel, k6.Divisor, 0, 0, 0, true);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // With kept margins, the one-pixel outer ring has no full window inside the picture
            // and stays as it was.
            const bool ring = x == 0 || y == 0 || x == 7 || y == 6;
            const std::array<int, 3> want =
                ring ? coordAt(8, 7, x, y) : std::array<int, 3>{x + 1, y + 1, x + y + 2};
            ASSERT_EQ(bgr(out, x, y), want) << x << "," << y;
        }
}

TEST(MaskFilter, WithoutKeptMarginsTheBorderDarkensTheEdge) {
    FilterFixture f(flatPicture(5, 4, 90, 90, 90));
    // Kernel 0 with weight 9 is applied as a 3 x 3 box sum. Without kept margins, out-of-picture
    // taps add zeros, so a corner sums 4 pixels and an edge pixel 6.
    const PixelArray out = f.filter.MaskFilter(GetKernel(0)->Kernel, 9);
    EXPECT_EQ(bgr(out, 0, 0), grey3(40)); // 4 * 90 \ 9
    EXPECT_EQ(bgr(out, 4, 3), grey3(40));
    EXPECT_EQ(bgr(out, 2, 0), grey3(60)); // 6 * 90 \ 9
    EXPECT_EQ(bgr(out, 2, 2), grey3(90));
}

TEST(MaskFilter, EdgeKernelWithOffsetTurnsFlatAreasWhite) {
    const KernelDef k8 = *GetKernel(8);
    FilterFixture f(flatPicture(5, 4, 30, 60, 90, 5));
    // Kernel 8's taps cancel on a flat area, leaving only the offset of 255 in each channel, while
    // the fourth channel keeps 5.
    const PixelArray out = f.filter.MaskFilter(k8.Kernel, k8.Divisor, 255, 255, 255);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            ASSERT_EQ(bgr(out, x, y), grey3(255));
            ASSERT_EQ(out.at(3, x, y), 5);
        }
}

// The divisor is made whole half to even, the quotient truncates toward zero, then the
// offset, then the clamp.
TEST(MaskFilter, DividesTruncatingTowardZeroByAWholeWeight) {
    struct Case {
        int32_t centre;
        double weight;
        int32_t offset;
        int want;
    };
    const Case cases[] = {
        {1, 2.5, 0, 4},  // 9 \ 2 (2.5 rounds to 2, not 3)
        {1, 3.5, 0, 2},  // 9 \ 4
        {-1, 4, 10, 8},  // -9 \ 4 = -2 (not -3), + 10
        {1, -2, 10, 6},  // 9 \ -2 = -4, + 10
        {1, -2, 0, 0},   // clamped
        {30, 1, 0, 255}, // clamped
        {1, 1, -300, 0}, // the offset can clamp too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre << " / " << c.weight << " + " << c.offset);
        FilterFixture f(flatPicture(3, 3, 9, 9, 9));
        IntMatrix k = oneHot(3, 1, 1);
        // Index 4 is the centre of the 3 x 3 kernel, so the centre pixel's result is centre x 9
        // divided by the rounded weight, plus the offset.
        k.values[4] = c.centre;
        const PixelArray out = f.filter.MaskFilter(k, c.weight, c.offset, c.offset, c.offset);
        EXPECT_EQ(bgr(out, 1, 1), grey3(c.want));
    }
}

TEST(MaskFilter, OffsetsGoToTheirOwnChannels) {
    FilterFixture f(flatPicture(3, 3, 10, 20, 30));
    // The arguments are red, green, blue, while bgr lists blue first, so blue gains 3 and red
    // gains 1.
    const PixelArray out = f.filter.MaskFilter(oneHot(3, 1, 1), 1, /*r*/ 1, /*g*/ 2, /*b*/ 3);
    EXPECT_EQ(bgr(out, 1, 1), (std::array<int, 3>{13, 22, 31}));
}

TEST(MaskFilter, WritesOnlyWhereTheRegionHoldsTheCentre) {
    const PixelArray in = coordPicture(10, 9);
    FilterFixture f(in);
    ScopedRegion ring(0, 0, 10, 9);
    ScopedRegion hole(3, 3, 7, 6);
    // The region is the whole picture minus the 4 x 3 hole, so centres inside the hole must keep
    // their input values.
    CombineRgn(ring.get(), ring.get(), hole.get(), RegionOp::Diff);
    f.filter.BitsRegion(ring.get());
    const KernelDef k6 = *GetKernel(6);
    const PixelArray out = f.filter.MaskFilter(k6.Kernel, k6.Divisor, 0, 0, 0, true);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool inHole = x >= 3 && x < 7 && y >= 3 && y < 6;
            const bool edge = x == 0 || y == 0 || x == 9 || y == 8;
            const std::array<int, 3> want =
                inHole || edge ? coordAt(10, 9, x, y) : std::array<int, 3>{x + 1, y + 1, x + y + 2};
            ASSERT_EQ(bgr(out, x, y), want) << x << "," << y;
        }
}

TEST(MaskFilter, KernelsBeyondTheBorderRunWithKeptMargins) {
    // 7 x 7, one-hot at row 0, column 6: the result at (x + 3, y + 3) is Bits(x + 6, y).
    const PixelArray in = coordPicture(12, 11);
    FilterFixture f(in);
    // A 7 x 7 kernel has h = 3, so only centres 3..8 by 3..7 of the 12 x 11 picture have a full
    // window, and the one-hot tap at column 6, row 0 reads (x + 3, y - 3) relative to the centre.
    const PixelArray out = f.filter.MaskFilter(oneHot(7, 0, 6), 1, 0, 0, 0, true);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool inner = x >= 3 && x <= 8 && y >= 3 && y <= 7;
            ASSERT_EQ(bgr(out, x, y), inner ? coordAt(12, 11, x + 3, y - 3) : coordAt(12, 11, x, y))
                << x << "," << y;
        }
}

TEST(MaskFilter, ReportsProgressWithTheWindowRow) {
    FakeClock clock(1000, 20); // every row is due
    FilterFixture f(flatPicture(3, 5, 1, 1, 1));
    ProgressLog log(f.filter);
    // With LastY 4, window rows -1, 0, 1, 2, 3 report row x 100 / 4, from -25 to 75, and a final
    // 100 follows.
    f.filter.MaskFilter(GetKernel(0)->Kernel, 9);
    // Window rows -1..3 of a picture with LastY 4.
    EXPECT_EQ(log.events, (std::vector<int32_t>{-25, 0, 25, 50, 75, 100}));
}

TEST(MaskFilter, ArithmeticBeyond32BitsIsComputedOnlyWhereItFits) {
    // An offset this large forces the checked path; on a black picture every sum is 0 and
    // INT32_MAX still fits, so red comes out clamped to 255.
    FilterFixture f(flatPicture(4, 3, 0, 0, 0));
    const PixelArray out =
        f.filter.MaskFilter(oneHot(3, 1, 1), 1, std::numeric_limits<int32_t>::max(), 0, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(bgr(out, x, y), (std::array<int, 3>{0, 0, 255}));
}

TEST(MaskFilter, RefusesWhatCannotBeApplied) {
    const PixelArray in = coordPicture(9, 8);
    const IntMatrix k3 = GetKernel(0)->Kernel;
    IntMatrix huge = oneHot(3, 1, 1);
    // A centre tap of 2^30 times any channel value of 2 or more leaves the 32-bit range.
    huge.values[4] = 1 << 30; // 255 * 2^30 leaves 32 bits
    // Weight 0.4 rounds to 0, and 1e12 does not fit 32 bits. The 7 x 7 kernel is refused here only
    // because margins are not kept, as the previous test runs it with them.
    const std::vector<RefusedCall> calls = {
        {"weight 0", [&](cBitFilter& f) { return f.MaskFilter(k3, 0); }},
        {"weight 0.4", [&](cBitFilter& f) { return f.MaskFilter(k3, 0.4); }},
        {"weight NaN", [&](cBitFilter& f) { return f.MaskFilter(k3, std::nan("")); }},
        {"weight 1e12", [&](cBitFilter& f) { return f.MaskFilter(k3, 1e12); }},
        {"7x7 without margins", [&](cBitFilter& f) { return f.MaskFilter(oneHot(7, 3, 3), 1); }},
        {"fewer columns than rows",
         [&](cBitFilter& f) {
             // Three rows of two columns: kernels must be square.
             return f.MaskFilter(IntMatrix(3, 2, std::vector<int32_t>(6, 1)), 1);
         }},
        {"empty kernel", [&](cBitFilter& f) { return f.MaskFilter(IntMatrix(), 1); }},
        {"inconsistent kernel",
         [&](cBitFilter& f) {
             // A 3 x 3 kernel given only 4 values: the value count must match rows x cols.
             return f.MaskFilter(IntMatrix(3, 3, std::vector<int32_t>(4, 1)), 1);
         }},
        {"sum overflow", [&](cBitFilter& f) { return f.MaskFilter(huge, 1); }},
        {"offset overflow",
         [&](cBitFilter& f) {
             return f.MaskFilter(oneHot(3, 1, 1), 1, std::numeric_limits<int32_t>::max());
         }},
    };
    // Every refused call is checked both on the 9 x 8 picture and on an empty one.
    for (const RefusedCall& c : calls) expectRefused(in, c);
    for (const RefusedCall& c : calls) expectEmptyStaysEmpty(c);
}

// ---- fixed filters ----

// A 3 x 3 picture: the centre and its eight neighbours (edge neighbours and corners apart).
PixelArray star(int centre, int edges, int corners) {
    // Row-major 3 x 3 grey values with the centre at index 4, edge neighbours at 1, 3, 5, 7 and
    // corners at 0, 2, 6, 8.
    return greyGrid(3, 3, {corners, edges, corners, edges, centre, edges, corners, edges, corners});
}

TEST(FixedFilters, WorkedCentreValues) {
    struct Case {
        const char* name;
        std::function<PixelArray(cBitFilter&)> call;
        PixelArray in;
        int want;
    };
    const Case cases[] = {
        {"SHARPEN(0)", [](cBitFilter& f) { return f.SHARPEN(0); }, star(100, 50, 50), 107},
        // (74 * 100 - 800) \ 58 = 113.8 truncated
        {"SHARPEN(50)", [](cBitFilter& f) { return f.SHARPEN(50); }, star(100, 50, 50), 113},
        {"SHARPEN clamps high", [](cBitFilter& f) { return f.SHARPEN(0); }, star(255, 0, 0), 255},
        {"SHARPEN clamps low", [](cBitFilter& f) { return f.SHARPEN(0); }, star(0, 200, 200), 0},
        // (14 * 1 - 2 * 8) \ -2
        {"SHARPEN(110)", [](cBitFilter& f) { return f.SHARPEN(110); }, star(1, 1, 1), 1},
        {"SOFTEN(100)", [](cBitFilter& f) { return f.SOFTEN(100); }, star(255, 0, 77), 51},
        // (101 * 100 + 200) \ 105; the corners do not count
        {"SOFTEN(0)", [](cBitFilter& f) { return f.SOFTEN(0); }, star(100, 50, 255), 98},
        // -30 keeps its low 8 bits instead of clamping
        {"SOFTEN(104)", [](cBitFilter& f) { return f.SOFTEN(104); }, star(10, 0, 0), 226},
        // -10 \ 3 = -3 (toward zero), low 8 bits 253
        {"SOFTEN(102)", [](cBitFilter& f) { return f.SOFTEN(102); }, star(10, 0, 1), 253},
        // (19 * 100 - 8 * 60) \ 11 = 129.09
        {"EDGEENHANCE(10)", [](cBitFilter& f) { return f.EDGEENHANCE(10); }, star(100, 60, 60),
         129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterFixture f(c.in);
        const PixelArray out = c.call(f.filter);
        EXPECT_EQ(bgr(out, 1, 1), grey3(c.want));
        // The fourth channel of the centre must equal kFourth after every filter.
        EXPECT_EQ(out.at(3, 1, 1), kFourth);
    }
}

TEST(FixedFilters, SharpenAndSoftenKeepTheOuterRing) {
    const PixelArray in = coordPicture(6, 5);
    // The unary plus turns each captureless lambda into a function pointer, so both fit one
    // initializer list.
    for (auto call : {+[](cBitFilter& f) { return f.SHARPEN(30); },
                      +[](cBitFilter& f) { return f.SOFTEN(30); }}) {
        FilterFixture f(in);
        const PixelArray out = call(f.filter);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                if (x == 0 || y == 0 || x == 5 || y == 4) {
                    ASSERT_EQ(bgr(out, x, y), coordAt(6, 5, x, y));
                }
    }
    FilterFixture f(flatPicture(6, 5, 70, 70, 70));
    const PixelArray out = f.filter.SHARPEN(0);
    EXPECT_EQ(bgr(out, 2, 2), grey3(70));
}

TEST(FixedFilters, EdgeEnhanceBrightensTheEdgeOfAFlatPicture) {
    FilterFixture f(flatPicture(5, 4, 100, 100, 100));
    const PixelArray out = f.filter.EDGEENHANCE(10);
    EXPECT_EQ(bgr(out, 0, 0), grey3(145)); // (1900 - 300) \ 11
    EXPECT_EQ(bgr(out, 4, 3), grey3(145));
    EXPECT_EQ(bgr(out, 2, 0), grey3(127)); // (1900 - 500) \ 11
    EXPECT_EQ(bgr(out, 2, 2), grey3(100));
}

TEST(FixedFilters, BlursAveragesEightPixelsAtADistance) {
    const PixelArray in = coordPicture(7, 6);
    {
        FilterFixture f(in);
        // Distance 0 must return the picture unchanged.
        EXPECT_TRUE(f.filter.Blurs(0) == in);
    }
    {
        FilterFixture f(in);
        const PixelArray a = f.filter.Blurs(-1);
        const PixelArray b = f.filter.Blurs(1);
        // A negative distance reads the same eight pixels as the positive one.
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a == in);
    }
    FilterFixture f(flatPicture(8, 8, 80, 80, 80));
    PixelArray out = f.filter.Blurs(2);
    EXPECT_EQ(bgr(out, 0, 0), grey3(30)); // 3 * 80 \ 8
    EXPECT_EQ(bgr(out, 3, 0), grey3(50)); // 5 * 80 \ 8
    EXPECT_EQ(bgr(out, 3, 3), grey3(80));
    // Distance 2 reads two pixels away, not one.
    std::vector<int> g(25, 0);
    // A single 80 at (4, 2): two columns right of the centre (2, 2), so only distance 2 reaches
    // it.
    g[2 * 5 + 4] = 80;
    FilterFixture one(greyGrid(5, 5, g));
    EXPECT_EQ(bgr(one.filter.Blurs(2), 2, 2), grey3(10));
    EXPECT_EQ(bgr(one.filter.Blurs(1), 2, 2), grey3(0));
}

// A Factor near the ends of its range makes a step leave 32 bits; that pixel keeps the value
// the channel held before (0 at the start) instead of anything undefined.
TEST(FixedFilters, OverflowingStepsKeepThePreviousValue) {
    // (1, 1): (20000124 * 2 - 400) \ 20000108 = 1. (2, 1): 20000124 * 200 leaves 32 bits.
    const PixelArray in = greyGrid(4, 3, {0, 0, 0, 0, 0, 2, 200, 0, 0, 0, 0, 0});
    FilterFixture f(in);
    PixelArray out = f.filter.SHARPEN(-20000000);
    EXPECT_EQ(bgr(out, 1, 1), grey3(1));
    EXPECT_EQ(bgr(out, 2, 1), grey3(1));
    // 124 - INT32_MIN leaves 32 bits for every pixel, so each keeps the starting 0.
    out = f.filter.SHARPEN(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(bgr(out, 1, 1), grey3(0));
    EXPECT_EQ(bgr(out, 2, 1), grey3(0));
    out = f.filter.EDGEENHANCE(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(bgr(out, 0, 0), grey3(0)); // Factor + 9 leaves 32 bits everywhere
}

TEST(FixedFilters, RefuseZeroDivisorsAndDistancesBeyondTheBorder) {
    const PixelArray in = coordPicture(6, 5);
    // Each of these factors makes a divisor of 0: 108 - 108, 105 - 105 and -1 + 1. Distance 3 is
    // treated as reaching past the border of this 6 x 5 picture.
    const std::vector<RefusedCall> calls = {
        {"SHARPEN(108)", [](cBitFilter& f) { return f.SHARPEN(108); }},
        {"SOFTEN(105)", [](cBitFilter& f) { return f.SOFTEN(105); }},
        {"EDGEENHANCE(-1)", [](cBitFilter& f) { return f.EDGEENHANCE(-1); }},
        {"Blurs(3)", [](cBitFilter& f) { return f.Blurs(3); }},
        {"Blurs(-3)", [](cBitFilter& f) { return f.Blurs(-3); }},
    };
    for (const RefusedCall& c : calls) expectRefused(in, c);
    for (const RefusedCall& c : calls) expectEmptyStaysEmpty(c);
    // These valid calls are checked only on an empty picture, which must stay empty.
    for (const RefusedCall& c :
         std::vector<RefusedCall>{{"SHARPEN(0)", [](cBitFilter& f) { return f.SHARPEN(0); }},
                                  {"Blurs(1)", [](cBitFilter& f) { return f.Blurs(1); }}})
        expectEmptyStaysEmpty(c);
}

} // namespace
} // namespace tl::test

namespace tl::test {
namespace {

// MaskFilter written out window by window, as a check on the tap lists and quotient tables.
PixelArray referenceMask(const PixelArray& in, const IntMatrix& k, int32_t weight,
                         const int32_t offsets[3], bool keep, const RingFixture& r) {
    PixelArray out = in;
    // n is the last kernel index and h the centre offset. For a 4 x 4 kernel, n = 3 and h = 1, so
    // its centre tap is index 1.
    const int32_t n = k.rows - 1, h = n / 2;
    const int32_t w = in.width(), ht = in.height();
    // x and y are the window's top-left corner, and the written centre is (x + h, y + h).
    for (int32_t y = -h; y <= ht - 1 - h; ++y)
        for (int32_t x = -h; x <= w - 1 - h; ++x) {
            // With kept margins, any window reaching outside the picture is skipped and its centre
            // keeps the input.
            if (keep && (x < 0 || y < 0 || x > w - 1 - n || y > ht - 1 - n)) continue;
            if (!r.holds(x + h, y + h)) continue;
            for (int c = 0; c < 3; ++c) {
                int64_t s = 0;
                for (int32_t i = 0; i <= n; ++i)
                    for (int32_t j = 0; j <= n; ++j) s += in.at(c, x + i, y + j) * k(j, i);
                // 64-bit division truncates toward zero before the channel's offset is added, and
                // the result is then clamped to 0..255.
                const int64_t v = s / weight + offsets[c];
                out.at(c, x + h, y + h) = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return out;
}

TEST(MaskFilter, MatchesTheWindowByWindowRuleOnVariedPictures) {
    const PixelArray in = randomPicture(31, 19, 7);
    struct Case {
        const char* name;
        IntMatrix k;
        int32_t weight;
        int32_t r, g, b;
        bool keep;
    };
    const Case cases[] = {
        {"bump", GetKernel(6)->Kernel, 4, 0, 0, 0, true},
        {"box 5x5", GetKernel(1)->Kernel, 25, 0, 0, 0, false},
        {"edges", GetKernel(9)->Kernel, 1, 255, 255, 255, false},
        {"mixed signs", IntMatrix::square(3, {3, -7, 0, 11, -2, 5, -9, 0, 4}), 3, -20, 7, 40,
         false},
        {"4x4", IntMatrix::square(4, {1, 2, 3, 4, -5, 6, -7, 8, 9, -10, 11, 12, 0, 0, -1, 2}), -7,
         100, 0, -3, false},
        {"large weights", IntMatrix::square(3, {4000, -3000, 0, 0, 1, 0, 0, 0, -999}), 1000, 0, 0,
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingFixture f(in, 8, 5, 20, 12);
        // Channel 0 is blue, so the per-channel offsets are stored as blue, green, red.
        const int32_t offsets[3] = {c.b, c.g, c.r};
        // Each case pairs the same RingFixture region with the reference, so only centres the
        // region holds may differ from the input.
        EXPECT_TRUE(f.filter.MaskFilter(c.k, c.weight, c.r, c.g, c.b, c.keep) ==
                    referenceMask(in, c.k, c.weight, offsets, c.keep, f));
    }
}

// SHARPEN, SOFTEN and EDGEENHANCE written out with 64-bit arithmetic, for factors whose
// arithmetic stays within 32 bits (tables for small ranges, division for large ones).
TEST(FixedFilters, MatchTheirFormulasOnVariedPictures) {
    const PixelArray in = randomPicture(23, 17, 3);
    auto n4 = [&](int c, int32_t x, int32_t y) {
        return in.at(c, x, y - 1) + in.at(c, x - 1, y) + in.at(c, x + 1, y) + in.at(c, x, y + 1);
    };
    auto s8 = [&](int c, int32_t x, int32_t y) {
        int s = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (i || j) s += in.at(c, x + i, y + j);
        return s;
    };
    auto clamp = [](int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    // The factors include 104 (SOFTEN divisor 1), 110 (SHARPEN divisor -2) and a large positive
    // and negative factor, all of whose products still fit 32 bits.
    for (int32_t factor : {0, 37, 100, 104, 110, 250, -1000, 300000}) {
        SCOPED_TRACE(factor);
        RingFixture f(in, 5, 4, 15, 9);
        PixelArray sharpen = in, soften = in, edge = in;
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x) {
                if (!f.holds(x, y)) continue;
                // SHARPEN and SOFTEN leave the outer ring alone, while EDGEENHANCE is applied
                // everywhere the region holds, with zeros past the edge.
                const bool inner = x > 0 && y > 0 && x < 22 && y < 16;
                for (int c = 0; c < 3; ++c) {
                    const int64_t C = in.at(c, x, y);
                    if (inner) {
                        sharpen.at(c, x, y) =
                            clamp(((124 - int64_t(factor)) * C - 2 * s8(c, x, y)) / (108 - factor));
                        soften.at(c, x, y) = uint8_t(
                            (((101 - int64_t(factor)) * C + n4(c, x, y)) / (105 - factor)) & 255);
                    }
                    edge.at(c, x, y) =
                        clamp(((int64_t(factor) + 9) * C - s8(c, x, y)) / (factor + 1));
                }
            }
        EXPECT_TRUE(f.filter.SHARPEN(factor) == sharpen);
        EXPECT_TRUE(f.filter.SOFTEN(factor) == soften);
        EXPECT_TRUE(f.filter.EDGEENHANCE(factor) == edge);
    }
}

} // namespace
} // namespace tl::test
