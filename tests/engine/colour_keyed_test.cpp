#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>

namespace tl {
namespace {

using test::applyToPixel;
using test::applyToRow;
using test::Rgb;

using Call = test::FilterCall;

// 0x00BBGGRR
constexpr int32_t colour(int b, int g, int r) {
    return (b << 16) | (g << 8) | r;
}

TEST(ColourKeyedTest, RegionLimitsEveryMember) {
    const std::pair<const char*, Call> calls[] = {
        {"COLORIZE", [](cBitFilter& f) { return f.COLORIZE(2.0f, 0.5f, 1.0f); }},
        {"ISOLATE", [](cBitFilter& f) { return f.ISOLATE(colour(0, 0, 0), colour(1, 2, 3), 50); }},
        {"REPLACE", [](cBitFilter& f) { return f.REPLACE(colour(90, 90, 90), 0, 200); }},
        {"ReplaceHS",
         [](cBitFilter& f) { return f.ReplaceHS(colour(90, 90, 90), 0, 100, 100, 200); }},
        {"ReplaceL", [](cBitFilter& f) { return f.ReplaceL(colour(90, 90, 90), 0, 100, 200); }},
        {"Shift", [](cBitFilter& f) { return f.Shift(colour(90, 90, 90), 40, 200); }},
        {"RotateH", [](cBitFilter& f) { return f.RotateH(30, 100); }},
        {"RotateL", [](cBitFilter& f) { return f.RotateL(10, 25); }},
        {"StretchH", [](cBitFilter& f) { return f.StretchH(10, 100, 30); }},
    };
    for (const auto& [name, call] : calls) test::expectLeftRegionOnly(name, call);
}

TEST(ColourKeyedTest, IsolatePaintsFromTheThresholdOutwards) {
    const int32_t paint = colour(1, 2, 3);
    // Tolerance 0 (T = 1): only the key itself stays; a pixel at d = T is painted.
    EXPECT_EQ(applyToRow({{10, 20, 30}, {11, 20, 30}},
                         [&](cBitFilter& f) { return f.ISOLATE(colour(10, 20, 30), paint, 0); }),
              (std::vector<Rgb>{{10, 20, 30}, {1, 2, 3}}));
    // Tolerance 200 (T = 255^2 + 1): distance 255 stays, one more is painted.
    EXPECT_EQ(applyToRow({{255, 0, 0}, {255, 1, 0}},
                         [&](cBitFilter& f) { return f.ISOLATE(0, paint, 200); }),
              (std::vector<Rgb>{{255, 0, 0}, {1, 2, 3}}));
    // The top byte of a colour is ignored: -1 is white.
    EXPECT_EQ(applyToPixel({0, 0, 0}, [](cBitFilter& f) { return f.ISOLATE(-1, -1, 0); }),
              (Rgb{255, 255, 255}));
    // A tolerance beyond every distance saturates: nothing is painted, nothing wraps.
    const int32_t big = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(applyToPixel({0, 0, 0}, [&](cBitFilter& f) { return f.ISOLATE(-1, paint, big); }),
              (Rgb{0, 0, 0}));
    EXPECT_EQ(applyToPixel({0, 0, 0},
                           [&](cBitFilter& f) {
                               return f.ISOLATE(-1, paint, std::numeric_limits<int32_t>::min());
                           }),
              (Rgb{0, 0, 0}));
}

TEST(ColourKeyedTest, ReplaceBlendsByCloseness) {
    // Tolerance 0: the key becomes the target exactly; d = T = 1 is left (a = 0).
    EXPECT_EQ(applyToRow({{10, 20, 30}, {10, 21, 30}},
                         [](cBitFilter& f) {
                             return f.REPLACE(colour(10, 20, 30), colour(200, 100, 0), 0);
                         }),
              (std::vector<Rgb>{{200, 100, 0}, {10, 21, 30}}));
    // Tolerance 40: T = 51^2 + 1 = 2602; d = 25^2 + 26^2 = 1301 = T / 2, so a = 0.5 and
    // 25 + 75 x 0.5 = 62.5 goes to the even 62.
    EXPECT_EQ(applyToPixel({25, 26, 0},
                           [](cBitFilter& f) { return f.REPLACE(0, colour(100, 100, 100), 40); }),
              (Rgb{62, 63, 50}));
    // Tolerance 100: T = nearest(127.5^2 + 1) = 16257; d = 127^2 + 8^2 + 8^2 = T stays.
    EXPECT_EQ(applyToPixel({127, 8, 8},
                           [](cBitFilter& f) { return f.REPLACE(0, colour(255, 255, 255), 100); }),
              (Rgb{127, 8, 8}));
}

TEST(ColourKeyedTest, ShiftIsStrictAtTheThresholdAndClamps) {
    const int32_t key = colour(10, 20, 30);
    EXPECT_EQ(applyToRow({{10, 20, 30}, {10, 20, 31}},
                         [&](cBitFilter& f) { return f.Shift(key, 300, 0); }),
              (std::vector<Rgb>{{255, 255, 255}, {10, 20, 31}}));
    EXPECT_EQ(applyToPixel({10, 20, 30}, [&](cBitFilter& f) { return f.Shift(key, -15, 0); }),
              (Rgb{0, 5, 15}));
    // Tolerance 40 (T = 2602), d = 1301: a = 0.5 of +5 is 2.5, to the even neighbour.
    EXPECT_EQ(applyToPixel({25, 26, 0}, [](cBitFilter& f) { return f.Shift(0, 5, 40); }),
              (Rgb{28, 28, 2}));
    EXPECT_EQ(applyToPixel({10, 20, 30},
                           [&](cBitFilter& f) {
                               return f.Shift(key, std::numeric_limits<int32_t>::min(), 0);
                           }),
              (Rgb{0, 0, 0}));
}

TEST(ColourKeyedTest, ReplaceHsTestsHueThenSaturationThenDistance) {
    const int32_t grey = colour(128, 128, 128), to = colour(0, 0, 0);
    // Grey key (H 0, S 0): a grey pixel passes; saturated red fails on saturation unless
    // STolerance is 100.
    const std::vector<Rgb> px{{100, 100, 100}, {0, 0, 255}};
    const auto strict =
        applyToRow(px, [&](cBitFilter& f) { return f.ReplaceHS(grey, to, 0, 50, 200); });
    EXPECT_NE(strict[0], px[0]);
    EXPECT_EQ(strict[1], px[1]);
    const auto loose =
        applyToRow(px, [&](cBitFilter& f) { return f.ReplaceHS(grey, to, 0, 100, 200); });
    EXPECT_NE(loose[1], px[1]);
    // The hue difference is not taken round the circle: key hue about -0.9 and pixel hue
    // about 4.9 are neighbours on the circle but 5.8 apart here.
    const int32_t key = colour(230, 0, 255); // R 255, B 230: H = -230/255
    EXPECT_EQ(applyToPixel({255, 0, 230},
                           [&](cBitFilter& f) { return f.ReplaceHS(key, to, 100, 100, 200); }),
              (Rgb{255, 0, 230}));
    EXPECT_NE(applyToPixel({229, 0, 255},
                           [&](cBitFilter& f) { return f.ReplaceHS(key, to, 100, 100, 200); }),
              (Rgb{229, 0, 255}));
}

TEST(ColourKeyedTest, ReplaceLGreyTolerance) {
    const int32_t black = 0, white = colour(255, 255, 255);
    // LTolerance 50: 50 x 2.55 is just below 127.5 in double precision, so 127, not 128.
    // Grey 127 passes and moves by a = 1 - 48387 / 65026: 127 + 128 x 0.2559 = 159.75.
    EXPECT_EQ(applyToRow({{127, 127, 127}, {128, 128, 128}},
                         [&](cBitFilter& f) { return f.ReplaceL(black, white, 50, 200); }),
              (std::vector<Rgb>{{160, 160, 160}, {128, 128, 128}}));
    // LTolerance 0 needs an equal grey level; 100 lets every grey through.
    EXPECT_EQ(applyToRow({{3, 3, 3}, {3, 3, 4}, {2, 3, 4}},
                         [&](cBitFilter& f) { return f.ReplaceL(colour(3, 3, 3), white, 0, 0); }),
              (std::vector<Rgb>{{255, 255, 255}, {3, 3, 4}, {2, 3, 4}}));
    EXPECT_EQ(applyToPixel({140, 140, 140},
                           [&](cBitFilter& f) { return f.ReplaceL(black, white, 50, 200); }),
              (Rgb{140, 140, 140}));
    EXPECT_NE(applyToPixel({140, 140, 140},
                           [&](cBitFilter& f) { return f.ReplaceL(black, white, 100, 200); }),
              (Rgb{140, 140, 140}));
}

TEST(ColourKeyedTest, Colorize) {
    EXPECT_EQ(applyToRow({{255, 255, 255}, {0, 0, 255}},
                         [](cBitFilter& f) { return f.COLORIZE(0.0f, 1.0f, 1.0f); }),
              (std::vector<Rgb>{{255, 255, 255}, {0, 0, 170}}));
    // The sepia preset on grey 128.
    EXPECT_EQ(
        applyToPixel({128, 128, 128}, [](cBitFilter& f) { return f.COLORIZE(0.5f, 0.25f, 1.0f); }),
        (Rgb{96, 128, 160}));
    // Out-of-range arguments never fail. Lightness -3.9e19 and saturation 1e20 put the low
    // level at +infinity and the high one at -infinity: green is the low level (saturating to
    // 2^31 - 1, low byte 255), blue the high one (-2^31, low byte 0), and red, on the last hue
    // segment, infinity minus infinity, a NaN, which gives 0.
    EXPECT_EQ(
        applyToPixel({200, 10, 90}, [](cBitFilter& f) { return f.COLORIZE(1e20f, 1e20f, -1e20f); }),
        (Rgb{0, 255, 0}));
}

TEST(ColourKeyedTest, RotateH) {
    const std::vector<Rgb> px{{0, 0, 255}, {10, 20, 30}, {200, 150, 100}};
    // No offset, full saturation: unchanged; no saturation: grey of the lightness.
    EXPECT_EQ(applyToRow(px, [](cBitFilter& f) { return f.RotateH(0, 100); }), px);
    EXPECT_EQ(applyToPixel({0, 0, 255}, [](cBitFilter& f) { return f.RotateH(0, 0); }),
              (Rgb{128, 128, 128})); // L 0.5 x 255 = 127.5 to the even 128
    // Offset 50 (2.9994 sextants) turns red into cyan.
    EXPECT_EQ(applyToPixel({0, 0, 255}, [](cBitFilter& f) { return f.RotateH(50, 100); }),
              (Rgb{255, 255, 0}));
    // Offset 100 (5.9988): red lands at -0.0012 after one wrap, still red.
    EXPECT_EQ(applyToPixel({0, 0, 255}, [](cBitFilter& f) { return f.RotateH(100, 100); }),
              (Rgb{0, 0, 255}));
}

TEST(ColourKeyedTest, RotateLFollowsASineOfTheLuma) {
    EXPECT_EQ(applyToRow({{0, 0, 0}, {255, 255, 255}, {10, 200, 30}},
                         [](cBitFilter& f) { return f.RotateL(0, 0); }),
              (std::vector<Rgb>{{128, 128, 128}, {128, 128, 128}, {128, 128, 128}}));
    // Offset 16 (1.6 rad): 127.5 + 127.5 sin(1.6) = 254.98 -> 255.
    EXPECT_EQ(applyToPixel({1, 2, 3}, [](cBitFilter& f) { return f.RotateL(16, 0); }),
              (Rgb{255, 255, 255}));
}

TEST(ColourKeyedTest, StretchH) {
    // No stretch, no saturation: the grey of the mean channel value.
    EXPECT_EQ(
        applyToRow({{0, 0, 255}, {10, 20, 31}}, [](cBitFilter& f) { return f.StretchH(0, 0, 0); }),
        (std::vector<Rgb>{{85, 85, 85}, {20, 20, 20}}));
    // No stretch, full saturation: every pixel takes the hue of the offset; offset 0 is red.
    EXPECT_EQ(applyToPixel({127, 128, 127}, [](cBitFilter& f) { return f.StretchH(0, 100, 0); }),
              (Rgb{0, 0, 255}));
}

} // namespace
} // namespace tl
