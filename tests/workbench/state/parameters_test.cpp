// Panel set-up without a window: slider rows, their exact ranges on a real slider, the pick
// point and its colour, the special frames and the PanelReady scope.
#include "workbench/state/parameters.h"

#include "ui/lux_slider.h"
#include "workbench/catalogue/function_tree.h"

#include <gtest/gtest.h>
#include <vector>

namespace tl {
namespace {

using catalogue::panelSpec;

// Sets up every row of a function's panel on three sliders, as SetupFunctionPanel does.
void setUpPanel(ParameterFields& fields, std::array<luxSlider, 3>& sliders, int32_t id) {
    const catalogue::PanelSpec& p = panelSpec(id);
    for (int32_t i = 0; i < p.rowCount(); ++i) {
        // ASSERT_TRUE in this void helper leaves only the helper when a row gives no description;
        // the calling test goes on, so its own checks then fail as well.
        const auto s = SetupSlider(fields, i, p.rows[size_t(i)]);
        ASSERT_TRUE(s);
        // Row i's range goes onto slider i, so a panel with fewer rows leaves the later sliders as
        // the previous panel set them.
        applySliderRange(sliders[size_t(i)], *s);
    }
}

// A centred row keeps the slider at 0..200 and stores an offset of 100, so the parameter is the
// slider value minus 100: 0 gives -100, 100 gives 0 and 200 gives 100.
TEST(SetupSlider, GammaIsCentredSoItsParameterRunsFromMinusToPlusHundred) {
    ParameterFields f;
    const auto s = SetupSlider(f, 0, panelSpec(4).rows[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caption, "Gamma");
    EXPECT_EQ(s->factorTag, "1");
    EXPECT_EQ(s->minimum, 0);
    EXPECT_EQ(s->maximum, 200);
    EXPECT_EQ(s->value, 100);
    // A panel with one row places it at 720.
    EXPECT_EQ(s->rowTops[0], 720);
    EXPECT_EQ(f.ParamOffset[0], 100);
    EXPECT_EQ(f.ParamFormat[0], "0");
    EXPECT_EQ(f.LastParamIndex, 0);
    // Each pair is a slider value and the parameter that takeSliderValue must give for it.
    const std::pair<int32_t, int32_t> values[] = {{100, 0}, {0, -100}, {200, 100}};
    for (const auto& [slider, param] : values) {
        f.takeSliderValue(0, slider);
        EXPECT_EQ(f.Params[0], param);
    }
}

// Row tops depend only on the number of rows: three rows sit 480 apart from 360, two rows sit at
// 495 and 1020, and one row sits at 720.
TEST(SetupSlider, RowsArePlacedByHowManyThereAre) {
    ParameterFields f;
    SetupSlider(f, 0, panelSpec(0).rows[0]);
    SetupSlider(f, 1, panelSpec(0).rows[1]);
    const auto three = SetupSlider(f, 2, panelSpec(0).rows[2])->rowTops;
    EXPECT_EQ(three, (std::array<int32_t, 3>{360, 840, 1320}));
    EXPECT_EQ(f.LastParamIndex, 2);
    // Rows 0 and 1 are set up again for a two-row panel after the three-row one, so earlier tops
    // must not linger.
    SetupSlider(f, 0, panelSpec(5).rows[0]);
    const auto two = SetupSlider(f, 1, panelSpec(5).rows[1])->rowTops;
    EXPECT_EQ(two[0], 495);
    EXPECT_EQ(two[1], 1020);
    // An uncentred row clears an offset a centred one left.
    SetupSlider(f, 0, panelSpec(4).rows[0]);
    SetupSlider(f, 0, panelSpec(1).rows[0]);
    EXPECT_EQ(f.ParamOffset[0], 0);
    // Index 3 lies past the three sliders, so no description comes back and LastParamIndex keeps
    // the 0 set by the call before.
    EXPECT_FALSE(SetupSlider(f, 3, panelSpec(1).rows[0]));
    EXPECT_EQ(f.LastParamIndex, 0);
}

// Panel 33 follows panel 6, and its slider must end at exactly 2..50 with value 2, whatever range
// and value panel 6 left on it.
TEST(SetupSlider, BlurThenTileGivesTwoToFifty) {
    ParameterFields f;
    std::array<luxSlider, 3> sliders;
    setUpPanel(f, sliders, 6);
    setUpPanel(f, sliders, 33);
    EXPECT_EQ(sliders[0].Min(), 2);
    EXPECT_EQ(sliders[0].Max(), 50);
    EXPECT_EQ(sliders[0].Value(), 2);
}

// Ids run up and then back down, so each panel is set up once after the id below it and once after
// the id above it, and the highest id is set up twice in a row.
TEST(SetupSlider, EverySliderEndsWithExactlyItsRangeWhateverCameBefore) {
    ParameterFields f;
    std::array<luxSlider, 3> sliders;
    std::vector<int32_t> order;
    for (int32_t id = 0; id < catalogue::kFunctionIdCount; ++id) order.push_back(id);
    for (int32_t id = catalogue::kFunctionIdCount - 1; id >= 0; --id) order.push_back(id);
    for (int32_t id : order) {
        setUpPanel(f, sliders, id);
        const catalogue::PanelSpec& p = panelSpec(id);
        for (int32_t i = 0; i < p.rowCount(); ++i) {
            const catalogue::SliderSpec& r = p.rows[size_t(i)];
            // Streaming id into the failure message names the function whose row went wrong.
            EXPECT_EQ(sliders[size_t(i)].Min(), r.minimum) << id;
            EXPECT_EQ(sliders[size_t(i)].Max(), r.maximum) << id;
            EXPECT_EQ(sliders[size_t(i)].Value(), r.defaultValue) << id;
        }
    }
}

// On a 200 x 174 picture the centre 0.5, 0.5 lands on pixel 100, 87.
TEST(PointPick, EnableCentresThePointOnThePicture) {
    PickFields pick;
    EnablePointPick(pick, 200, 174);
    EXPECT_TRUE(pick.PickEnabled);
    EXPECT_EQ(pick.PickX, 0.5f);
    EXPECT_EQ(pick.PickY, 0.5f);
    EXPECT_EQ(pick.PickPixelX, 100.0f);
    EXPECT_EQ(pick.PickPixelY, 87.0f);
}

// Pixels hold blue, green, red and a fourth byte. The colour comes back with blue in the high byte
// and red in the low one, so blue 0x30, green 0x20 and red 0x10 give 0x302010.
TEST(PointPick, ColourComesFromThePreviewResultRoundedHalfToEven) {
    PixelArray bits(5, 4);
    auto paint = [&](int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = bits.pixel(x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0xEE; // never part of a colour
    };
    paint(2, 2, 0x30, 0x20, 0x10);
    paint(3, 2, 0x99, 0x99, 0x99);
    PickFields pick;
    pick.PickX = 0.5f; // 2.5 on a picture 5 wide: pixel 2, not 3
    pick.PickY = 0.5f;
    EXPECT_EQ(colourUnderPickPoint(bits, pick, 5, 4), 0x302010);
    // A point beyond a picture that a step made smaller gives no colour.
    pick.PickX = 0.99f;
    // PickX 0.99 on a width of 200 is about 198, which is outside the 5-wide bits.
    EXPECT_EQ(colourUnderPickPoint(bits, pick, 200, 174), std::nullopt);
    // A negative x and a PixelArray without pixels both give no colour.
    EXPECT_EQ(previewColourAt(bits, -0.6, 0), std::nullopt);
    EXPECT_EQ(previewColourAt(PixelArray(), 0, 0), std::nullopt);
}

TEST(ValueBox, ShowsTheValueTimesTheFactorInTheRowsFormat) {
    EXPECT_EQ(valueBoxText(-100, "1", "0"), "-100");
    EXPECT_EQ(valueBoxText(5, "0.5", "0"), "2"); // 2.5 to the even neighbour
    EXPECT_EQ(valueBoxText(7, "0.5", "0"), "4");
    EXPECT_EQ(valueBoxText(3, "0.25", "0.00"), "0.75");
    EXPECT_FALSE(valueBoxText(3, "", "0"));
    EXPECT_FALSE(valueBoxText(3, "1x", "0"));
}

// x 250 on a width of 200 is clamped to the last column, 199, so PickX becomes 199 / 200 = 0.995.
// A y inside the picture is kept as 20 / 174.
TEST(PointPick, APressIsClampedIntoThePicture) {
    PickFields pick;
    ASSERT_TRUE(movePickPoint(pick, 250.0f, 20.0f, 200, 174));
    EXPECT_EQ(pick.PickX, 0.995f);
    EXPECT_EQ(pick.PickY, float(20.0 / 174.0));
    EXPECT_EQ(pick.PickPixelX, 199.0f);
    // x -4.5 is clamped to 0, and y 300 is clamped to the last row, 173.
    ASSERT_TRUE(movePickPoint(pick, -4.5f, 300.0f, 200, 174));
    EXPECT_EQ(pick.PickX, 0.0f);
    EXPECT_EQ(pick.PickPixelY, 173.0f);
    // A picture without pixels has no point to pick: nothing changes, nothing is divided by 0.
    EXPECT_FALSE(movePickPoint(pick, 10.0f, 10.0f, 0, 174));
    EXPECT_EQ(pick.PickPixelY, 173.0f);
}

TEST(PointPick, TheCrossSitsAtThePointOnTheBox) {
    PickFields pick;
    EnablePointPick(pick, 200, 174);
    // On a box the size of the picture, the centred point is at 100, 87.
    EXPECT_EQ(pickMarkerCentre(pick, 200, 174), (PixelPoint{100, 87}));
    // Halves go to the even neighbour: 2.5 and 3.5 on boxes 5 and 7 wide.
    EXPECT_EQ(pickMarkerCentre(pick, 5, 174)->x, 2);
    EXPECT_EQ(pickMarkerCentre(pick, 7, 174)->x, 4);
    // The marker colour goes from 0 to 255 and from 255 to 0, and any other colour goes to 255.
    EXPECT_EQ(nextMarkerColour(0), 255);
    EXPECT_EQ(nextMarkerColour(255), 0);
    EXPECT_EQ(nextMarkerColour(0x123456), 255);
}

// enterSwapRgb copies the three combo choices into Params as given, replacing the old 9s.
TEST(SpecialFrames, EnteringTakesTheControlsAsTheyStand) {
    ParameterFields f;
    f.Params = {9, 9, 9};
    enterSwapRgb(f, {1, 0, 2});
    EXPECT_EQ(f.Params, (std::array<int32_t, 3>{1, 0, 2}));

    // enterGlass takes the pattern index and the variant index. Index 1 is stored as the pattern
    // name "vertical", and variant 2 goes into Params[0].
    enterGlass(f, 1, 2); // "Vertical" with "Tight" chosen
    EXPECT_EQ(f.Pattern, "vertical");
    EXPECT_EQ(f.Params[0], 2);
    // A variant index of -1 is stored as 0.
    enterGlass(f, 0, -1); // first entry: the combo is still empty
    EXPECT_EQ(f.Pattern, "slanting");
    EXPECT_EQ(f.Params[0], 0);
    // The variant lists differ in length by pattern: two for pattern 0 and three for pattern 3.
    ASSERT_EQ(glassVariants(0).size(), 2u);
    EXPECT_EQ(glassVariants(0)[0], "Light");
    ASSERT_EQ(glassVariants(3).size(), 3u);
    EXPECT_EQ(glassVariants(3)[0], "Large");

    enterCurtain(f, 3);
    EXPECT_EQ(f.Pattern, "curtain");
    EXPECT_EQ(f.Params[0], 3);
}

// While the scope lives, PanelReady and PickEnabled are both false. When it ends, PanelReady is
// set again and the pick enabled inside the scope stays enabled.
TEST(PanelSetupScope, PreviewsAreOffWhileTheSetUpRuns) {
    ParameterFields f;
    PickFields pick;
    pick.PickEnabled = true;
    {
        PanelSetupScope scope(f, pick);
        EXPECT_FALSE(f.PanelReady);
        EXPECT_FALSE(pick.PickEnabled);
        EnablePointPick(pick, 200, 174);
    }
    EXPECT_TRUE(f.PanelReady);
    EXPECT_TRUE(pick.PickEnabled);
}

} // namespace
} // namespace tl
