#include "ui/picker_mapping.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// The picker at its design size.
constexpr int32_t W = 216, H = 250, BH = 250;

TEST(PickerMapping, HueBarRunsFrom359AtTheTopTo0AtTheBottom) {
    const HSBColor start{10, 40, 60};
    struct Case {
        double py, hue;
    };
    const Case cases[] = {{0, 359}, {-30, 359}, {249, 0}, {400, 0}, {124.5, 179.5}};
    for (const Case& c : cases) {
        const PickedColor p = pickOnBar(PickerHue, c.py, BH, 0, start);
        EXPECT_DOUBLE_EQ(p.hsb.hue, c.hue) << c.py;
        // The other two components stay as they were; the colour follows the HSB values.
        EXPECT_EQ(p.hsb.saturation, 40);
        EXPECT_EQ(p.hsb.brightness, 60);
        EXPECT_EQ(p.color, HSBToRGB(p.hsb));
    }
}

TEST(PickerMapping, SaturationAndBrightnessBarsRunFrom100To0) {
    const HSBColor start{200, 30, 70};
    EXPECT_DOUBLE_EQ(pickOnBar(PickerSaturation, 0, BH, 0, start).hsb.saturation, 100);
    EXPECT_DOUBLE_EQ(pickOnBar(PickerSaturation, 249, BH, 0, start).hsb.saturation, 0);
    const PickedColor b = pickOnBar(PickerBrightness, 24.9, BH, 0, start);
    EXPECT_DOUBLE_EQ(b.hsb.brightness, 90); // 24.9 x 100 / 249 = 10
    EXPECT_EQ(b.hsb.hue, 200);
    EXPECT_EQ(b.hsb.saturation, 30);
}

TEST(PickerMapping, RedBarMiddleAndEnds) {
    // Row 124: v = 124 x 255 / 249 = 126.987..., red = int16(128.012...) = 128.
    EXPECT_NEAR(barValue(PickerRed, 124, BH), 126.98795, 1e-5);
    const HSBColor start{5, 6, 7};
    struct Case {
        double py;
        int red;
    };
    for (const Case& c : {Case{124, 128}, Case{0, 255}, Case{249, 0}, Case{-5, 255}}) {
        const PickedColor p = pickOnBar(PickerRed, c.py, BH, rgb(9, 20, 30), start);
        EXPECT_EQ(p.color, rgb(c.red, 20, 30)) << c.py;
        EXPECT_LT(p.hsb.hue, 0) << "the HSB values are recomputed from the colour";
    }
    EXPECT_EQ(pickOnBar(PickerGreen, 0, BH, rgb(9, 20, 30), start).color, rgb(9, 255, 30));
    EXPECT_EQ(pickOnBar(PickerBlue, 249, BH, rgb(9, 20, 30), start).color, rgb(9, 20, 0));
}

TEST(PickerMapping, HueSquareCornersAndMiddleColumns) {
    const HSBColor start{120, 0, 0};
    const PickedColor tl = pickOnSquare(PickerHue, 0, 0, W, H, 0, start);
    EXPECT_EQ(tl.hsb.saturation, 0);
    EXPECT_EQ(tl.hsb.brightness, 100);
    EXPECT_EQ(tl.hsb.hue, 120);
    const PickedColor br = pickOnSquare(PickerHue, W - 1, H - 1, W, H, 0, start);
    EXPECT_EQ(br.hsb.saturation, 100);
    EXPECT_EQ(br.hsb.brightness, 0);
    // Column 107 of 216: 107 x 100 / 215, kept unrounded; column 108 just past the middle.
    EXPECT_NEAR(pickOnSquare(PickerHue, 107, 0, W, H, 0, start).hsb.saturation, 49.76744186, 1e-8);
    EXPECT_NEAR(pickOnSquare(PickerHue, 108, 0, W, H, 0, start).hsb.saturation, 50.23255814, 1e-8);
    // Outside the square the values stay at its edges.
    const PickedColor out = pickOnSquare(PickerHue, -40, 900, W, H, 0, start);
    EXPECT_EQ(out.hsb.saturation, 0);
    EXPECT_EQ(out.hsb.brightness, 0);
}

TEST(PickerMapping, HsbSquaresPairTheirComponents) {
    const HSBColor start{0, 50, 50};
    // Saturation mode: hue across, brightness down.
    const PickedColor s = pickOnSquare(PickerSaturation, 215, 124.5, W, H, 0, start);
    EXPECT_DOUBLE_EQ(s.hsb.hue, 359);
    EXPECT_DOUBLE_EQ(s.hsb.brightness, 50);
    EXPECT_EQ(s.hsb.saturation, 50);
    // Brightness mode: hue across, saturation down.
    const PickedColor b = pickOnSquare(PickerBrightness, 0, 249, W, H, 0, start);
    EXPECT_DOUBLE_EQ(b.hsb.hue, 0);
    EXPECT_DOUBLE_EQ(b.hsb.saturation, 0);
    EXPECT_EQ(b.hsb.brightness, 50);
    EXPECT_EQ(b.color, HSBToRGB(b.hsb));
}

TEST(PickerMapping, RgbSquaresPairTheirChannels) {
    // With a 256 x 256 square a pixel offset is a channel value: x gives 10, y gives 255 - 20.
    struct Case {
        PickerMode mode;
        uint32_t expected;
    };
    const Case cases[] = {{PickerRed, rgb(1, 10, 235)},
                          {PickerGreen, rgb(10, 2, 235)},
                          {PickerBlue, rgb(10, 235, 3)}};
    for (const Case& c : cases) {
        const PickedColor p = pickOnSquare(c.mode, 10, 20, 256, 256, rgb(1, 2, 3), {});
        EXPECT_EQ(p.color, c.expected) << c.mode;
        EXPECT_LT(p.hsb.hue, 0);
    }
    // Red mode at the design size: the top-left corner keeps red, far right gives green 255.
    EXPECT_EQ(pickOnSquare(PickerRed, 0, 0, W, H, rgb(77, 5, 5), {}).color, rgb(77, 0, 255));
    EXPECT_EQ(pickOnSquare(PickerRed, 5000, 0, W, H, rgb(77, 5, 5), {}).color, rgb(77, 255, 255));
}

TEST(PickerMapping, AreasTooSmallToMapPickNothing) {
    const HSBColor start{1, 2, 3};
    const PickedColor bar = pickOnBar(PickerHue, 0, 1, rgb(4, 5, 6), start);
    EXPECT_EQ(bar.color, rgb(4, 5, 6));
    EXPECT_EQ(bar.hsb.hue, 1);
    EXPECT_EQ(pickOnSquare(PickerRed, 3, 3, 1, 250, rgb(4, 5, 6), start).color, rgb(4, 5, 6));
}

TEST(PickerMapping, MarkersStandWhereTheColourMapsBack) {
    const PickerGeometry g{12, 12, 12, W, H, BH};
    // Full saturation and brightness: the top-right pixel; hue 0 puts the bar marker's top
    // three rows above the bar's bottom row.
    const MarkerPlace hue = markerPlace(PickerHue, g, {0, 100, 100}, 0);
    EXPECT_EQ(hue.cx, 12 + W - 1);
    EXPECT_EQ(hue.cy, 12);
    EXPECT_EQ(hue.by, 12 + BH - 1 - 3);
    // Red mode, (255, 128, 0): x = (128 x 215) \ 255 = 107, y = (255 x 249) \ 255, bar top.
    const MarkerPlace red = markerPlace(PickerRed, g, {}, rgb(255, 128, 0));
    EXPECT_EQ(red.cx, 12 + 107);
    EXPECT_EQ(red.cy, 12 + 249);
    EXPECT_EQ(red.by, 12 - 3);
    const MarkerPlace green = markerPlace(PickerGreen, g, {}, rgb(255, 128, 0));
    EXPECT_EQ(green.cx, 12 + 215);
    EXPECT_EQ(green.by, 12 + (127 * 249) / 255 - 3);
    const MarkerPlace blue = markerPlace(PickerBlue, g, {}, rgb(0, 51, 255));
    EXPECT_EQ(blue.cy, 12 + (204 * 249) / 255);
    EXPECT_EQ(blue.by, 12 - 3);
    // Saturation mode: hue across (359 at the right edge), brightness down, saturation on the
    // bar.
    const MarkerPlace sat = markerPlace(PickerSaturation, g, {359, 0, 0}, 0);
    EXPECT_EQ(sat.cx, 12 + 215);
    EXPECT_EQ(sat.cy, 12 + 249);
    EXPECT_EQ(sat.by, 12 + 249 - 3);
    // The product is rounded before the division: 2 x 49.75 = 99.5 rounds to 100, one pixel.
    const PickerGeometry narrow{0, 0, 0, 3, 3, 3};
    EXPECT_EQ(markerPlace(PickerHue, narrow, {0, 49.75, 100}, 0).cx, 1);
    EXPECT_EQ(markerPlace(PickerBrightness, g, {0, 100, 0}, 0).cy, 12);
}

TEST(PickerMapping, MarkerColourTurnsAtLuminance127) {
    struct Case {
        uint32_t colour, marker;
    };
    const Case cases[] = {
        {rgb(0, 0, 0), 0xFFFFFF},       {rgb(0, 0, 255), 0xFFFFFF}, // blue: 29.07
        {rgb(255, 0, 0), 0xFFFFFF},                                 // red: 76.245
        {rgb(255, 255, 255), 0},        {rgb(0, 255, 0), 0},        // green: 149.685
        {rgb(127, 127, 127), 0xFFFFFF}, {rgb(128, 128, 128), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(markerColor(c.colour), c.marker) << std::hex << c.colour;
}

} // namespace
} // namespace tl
