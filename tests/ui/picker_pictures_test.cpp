#include "ui/picker_pictures.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

struct Px {
    int r, g, b;
    friend bool operator==(const Px&, const Px&) = default;
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Pixel (x, y) of a picture, y counted from the top.
Px at(const PicturePtr& pic, int x, int y) {
    const uint8_t* p = pic->bitmap.row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

// A small picker: 12 x 5 square (sectors of 2 pixels), 16 x 5 bar.
PickerState small() {
    PickerState st;
    st.pickerWidth = 12;
    st.sectorWidth = 2;
    st.pickerHeight = 5;
    st.barHeight = 5;
    return st;
}

TEST(PickerPictures, HueSquareRunsFromGreyToThePureHue) {
    const PickerState st = small();
    const PicturePtr sq = RenderHueRectPixels(st, {0, 100, 100});
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->width, 12);
    EXPECT_EQ(sq->height, 5);
    EXPECT_EQ(at(sq, 11, 0), (Px{255, 0, 0})); // top right: the pure hue
    EXPECT_EQ(at(sq, 0, 0), (Px{255, 255, 255}));
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(sq, x, 4), (Px{0, 0, 0})) << x; // bottom black
    // Left column, second row from the bottom: (11 x 255 x 2) \ (4 x 11) = 127, truncated.
    EXPECT_EQ(at(sq, 0, 2), (Px{127, 127, 127}));
    // Column 5, row y = 3: red (255 x 3 x 11) \ 44 = 191, green (6 x 255 x 3) \ 44 = 104.
    EXPECT_EQ(at(sq, 5, 1), (Px{191, 104, 104}));
}

TEST(PickerPictures, SaturationSquareSectorJoints) {
    const PickerState st = small();
    const PicturePtr sq = RenderSaturationRectPixels(st, 100);
    ASSERT_TRUE(sq);
    // Top row at full saturation and brightness: the hue circle in six sectors of two pixels.
    const Px top[12] = {{255, 0, 0}, {255, 127, 0}, {127, 255, 0}, {0, 255, 0},
                        {0, 255, 0}, {0, 255, 127}, {0, 127, 255}, {0, 0, 255},
                        {0, 0, 255}, {127, 0, 255}, {255, 0, 127}, {255, 0, 0}};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(sq, x, 0), top[x]) << x;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(sq, x, 4), (Px{0, 0, 0})) << x;
    // Saturation 50: s8 = 1020; top row low = (1020 x 2040) \ 16320 = 127.
    const PicturePtr half = RenderSaturationRectPixels(st, 50);
    EXPECT_EQ(at(half, 0, 0), (Px{255, 127, 127}));
}

TEST(PickerPictures, BrightnessSquareIsGreyAlongTheBottom) {
    const PickerState st = small();
    const PicturePtr full = RenderBrightnessRectPixels(st, 100);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(full, x, 4), (Px{255, 255, 255})) << x;
    EXPECT_EQ(at(full, 3, 0), (Px{0, 255, 0}));
    // Brightness 50: b8 = 1020, high = 127 (127.5 truncated).
    const PicturePtr half = RenderBrightnessRectPixels(st, 50);
    EXPECT_EQ(at(half, 0, 4), (Px{127, 127, 127}));
    EXPECT_EQ(at(half, 0, 0), (Px{127, 0, 0}));
}

TEST(PickerPictures, RgbSquareAndWebSafeValues) {
    PickerState st = small();
    const PicturePtr sq = RenderRgbRectPixels(st, 200, 0);
    EXPECT_EQ(at(sq, 11, 0), (Px{200, 255, 255})); // horizontal green, vertical blue
    EXPECT_EQ(at(sq, 0, 4), (Px{200, 0, 0}));
    EXPECT_EQ(at(sq, 5, 2), (Px{200, 115, 127})); // (5 x 255) \ 11, (2 x 255) \ 4
    const PicturePtr blue = RenderRgbRectPixels(st, 10, 2);
    EXPECT_EQ(at(blue, 11, 0), (Px{255, 255, 10})); // horizontal red, vertical green

    st.webSafe = true;
    const PicturePtr web = RenderRgbRectPixels(st, 200, 0);
    EXPECT_EQ(at(web, 11, 0), (Px{204, 255, 255}));
    EXPECT_EQ(at(web, 5, 2), (Px{204, 102, 102})); // 115 and 127 both snap to 102
    const auto t = makeWebSafeTable();
    EXPECT_EQ(t[25], 0);
    EXPECT_EQ(t[26], 51);
    EXPECT_EQ(t[229], 204);
    EXPECT_EQ(t[230], 255);
}

TEST(PickerPictures, BarsRunFromTheBottom) {
    const PickerState st = small();
    const PicturePtr hue = RenderHueBar(st);
    ASSERT_TRUE(hue);
    EXPECT_EQ(hue->width, 16);
    EXPECT_EQ(hue->height, 5);
    EXPECT_EQ(at(hue, 0, 4), (Px{255, 0, 0}));  // hue 0 at the bottom
    EXPECT_EQ(at(hue, 15, 0), (Px{255, 0, 4})); // hue 359 at the top: q = 4.25
    const PicturePtr rgb = RenderRgbBar(st, 1);
    EXPECT_EQ(at(rgb, 7, 2), (Px{0, 127, 0})); // (2 x 255) \ 4
    EXPECT_EQ(at(rgb, 0, 0), (Px{0, 255, 0}));
    const PicturePtr sat = RenderSaturationBar(st, 120, 100);
    EXPECT_EQ(at(sat, 0, 4), (Px{255, 255, 255}));
    EXPECT_EQ(at(sat, 0, 0), (Px{0, 255, 0}));
    const PicturePtr bri = RenderBrightnessBar(st, 240, 100);
    EXPECT_EQ(at(bri, 0, 4), (Px{0, 0, 0}));
    EXPECT_EQ(at(bri, 0, 2), (Px{0, 0, 128})); // 127.5
    // Ties of both parities: brightness 30 gives 76.5 and 70 gives 178.5, each to the even
    // neighbour (half-up would give 77 and 179).
    PickerState tall = small();
    tall.barHeight = 11;
    const PicturePtr ten = RenderBrightnessBar(tall, 240, 100);
    EXPECT_EQ(at(ten, 0, 7), (Px{0, 0, 76}));
    EXPECT_EQ(at(ten, 0, 3), (Px{0, 0, 178}));
}

TEST(PickerPictures, GradientSquaresStoreTheDesignsVertexValues) {
    const PickerState st = small();
    // Top row of the hue square: white to red over the full width W, so the last column is
    // short of red: green 65280 - 65280 x 11 \ 12 = 5440, high byte 21.
    const PicturePtr hue = RenderHueRectGradient(st, {0, 100, 100});
    ASSERT_TRUE(hue);
    EXPECT_EQ(at(hue, 0, 0), (Px{255, 255, 255}));
    EXPECT_EQ(at(hue, 11, 0), (Px{255, 21, 21}));
    EXPECT_EQ(at(hue, 0, 4), (Px{0, 0, 0}));
    // The fixed channel is value x 255: a full channel comes out as 254.
    const PicturePtr red = RenderRgbRectGradient(st, 255, 0);
    EXPECT_EQ(at(red, 0, 0), (Px{254, 0, 254}));
    EXPECT_EQ(at(red, 0, 4), (Px{254, 0, 0}));
    EXPECT_EQ(at(red, 6, 4), (Px{254, 127, 0})); // 65280 x 6 \ 12 = 32640
    // Saturation square columns: hue 0 at the left, full brightness at the top, black below.
    const PicturePtr sat = RenderSaturationRectGradient(st, 100);
    EXPECT_EQ(at(sat, 0, 0), (Px{255, 0, 0}));
    EXPECT_EQ(at(sat, 0, 4), (Px{51, 0, 0})); // 65280 - 65280 x 4 \ 5 = 13056
}

TEST(PickerPictures, SizesThatWouldDivideByZeroDrawNothing) {
    PickerState st = small();
    st.pickerWidth = 5;
    st.sectorWidth = 0;
    EXPECT_FALSE(RenderHueRectPixels(st, {0, 100, 100}));
    EXPECT_FALSE(RenderSaturationRectPixels(st, 100));
    EXPECT_FALSE(RenderHueRectGradient(st, {0, 100, 100}));
    st = small();
    st.pickerHeight = 1;
    EXPECT_FALSE(RenderRgbRectPixels(st, 0, 0));
    st.barHeight = 1;
    EXPECT_FALSE(RenderHueBar(st));
    PreparePickersHue(st, {0, 100, 100}, false);
    EXPECT_FALSE(st.squarePicture);
    EXPECT_FALSE(st.barPicture);
    EXPECT_FALSE(RectBitsToPicture(small(), std::vector<uint8_t>(10)));
}

TEST(PickerPictures, CachesRedrawOnlyWhatChanged) {
    PickerState st = small();
    PreparePickersHue(st, {10, 100, 100}, false);
    const PicturePtr sq = st.squarePicture, bar = st.barPicture;
    ASSERT_TRUE(sq && bar);
    PreparePickersHue(st, {10, 100, 100}, false);
    EXPECT_EQ(st.squarePicture, sq);
    EXPECT_EQ(st.barPicture, bar);
    PreparePickersHue(st, {20, 100, 100}, false);
    EXPECT_NE(st.squarePicture, sq);
    EXPECT_EQ(st.barPicture, bar);
    const PicturePtr hue20 = st.squarePicture;

    PreparePickersSaturation(st, {10, 50, 60}, false);
    const PicturePtr ssq = st.squarePicture, sbar = st.barPicture;
    PreparePickersSaturation(st, {30, 50, 60}, false); // hue: only the bar
    EXPECT_EQ(st.squarePicture, ssq);
    EXPECT_NE(st.barPicture, sbar);
    const PicturePtr sbar2 = st.barPicture;
    PreparePickersSaturation(st, {30, 70, 60}, false); // saturation: only the square
    EXPECT_NE(st.squarePicture, ssq);
    EXPECT_EQ(st.barPicture, sbar2);

    PreparePickersRed(st, {1, 2, 3, 0}, false);
    const PicturePtr rsq = st.squarePicture, rbar = st.barPicture;
    PreparePickersRed(st, {1, 200, 3, 0}, false); // not its channel: nothing
    EXPECT_EQ(st.squarePicture, rsq);
    PreparePickersRed(st, {9, 200, 3, 0}, false);
    EXPECT_NE(st.squarePicture, rsq);
    EXPECT_EQ(st.barPicture, rbar); // the bar never changes with the colour

    // Switching back to hue mode reuses its cache; web colours redraw both.
    PreparePickersHue(st, {20, 100, 100}, false);
    const PicturePtr hsq = st.squarePicture, hbar = st.barPicture;
    EXPECT_EQ(hsq, hue20);
    EXPECT_EQ(hbar, bar);
    st.webSafe = true;
    PreparePickersHue(st, {20, 100, 100}, true);
    EXPECT_NE(st.squarePicture, hsq);
    EXPECT_NE(st.barPicture, hbar);
}

TEST(PickerPictures, AcceleratedRoadOnlyWithoutWebColours) {
    PickerState st = small();
    st.accelerate = true;
    PreparePickersHue(st, {0, 100, 100}, false);
    EXPECT_EQ(at(st.squarePicture, 11, 0), (Px{255, 21, 21})); // gradient strips
    st.webSafe = true;
    PreparePickersHue(st, {0, 100, 100}, true);
    EXPECT_EQ(at(st.squarePicture, 11, 0), (Px{255, 0, 0})); // pixel by pixel
}

} // namespace
} // namespace tl
