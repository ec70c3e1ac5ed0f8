/*
 * Checks the tone members of cBitFilter against worked values. Each test builds a small picture
 * and runs one member on it, through applyToPixel, applyToRow, a FilterFixture or a bare filter
 * given a region. It then compares the returned PixelArray with numbers traced by hand. Rgb
 * triples are listed in channel order 0, 1, 2, and the ShiftRGB case shows that this order is
 * blue, green, red. Some tests also record the Progress events with a ProgressLog attached before
 * the call. The NOISE tests script the shared random source before the call and set an empty
 * script again afterwards.
 */
#include "engine_test_util.h"
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace tl {
namespace {

using test::applyToPixel;
using test::applyToRow;
using test::FilterFixture;
using test::flatPicture;
using test::makePicture;
using test::Rgb;
using test::ScopedRegion;
using test::variedPicture;

// The 32-bit ends, passed as arguments to show that no member overflows or wraps when an argument
// is added to or multiplied by a channel.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Pixels of every kind, fourth byte included, with 0 and 255 among them.

TEST(ToneTest, NeutralArgumentsReturnAnIdenticalCopy) {
    // Every call here is expected to return the picture unchanged. These include Reduction with 0
    // or negative levels, SwapRGB with bank indices 3 and -1 even with every flag set, and
    // SwapBanks modes 0 and 6.
    const std::pair<const char*, std::function<PixelArray(cBitFilter&)>> calls[] = {
        {"BRIGHTNESS(0)", [](cBitFilter& f) { return f.BRIGHTNESS(0); }},
        {"ShiftRGB(0,0,0)", [](cBitFilter& f) { return f.ShiftRGB(0, 0, 0); }},
        {"Contrast(0)", [](cBitFilter& f) { return f.Contrast(0); }},
        {"GammaCorrection(0)", [](cBitFilter& f) { return f.GammaCorrection(0); }},
        {"SATURATION(0)", [](cBitFilter& f) { return f.SATURATION(0); }},
        {"Reduction(0)", [](cBitFilter& f) { return f.Reduction(0); }},
        {"Reduction(-1)", [](cBitFilter& f) { return f.Reduction(-1); }},
        {"Reduction(-7)", [](cBitFilter& f) { return f.Reduction(-7); }},
        {"Scanlines(0)", [](cBitFilter& f) { return f.Scanlines(0); }},
        {"KillChannel(none)", [](cBitFilter& f) { return f.KillChannel(false, false, false); }},
        {"SwapRGB(2,1,0)",
         [](cBitFilter& f) {
             return f.SwapRGB(2, 1, 0, false, false, false, false, false, false);
         }},
        {"SwapRGB(bank 3)",
         [](cBitFilter& f) { return f.SwapRGB(3, 1, 0, true, true, true, true, true, true); }},
        {"SwapRGB(bank -1)",
         [](cBitFilter& f) { return f.SwapRGB(2, 1, -1, true, true, true, true, true, true); }},
        {"SwapBanks(0)", [](cBitFilter& f) { return f.SwapBanks(0); }},
        {"SwapBanks(6)", [](cBitFilter& f) { return f.SwapBanks(6); }},
    };
    // One varied picture serves every call, while each call gets a fresh fixture built from it.
    const PixelArray src = variedPicture();
    for (const auto& [name, call] : calls) {
        FilterFixture f(src);
        // Attached before the call so that it catches every Progress event; even a call that
        // changes nothing must end on 100.
        test::ProgressLog log(f.filter);
        EXPECT_TRUE(call(f.filter) == src) << name;
        // An ASSERT here ends the test before back() could be read on an empty log.
        ASSERT_FALSE(log.events.empty()) << name;
        EXPECT_EQ(log.events.back(), 100) << name;
    }
}

// Every member leaves pixels outside the region, channel 3 and Bits itself alone.
TEST(ToneTest, RegionLimitsEveryMember) {
    const std::pair<const char*, std::function<PixelArray(cBitFilter&)>> calls[] = {
        {"BRIGHTNESS", [](cBitFilter& f) { return f.BRIGHTNESS(40); }},
        {"Contrast", [](cBitFilter& f) { return f.Contrast(120); }},
        {"Equalize", [](cBitFilter& f) { return f.Equalize(); }},
        {"GammaCorrection", [](cBitFilter& f) { return f.GammaCorrection(50); }},
        {"GreyScale", [](cBitFilter& f) { return f.GreyScale(); }},
        {"Invert", [](cBitFilter& f) { return f.Invert(); }},
        {"KillChannel", [](cBitFilter& f) { return f.KillChannel(true, true, true); }},
        {"NOISE", [](cBitFilter& f) { return f.NOISE(30, false); }},
        {"Reduction", [](cBitFilter& f) { return f.Reduction(60); }},
        {"SATURATION", [](cBitFilter& f) { return f.SATURATION(80); }},
        {"Scanlines", [](cBitFilter& f) { return f.Scanlines(100); }},
        {"ShiftRGB", [](cBitFilter& f) { return f.ShiftRGB(10, -20, 30); }},
        {"SwapRGB",
         [](cBitFilter& f) { return f.SwapRGB(0, 2, 1, true, false, true, false, true, false); }},
        {"Threshold", [](cBitFilter& f) { return f.Threshold(100); }},
        {"SwapBanks", [](cBitFilter& f) { return f.SwapBanks(1); }},
    };
    // expectLeftRegionOnly runs each call and checks it against the three rules stated above.
    for (const auto& [name, call] : calls) test::expectLeftRegionOnly(name, call);
}

TEST(ToneTest, BrightnessAndShiftRgbClampAndNeverWrap) {
    // Channels start at 0, the middle and 255, so each clamp is reached from both ends.
    const Rgb px{0, 128, 255};
    EXPECT_EQ(applyToPixel(px, [](cBitFilter& f) { return f.BRIGHTNESS(300); }),
              (Rgb{255, 255, 255}));
    EXPECT_EQ(applyToPixel(px, [](cBitFilter& f) { return f.BRIGHTNESS(-300); }), (Rgb{0, 0, 0}));
    // kMax and kMin show that adding the argument to a byte saturates rather than overflowing
    // int32 and landing at the opposite end.
    EXPECT_EQ(applyToPixel(px, [](cBitFilter& f) { return f.BRIGHTNESS(kMax); }),
              (Rgb{255, 255, 255}));
    EXPECT_EQ(applyToPixel(px, [](cBitFilter& f) { return f.BRIGHTNESS(kMin); }), (Rgb{0, 0, 0}));
    // A small shift moves every channel by the same amount: 0 clamps to 0, while 128 and 255 go to
    // 100 and 227.
    EXPECT_EQ(applyToPixel(px, [](cBitFilter& f) { return f.BRIGHTNESS(-28); }),
              (Rgb{0, 100, 227}));
    // Red, green, blue levels go to channels 2, 1, 0.
    EXPECT_EQ(applyToPixel({10, 20, 30}, [](cBitFilter& f) { return f.ShiftRGB(1, -30, kMax); }),
              (Rgb{255, 0, 31}));
}

// Picture mean grey 128, so the factor 3.5 (Contrast 250) stretches around 128.
TEST(ToneTest, ContrastSpillsExcessToTheOtherChannels) {
    const auto out = applyToRow({{200, 100, 60}, {200, 60, 60}, {143, 143, 143}, {143, 143, 143}},
                                [](cBitFilter& f) { return f.Contrast(250); });
    EXPECT_EQ(out[0], (Rgb{231, 68, 0}));    // one cycle
    EXPECT_EQ(out[1], (Rgb{161, 0, 0}));     // four cycles
    EXPECT_EQ(out[2], (Rgb{180, 180, 180})); // 15 x 3.5 + 128 = 180.5, half to even
}

TEST(ToneTest, ContrastMinus100GivesWholePictureMeanInsideTheRegion) {
    // The region holds only the first pixel; the mean comes from all four.
    const PixelArray src = makePicture(4, 1, [](int32_t x, int32_t, int c) {
        const uint8_t v[4][3] = {{0, 0, 0}, {0, 0, 0}, {90, 90, 90}, {255, 255, 255}};
        return c < 3 ? v[x][c] : uint8_t(0);
    });
    // A bare filter rather than the fixture, so the region can be narrowed to one pixel.
    cBitFilter f;
    f.setBits(src);
    ScopedRegion first(0, 0, 1, 1);
    f.BitsRegion(first.get());
    // -100 gives the factor (-100 + 100) / 100 = 0, so every curve entry is the mean.
    const PixelArray out = f.Contrast(-100);
    // (0 + 0 + 90 + 255) \ 4 = 86
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.at(c, 0, 0), 86);
    // Pixels outside the region keep their own channel 0.
    for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(out.at(0, x, 0), src.at(0, x, 0));
}

// A full picture reports 0 once at the start, then 100 twice.
TEST(ToneTest, ContrastReportsOneHundredAfterEachPass) {
    test::FakeClock clock(1000, 0);
    FilterFixture f(variedPicture(8, 8));
    test::ProgressLog log(f.filter);
    f.filter.Contrast(50);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 100, 100}));
}

TEST(ToneTest, ContrastWithExtremeFactorsSaturates) {
    // Mean (0 + 255) \ 2 = 127: black and white are pushed far past both ends.
    const std::vector<Rgb> bw{{0, 0, 0}, {255, 255, 255}};
    // The huge positive factor sends black far below 0 and white far above 255, and each clamps
    // back to where it began.
    EXPECT_EQ(applyToRow(bw, [](cBitFilter& f) { return f.Contrast(kMax); }),
              (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
    // kMin makes the factor huge and negative, so black lands above 255 and white below 0, which
    // swaps them.
    EXPECT_EQ(applyToRow(bw, [](cBitFilter& f) { return f.Contrast(kMin); }),
              (std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}}));
    // Mixed signs far out of range still settle, without overflow or an endless loop. Mean
    // (88 + 168) \ 2 = 128, factor 21474838: the entries saturate at the 32-bit ends. (B, G, R)
    // = (-2^31, 2^31 - 1, -2^31) passes half of each excess on and is all at or below 0 after
    // one cycle; (2^31 - 1, -2^31, 2^31 - 1) is all at or above 255.
    EXPECT_EQ(
        applyToRow({{0, 255, 10}, {255, 0, 250}}, [](cBitFilter& f) { return f.Contrast(kMax); }),
        (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
}

TEST(ToneTest, ContrastAndEqualizeOnAnEmptyPictureReturnIt) {
    const PixelArray empty(0, 0);
    // which selects Contrast on the first pass and Equalize on the second.
    for (int which = 0; which < 2; ++which) {
        cBitFilter f;
        f.setBits(empty);
        ScopedRegion r(0, 0, 0, 0);
        f.BitsRegion(r.get());
        test::ProgressLog log(f);
        const PixelArray out = which == 0 ? f.Contrast(30) : f.Equalize();
        EXPECT_TRUE(out == empty);
        // An empty picture yields only the closing 100, without the opening 0 that a full picture
        // reports.
        EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
    }
    cBitFilter none; // never given a picture
    // Without setBits, both members return a null array rather than an empty one.
    EXPECT_TRUE(none.Contrast(10).isNull());
    EXPECT_TRUE(none.Equalize().isNull());
}

TEST(ToneTest, EqualizeSplitsAtTheMedian) {
    // Half grey 50, half grey 200: median 199.
    EXPECT_EQ(applyToRow({{50, 50, 50}, {200, 200, 200}, {50, 50, 50}, {200, 200, 200}},
                         [](cBitFilter& f) { return f.Equalize(); }),
              (std::vector<Rgb>{{32, 32, 32}, {130, 130, 130}, {32, 32, 32}, {130, 130, 130}}));
    // All luma 0: median -1, so 0 maps to nearest(127 / 256 + 128).
    EXPECT_EQ(applyToPixel({0, 0, 0}, [](cBitFilter& f) { return f.Equalize(); }),
              (Rgb{128, 128, 128}));
    // Median 1: the lower ramp has no divisor and 0 keeps its value; the upper ramp has
    // the factor 0.5, so 2 gives 128.5 and 200 gives 227.5, both to the even neighbour.
    EXPECT_EQ(
        applyToRow({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {200, 200, 200}, {200, 200, 200}},
                   [](cBitFilter& f) { return f.Equalize(); })[0],
        (Rgb{0, 128, 128}));
    // The same row again, this time reading index 4, the first of the 200 pixels, which goes
    // through the upper ramp.
    EXPECT_EQ(
        applyToRow({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {200, 200, 200}, {200, 200, 200}},
                   [](cBitFilter& f) { return f.Equalize(); })[4],
        (Rgb{228, 228, 228}));
}

TEST(ToneTest, GammaCorrection) {
    // Gamma 100 lifts 64 to 128 while the ends 0 and 255 stay fixed.
    EXPECT_EQ(applyToPixel({64, 255, 0}, [](cBitFilter& f) { return f.GammaCorrection(100); }),
              (Rgb{128, 255, 0}));
    // At -100 and below, every channel, 255 included, goes to 0.
    EXPECT_EQ(applyToPixel({64, 255, 7}, [](cBitFilter& f) { return f.GammaCorrection(-100); }),
              (Rgb{0, 0, 0}));
    EXPECT_EQ(applyToPixel({64, 255, 7}, [](cBitFilter& f) { return f.GammaCorrection(kMin); }),
              (Rgb{0, 0, 0}));
    // A very large gamma lifts everything but black to white.
    EXPECT_EQ(applyToPixel({64, 0, 1}, [](cBitFilter& f) { return f.GammaCorrection(kMax); }),
              (Rgb{255, 0, 255}));
}

TEST(ToneTest, GreyScaleWeightsInDoublePrecision) {
    // 0.707 x 2 + 0.222 x 113 is just above 26.5 in double precision.
    EXPECT_EQ(applyToRow({{0, 2, 113}, {255, 0, 0}, {0, 0, 255}, {77, 77, 77}},
                         [](cBitFilter& f) { return f.GreyScale(); }),
              (std::vector<Rgb>{{27, 27, 27}, {18, 18, 18}, {57, 57, 57}, {77, 77, 77}}));
}

TEST(ToneTest, InvertKillChannelThreshold) {
    // Invert maps each channel v to 255 - v.
    EXPECT_EQ(applyToPixel({0, 100, 255}, [](cBitFilter& f) { return f.Invert(); }),
              (Rgb{255, 155, 0}));
    // KillChannel's flags are red, green, blue: the first zeroes channel 2, and the last two zero
    // channels 1 and 0.
    EXPECT_EQ(
        applyToPixel({10, 20, 30}, [](cBitFilter& f) { return f.KillChannel(true, false, false); }),
        (Rgb{10, 20, 0}));
    EXPECT_EQ(
        applyToPixel({10, 20, 30}, [](cBitFilter& f) { return f.KillChannel(false, true, true); }),
        (Rgb{0, 0, 30}));
    // Grey averages 128 (black), 129 (white) and 128 from 129 + 128 + 127 \ 3.
    EXPECT_EQ(applyToRow({{128, 128, 128}, {129, 129, 129}, {129, 128, 127}, {130, 130, 129}},
                         [](cBitFilter& f) { return f.Threshold(128); }),
              (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}}));
}

TEST(ToneTest, NoiseDrawsRedGreenBlueOnlyForHeldPixels) {
    // 2 x 2 picture, region = left column: two pixels, three draws each.
    const PixelArray src = makePicture(2, 2, [](int32_t x, int32_t y, int c) {
        const uint8_t v[3] = {100, 101, 250};
        // Each pixel's channels drop by x + y, so pixel (0,1) starts at (99, 100, 249); the fourth
        // byte is 5 everywhere.
        return c < 3 ? uint8_t(v[c] - x - y) : uint8_t(5);
    });
    cBitFilter f;
    f.setBits(src);
    ScopedRegion left(0, 0, 1, 2);
    f.BitsRegion(left.get());
    // Factor 10, span 21: u = 0.5 gives +0.5, u = 0 gives -10, u = 0.75 gives +5.75.
    scriptSharedRandom({0.5f, 0.0f, 0.5f, 0.75f, 0.5f, 0.999f, 0.125f});
    const PixelArray out = f.NOISE(10, false);
    // Two pixels with three draws each use six of the seven scripted values. The draws run red,
    // green, blue within a pixel, and the right column draws nothing.
    EXPECT_EQ(scriptedRandomLeft(), 1u);
    // An empty script is set again so that no leftover value reaches a later test.
    scriptSharedRandom({});
    // (0,0) = (B 100, G 101, R 250): red u 0.5 -> 250.5 -> 250, green u 0 -> 91,
    // blue u 0.5 -> 100.5 -> 100.
    EXPECT_EQ(out.at(2, 0, 0), 250);
    EXPECT_EQ(out.at(1, 0, 0), 91);
    EXPECT_EQ(out.at(0, 0, 0), 100);
    // (0,1) = (B 99, G 100, R 249): red +5.75 -> 254.75 -> 255, green 100.5 -> 100,
    // blue 21 x 0.999 - 10 = 10.979 -> 109.979 -> 110.
    EXPECT_EQ(out.at(2, 0, 1), 255);
    EXPECT_EQ(out.at(1, 0, 1), 100);
    EXPECT_EQ(out.at(0, 0, 1), 110);
    // The right column, outside the region, is unchanged in all four channels.
    for (int32_t y = 0; y < 2; ++y)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(c, 1, y), src.at(c, 1, y));
    // Inside the region, the fourth byte keeps its 5.
    EXPECT_EQ(out.at(3, 0, 0), 5);
}

TEST(ToneTest, NoiseEqualizedDrawsOnceAndClamps) {
    // One value for each of the two pixels; the equalized mode adds the same offset to all three
    // channels.
    scriptSharedRandom({0.75f, 0.0f});
    const auto out = applyToRow({{100, 101, 250}, {5, 20, 200}},
                                [](cBitFilter& f) { return f.NOISE(10, true); });
    EXPECT_EQ(scriptedRandomLeft(), 0u);
    EXPECT_EQ(out[0], (Rgb{106, 107, 255})); // +5.75 each
    EXPECT_EQ(out[1], (Rgb{0, 10, 190}));    // -10 each
    // Factor 0 moves a channel by 0 or 1 only; an extreme factor neither wraps nor crashes.
    scriptSharedRandom({0.999f, 0.999f, 0.999f, 0.5f});
    // Factor 0 gives a span of 1, so u = 0.999 adds 0.999 and each channel rounds up by one.
    EXPECT_EQ(applyToPixel({7, 8, 9}, [](cBitFilter& f) { return f.NOISE(0, false); }),
              (Rgb{8, 9, 10}));
    EXPECT_EQ(applyToPixel({7, 8, 9}, [](cBitFilter& f) { return f.NOISE(kMax, true); }),
              (Rgb{8, 8, 10})); // (2^32 - 1) x 0.5 - (2^31 - 1) = +0.5: halves to even
    scriptSharedRandom({});
}

TEST(ToneTest, ReductionLevels) {
    // Factor 100 quantises to multiples of 101. 51 / 101 rounds to 1 and 152 / 101 to 2. 253 / 101
    // rounds to 3, whose 303 clamps to 255.
    EXPECT_EQ(
        applyToRow({{50, 51, 152}, {253, 0, 255}}, [](cBitFilter& f) { return f.Reduction(100); }),
        (std::vector<Rgb>{{0, 101, 202}, {255, 0, 255}}));
    // Step 2: 1 / 2 = 0.5 rounds to 0, 3 / 2 = 1.5 rounds to 2 (half to even).
    EXPECT_EQ(applyToPixel({1, 3, 5}, [](cBitFilter& f) { return f.Reduction(1); }),
              (Rgb{0, 4, 4}));
    // The largest factor makes the step so wide that every level rounds to 0.
    EXPECT_EQ(applyToPixel({100, 200, 255}, [](cBitFilter& f) { return f.Reduction(kMax); }),
              (Rgb{0, 0, 0}));
}

TEST(ToneTest, SaturationUsesTheSinglePrecisionFactor) {
    EXPECT_EQ(applyToPixel({10, 20, 60}, [](cBitFilter& f) { return f.SATURATION(-100); }),
              (Rgb{30, 30, 30}));
    // 100 doubles each channel's distance from the grey of 30: 10 goes to -10, clamped to 0, and
    // 60 goes to 90.
    EXPECT_EQ(applyToPixel({10, 20, 60}, [](cBitFilter& f) { return f.SATURATION(100); }),
              (Rgb{0, 10, 90}));
    // 0.1 in single precision is a little above 0.1: 100 + 5 x 0.1f passes 100.5.
    EXPECT_EQ(applyToPixel({100, 95, 90}, [](cBitFilter& f) { return f.SATURATION(10); }),
              (Rgb{101, 95, 89}));
    // s = 0.5: 10 - 3.5 = 6.5 and 20 + 1.5 = 21.5 go to the even neighbours.
    EXPECT_EQ(applyToPixel({10, 21, 20}, [](cBitFilter& f) { return f.SATURATION(50); }),
              (Rgb{6, 23, 22}));
    EXPECT_EQ(applyToPixel({10, 21, 20}, [](cBitFilter& f) { return f.SATURATION(kMax); }),
              (Rgb{0, 255, 255}));
}

TEST(ToneTest, ScanlinesVisitsEverySecondRowFromTheRegionTop) {
    // The fourth byte is 1, so a change to it would show.
    const PixelArray src = flatPicture(3, 6, 200, 100, 50, 1);
    for (int32_t top : {0, 1}) {
        cBitFilter f;
        f.setBits(src);
        // The region's top is 0 or 1, so the row parity must follow the region, not the picture.
        ScopedRegion r(0, top, 3, 6);
        f.BitsRegion(r.get());
        const PixelArray out = f.Scanlines(128);
        for (int32_t y = 0; y < 6; ++y) {
            // Visited rows are darkened by 128: 200 goes to 72 and 100 clamps to 0.
            const bool visited = y >= top && (y - top) % 2 == 0;
            EXPECT_EQ(out.at(0, 1, y), visited ? 72 : 200) << top << " " << y;
            EXPECT_EQ(out.at(1, 1, y), visited ? 0 : 100) << top << " " << y;
            // On every row, visited or not, the fourth byte keeps its 1.
            EXPECT_EQ(out.at(3, 1, y), 1);
        }
    }
    // A negative factor brightens and clamps at white rather than wrapping to dark.
    EXPECT_EQ(applyToPixel({200, 100, 0}, [](cBitFilter& f) { return f.Scanlines(-100); }),
              (Rgb{255, 200, 100}));
    EXPECT_EQ(applyToPixel({200, 100, 0}, [](cBitFilter& f) { return f.Scanlines(kMin); }),
              (Rgb{255, 255, 255}));
}

TEST(ToneTest, SwapRgbAndSwapBanks) {
    EXPECT_EQ(applyToPixel({10, 20, 30},
                           [](cBitFilter& f) {
                               return f.SwapRGB(0, 0, 0, true, false, false, false, false, true);
                           }),
              (Rgb{0, 10, 245}));
    EXPECT_EQ(applyToPixel({10, 20, 30},
                           [](cBitFilter& f) {
                               return f.SwapRGB(1, 2, 0, false, true, false, false, false, false);
                           }),
              (Rgb{10, 225, 20}));
    // expected[0] is the input itself; modes 1 to 5 give the five other orders of the three
    // channels.
    const Rgb expected[6] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {2, 1, 3}, {3, 2, 1}, {1, 3, 2}};
    for (int32_t modo = 1; modo <= 5; ++modo)
        EXPECT_EQ(applyToPixel({1, 2, 3}, [&](cBitFilter& f) { return f.SwapBanks(modo); }),
                  expected[modo])
            << modo;
}

} // namespace
} // namespace tl
