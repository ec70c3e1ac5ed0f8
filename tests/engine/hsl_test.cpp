/*
 * Tests the conversion between 0–255 RGB and HSL, where hue is counted in sixths of the circle
 * (red 0, green 2, blue 4, magenta -1). It checks exact results for primaries, greys and ties, and
 * half-to-even rounding on the way back. It checks that out-of-range and NaN inputs still give
 * defined results, and that every one of the 16.7 million colours survives a round trip. It also
 * tests the Max3, Min3 and HueWrap helpers.
 */
#include "engine/hsl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tl {
namespace {

TEST(HslTest, RgbToHslOfPrimariesGreysAndTies) {
    struct Case {
        int32_t r, g, b;
        float h, s, l;
    };
    // When two channels tie for the maximum, hue is taken from the first formula in red, green,
    // blue order; in these cases both formulas give the same hue.
    const Case cases[] = {
        {255, 0, 0, 0.0f, 1.0f, 0.5f},     {0, 255, 0, 2.0f, 1.0f, 0.5f},
        {0, 0, 255, 4.0f, 1.0f, 0.5f},     {255, 0, 255, -1.0f, 1.0f, 0.5f}, // red formula wins
        {255, 255, 0, 1.0f, 1.0f, 0.5f},   {0, 255, 255, 3.0f, 1.0f, 0.5f},  // green beats blue
        {255, 255, 255, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const HSL v = RGBToHSL(c.r, c.g, c.b);
        EXPECT_EQ(v.H, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.S, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.L, c.l) << c.r << "," << c.g << "," << c.b;
    }
    const HSL grey = RGBToHSL(128, 128, 128);
    EXPECT_EQ(grey.H, 0.0f);
    EXPECT_EQ(grey.S, 0.0f);
    // Lightness is 128/255 computed in double and then narrowed, so the float must match that
    // exact rounding.
    EXPECT_EQ(grey.L, static_cast<float>(128.0 / 255.0));
}

TEST(HslTest, HslToRgbSegmentsAndHalfEven) {
    struct Case {
        float h, s, l;
        int32_t r, g, b;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 255, 0, 0},    {4.0f, 1.0f, 0.5f, 0, 0, 255},
        {-1.0f, 1.0f, 0.5f, 255, 0, 255}, {2.0f, 0.0f, 0.25f, 64, 64, 64}, // 63.75
        {1.5f, 1.0f, 0.5f, 128, 255, 0}, // 127.5 rounds to the even 128
        {4.5f, 1.0f, 0.5f, 128, 0, 255},  {2.5f, 1.0f, 0.5f, 0, 255, 128},
        {3.5f, 1.0f, 0.5f, 0, 128, 255},  {-0.5f, 1.0f, 0.5f, 255, 0, 128},
    };
    for (const Case& c : cases) {
        int32_t r = -1, g = -1, b = -1;
        HSLToRGB(c.h, c.s, c.l, r, g, b);
        EXPECT_EQ(r, c.r) << c.h;
        EXPECT_EQ(g, c.g) << c.h;
        EXPECT_EQ(b, c.b) << c.h;
    }
    // Lightness 1 or 0 must give pure white or black for any hue and saturation.
    for (float h : {-1.0f, 0.3f, 2.7f, 4.9f})
        for (float s : {0.0f, 0.4f, 1.0f}) {
            int32_t r, g, b;
            HSLToRGB(h, s, 1.0f, r, g, b);
            EXPECT_TRUE(r == 255 && g == 255 && b == 255) << h << " " << s;
            HSLToRGB(h, s, 0.0f, r, g, b);
            EXPECT_TRUE(r == 0 && g == 0 && b == 0) << h << " " << s;
        }
}

TEST(HslTest, HslToRgbNeverUndefinedOutsideItsRanges) {
    int32_t r, g, b;
    // There is no expectation on the result; the call only has to stay free of undefined
    // float-to-int conversion.
    HSLToRGB(1e30f, 1e30f, 1e30f, r, g, b);
    // Here b = 3 × 255 = 765, which shows the result is not clamped.
    HSLToRGB(-3.0f, 1.0f, 0.5f, r, g, b); // below -1: values leave 0..255, unclamped
    EXPECT_EQ(b, 765);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HSLToRGB(nan, 0.5f, 0.5f, r, g, b);
    HSLToRGB(0.0f, 0.5f, nan, r, g, b);
    EXPECT_EQ(r, 0);
}

// Every colour survives the trip to HSL and back. Counted, asserted once: 16.7 million
// assertions would swamp the sanitizer run.
TEST(HslTest, ExhaustiveRoundTrip) {
    int64_t mismatches = 0;
    int32_t firstBad = -1;
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g < 256; ++g)
            for (int32_t b = 0; b < 256; ++b) {
                float h, s, l;
                RGBToHSL(r, g, b, h, s, l);
                int32_t r2, g2, b2;
                HSLToRGB(h, s, l, r2, g2, b2);
                if (r2 != r || g2 != g || b2 != b) {
                    // This packs the first mismatch as 0xRRGGBB for the failure message.
                    if (mismatches++ == 0) firstBad = (r << 16) | (g << 8) | b;
                }
            }
    EXPECT_EQ(mismatches, 0) << "first failing colour RGB 0x" << std::hex << firstBad;
}

TEST(HslTest, Max3Min3AndHueWrap) {
    const float a = 0.2f, b = 0.7f, c = 0.5f;
    EXPECT_EQ(Max3(a, b, c), 0.7f);
    EXPECT_EQ(Max3(b, a, c), 0.7f);
    EXPECT_EQ(Max3(a, c, b), 0.7f);
    EXPECT_EQ(Min3(b, a, c), 0.2f);
    EXPECT_EQ(Min3(c, b, a), 0.2f);
    EXPECT_EQ(Min3(a, a, a), 0.2f);

    // These cases show that values up to 200 pass through unchanged and larger values drop by 240.
    EXPECT_EQ(HueWrap(200), 200);
    EXPECT_EQ(HueWrap(201), -39);
    EXPECT_EQ(HueWrap(240), 0);
    EXPECT_EQ(HueWrap(0), 0);
}

} // namespace
} // namespace tl
