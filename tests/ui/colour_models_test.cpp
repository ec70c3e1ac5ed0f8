/*
 * Checks the colour conversions and small helpers of the colour models against fixed values: HSB
 * to RGB and back, RGB to packed CMYK, and RGB through XYZ to Lab. It also checks the number
 * helpers and whether a picture's HIMETRIC size matches a pixel size. Colours are packed by the
 * local rgb helper, with red in the low byte. Each test stands alone and shares no state, and
 * table rows stream their inputs so a failing row can be told apart.
 */
#include "ui/colour_models.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tl {
namespace {

// Red takes bits 0 to 7, green 8 to 15 and blue 16 to 23, with the top byte left zero; rgb(255,
// 128, 0) is 0x0080FF.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

// Hue is in degrees and saturation and brightness in percent; expected channels are the rounded
// products of these with 255.
TEST(ColourModels, HsbToRgbTable) {
    struct Case {
        HSBColor hsb;
        uint32_t expected;
    } cases[] = {
        {{0, 0, 50}, rgb(128, 128, 128)}, // 127.5
        // Ties round to the even neighbour: 76.5 and 178.5 (half-up would give 77 and 179).
        {{0, 0, 30}, rgb(76, 76, 76)},
        {{0, 0, 70}, rgb(178, 178, 178)},
        {{0, 100, 30}, rgb(76, 0, 0)},
        {{240, 100, 70}, rgb(0, 0, 178)},
        {{0, 0, 100}, rgb(255, 255, 255)},
        {{0, 0, 0}, 0},
        {{123, 0, 0}, 0},
        {{359.5, 80, 0}, 0},
        {{0, 100, 100}, rgb(255, 0, 0)},
        {{120, 100, 100}, rgb(0, 255, 0)},
        {{30, 100, 100}, rgb(255, 128, 0)},   // green 127.5
        {{200, -5, 50}, rgb(128, 128, 128)},  // a negative saturation is grey
        {{240, 100, 50}, rgb(0, 0, 128)},     // 127.5 again
        {{300, 50, 100}, rgb(255, 128, 255)}, // magenta sextant: p = 0.5
        // A hue of a full turn or more wraps; channels beyond full brightness clamp.
        {{360, 100, 100}, rgb(255, 0, 0)},
        {{480, 100, 100}, rgb(0, 255, 0)},
        {{0, 0, 150}, rgb(255, 255, 255)},
        {{0, 100, 150}, rgb(255, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HSBToRGB(c.hsb), c.expected)
            << c.hsb.hue << ", " << c.hsb.saturation << ", " << c.hsb.brightness;
}

TEST(ColourModels, RgbToHsb) {
    // The tolerance is tight because each expected value is derived exactly; the hex stream names
    // the colour on failure.
    auto expectHsb = [](uint32_t colour, double h, double s, double b) {
        const HSBColor got = RGBToHSB(colour);
        EXPECT_NEAR(got.hue, h, 1e-9) << std::hex << colour;
        EXPECT_NEAR(got.saturation, s, 1e-9) << std::hex << colour;
        EXPECT_NEAR(got.brightness, b, 1e-9) << std::hex << colour;
    };
    expectHsb(rgb(255, 0, 0), 0, 100, 100);
    expectHsb(rgb(255, 255, 0), 60, 100, 100);
    // With red at 255 and blue at 128 the hue lies below 360, taken back by 128 / 255 of a
    // 60-degree sextant.
    expectHsb(rgb(255, 0, 128), 360.0 - 128.0 / 255.0 * 60.0, 100, 100); // 329.88...
    expectHsb(rgb(128, 128, 128), 0, 0, 12800.0 / 255.0);                // 50.196...
    expectHsb(rgb(0, 0, 0), 0, 0, 0);
    expectHsb(rgb(100, 150, 200), 210, 50, 20000.0 / 255.0);
    // A colour that cannot be translated is black.
    expectHsb(0x05123456u, 0, 0, 0);
}

// The four percentages are packed as cyan in the low byte, then magenta and yellow, with black in
// the top byte.
TEST(ColourModels, RgbToCmykPacksPercentages) {
    EXPECT_EQ(RGBToCMYK(rgb(255, 255, 255)), 0u);
    EXPECT_EQ(RGBToCMYK(rgb(0, 0, 0)), 100u << 24);
    EXPECT_EQ(RGBToCMYK(rgb(255, 128, 0)), 0u | 49u << 8 | 100u << 16); // 127 x 100 \ 255
    // k is taken out of all three: (100, 60, 20) gives c 60, m 76, y 92, k 60.
    EXPECT_EQ(RGBToCMYK(rgb(100, 60, 20)), 0u | 16u << 8 | 32u << 16 | 60u << 24);
}

TEST(ColourModels, XyzAndLab) {
    const XYZColor white = RGBToXYZ(rgb(255, 255, 255));
    EXPECT_NEAR(white.X, 0.950456, 1e-12);
    EXPECT_NEAR(white.Y, 1.0, 1e-12);
    EXPECT_NEAR(white.Z, 1.088754, 1e-12);
    const LabColor wl = XYZToLab(white);
    EXPECT_NEAR(wl.L, 100, 1e-9);
    EXPECT_NEAR(wl.a, 0, 1e-9);
    EXPECT_NEAR(wl.b, 0, 1e-9);

    struct Case {
        uint32_t colour;
        double L, a, b;
    } cases[] = {
        {rgb(255, 0, 0), 53.24, 40.05, 33.60},
        {rgb(0, 255, 0), 87.74, -43.09, 41.59},
        {rgb(0, 0, 255), 32.30, 39.59, -53.93},
    };
    // A tolerance of 0.005 holds each result to the two decimals written in the table.
    for (const auto& c : cases) {
        const LabColor lab = XYZToLab(RGBToXYZ(c.colour));
        EXPECT_NEAR(lab.L, c.L, 0.005) << std::hex << c.colour;
        EXPECT_NEAR(lab.a, c.a, 0.005) << std::hex << c.colour;
        EXPECT_NEAR(lab.b, c.b, 0.005) << std::hex << c.colour;
    }
    EXPECT_EQ(XYZToLab(RGBToXYZ(0)).L, 0.0); // the 903.3 branch
    EXPECT_NEAR(XYZToLab(RGBToXYZ(rgb(10, 10, 10))).L, 0.68, 0.005);
    EXPECT_DOUBLE_EQ(GammaExpand(0.5), std::pow(0.5, 1 / 0.45));
    EXPECT_DOUBLE_EQ(CubeRoot(8.0), std::pow(8.0, 1.0 / 3.0));
}

// HexPad keeps only the lowest digits, so 4096 (0x1000) at width 2 gives "00". AlignDword rounds
// up to a multiple of 4, and UShortToInteger reads 16 bits as signed, so 65280 - 65536 gives -256.
TEST(ColourModels, SmallHelpers) {
    EXPECT_EQ(HexPad(10, 2), "0A");
    EXPECT_EQ(HexPad(255, 2), "FF");
    EXPECT_EQ(HexPad(4096, 2), "00");
    EXPECT_EQ(HexPad(-1, 10), "00FFFFFFFF");
    EXPECT_EQ(AlignDword(0), 0);
    EXPECT_EQ(AlignDword(1), 4);
    EXPECT_EQ(AlignDword(12), 12);
    EXPECT_EQ(AlignDword(13), 16);
    EXPECT_EQ(UShortToInteger(65280), -256);
    EXPECT_EQ(UShortToInteger(32767), 32767);
    EXPECT_EQ(UShortToInteger(32768), -32768);
    EXPECT_EQ(ClampValue(-1, 0, 100), 0);
    EXPECT_EQ(ClampValue(101, 0, 100), 100);
    EXPECT_EQ(ClampValue(50.5, 0, 100), 50.5);
    EXPECT_EQ(MinLong(-3, 2), -3);
    EXPECT_EQ(MaxLong(-3, 2), 2);
    EXPECT_TRUE(HSBEqual(MakeHSB(1, 2, 3), HSBColor{1, 2, 3}));
    // HSBEqual compares exactly, so a difference of 1e-7 already makes the two colours unequal.
    EXPECT_FALSE(HSBEqual(MakeHSB(1, 2, 3), HSBColor{1, 2, 3.0000001}));
}

TEST(ColourModels, PictureSizeMatchesWithinOnePixel) {
    // At 2540 HIMETRIC and 1440 twips to the inch, one pixel of 15 twips is about 26.46 HIMETRIC.
    const double perPixel = 2540.0 * 15.0 / 1440.0; // HIMETRIC per pixel at 15 twips a pixel
    EXPECT_NEAR(HimetricToPixels(120 * perPixel), 120.0, 1e-9);
    // Sizes of 120.6 by 80.4 pixels lie within one pixel of 120 by 80, but 122 is 1.4 pixels away.
    EXPECT_TRUE(SizeMatchesHimetric(120.6 * perPixel, 80.4 * perPixel, 120, 80));
    EXPECT_FALSE(SizeMatchesHimetric(120.6 * perPixel, 80.4 * perPixel, 122, 80));
    EXPECT_FALSE(PictureMatchesSize(nullptr, 0, 0));
    auto pic = std::make_shared<const Picture>(Picture::fromBitmap(Bitmap32(16, 9)));
    EXPECT_TRUE(PictureMatchesSize(pic, 16, 9));
    EXPECT_FALSE(PictureMatchesSize(pic, 17, 9));
}

} // namespace
} // namespace tl
