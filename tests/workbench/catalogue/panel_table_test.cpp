// The panel table: headers, slider rows, options, colour boxes, pick and special frames.
#include "workbench/catalogue/panel_table.h"

#include <gtest/gtest.h>
#include <set>

namespace tl::catalogue {
namespace {

TEST(PanelTable, HeadersKeepTheirSpellingAndUnpanelledIdsShowTheNodeText) {
    // panelHeader(id, nodeText) returns the panel's own header, which need not match the node
    // text: id 8 gives "[Pixelaze]" for "Pixelize", and id 17's header keeps a leading space.
    EXPECT_EQ(panelHeader(8, "Pixelize"), "[Pixelaze]");
    EXPECT_EQ(panelHeader(38, "Scanliness"), "[Scanlines]");
    EXPECT_EQ(panelHeader(36, "Flare"), "[Light]");
    EXPECT_EQ(panelHeader(17, "Replace Hue & Stretch"), " [Replace Hue/Sat.]");
    EXPECT_EQ(panelHeader(4, "Gamma Correction"), "[Gamma correction]");
    EXPECT_EQ(panelHeader(26, "Swap RGB"), "[RGB banks]");
    // Id 42 has an empty header (see the last test), so its node text is bracketed instead. The
    // same happens for 63 and for the out-of-range ids 75 and -1, whatever text they are given.
    EXPECT_EQ(panelHeader(42, "Bump Mapping"), "[Bump Mapping]");
    EXPECT_EQ(panelHeader(63, "Anything"), "[Anything]");
    EXPECT_EQ(panelHeader(75, "Waves"), "[Waves]");
    EXPECT_EQ(panelHeader(-1, "Waves"), "[Waves]");
}

// Every id is checked, including those with no rows. Gamma, id 4, is the only panel with centred
// sliders.
TEST(PanelTable, SliderRowsAreWellFormedWithFactorOneFormatZeroAndOnlyGammaCentred) {
    for (int32_t id = 0; id < kFunctionIdCount; ++id) {
        const PanelSpec& p = panelSpec(id);
        for (int32_t i = 0; i < p.rowCount(); ++i) {
            const SliderSpec& r = p.rows[size_t(i)];
            EXPECT_EQ(r.factor, 1.0f) << id;
            EXPECT_EQ(r.format, "0") << id;
            // min must be strictly below max, and the default must lie within the range
            // inclusively.
            EXPECT_LT(r.minimum, r.maximum) << id << " row " << i;
            EXPECT_GE(r.defaultValue, r.minimum) << id << " row " << i;
            EXPECT_LE(r.defaultValue, r.maximum) << id << " row " << i;
            EXPECT_EQ(r.centred, id == 4) << id;
        }
        // Each panel has three row slots; slots past rowCount must keep an empty caption.
        for (int32_t i = p.rowCount(); i < 3; ++i) EXPECT_TRUE(p.rows[size_t(i)].caption.empty());
    }
}

TEST(PanelTable, RowsOfSampleFunctions) {
    struct Case {
        int32_t id, row;
        const char* caption;
        int32_t min, max, def;
    };
    // Each case gives id, row, caption, minimum, maximum and default. For example, id 1's Level
    // runs from -100 to 250 with default 0, and id 4's Gamma runs from 0 to 200 with default 100,
    // the centred row.
    const Case cases[] = {
        {0, 0, "Hue", 0, 100, 0},           {0, 2, "Luminosity", 0, 100, 100},
        {1, 0, "Level", -100, 250, 0},      {4, 0, "Gamma", 0, 200, 100},
        {6, 0, "Level", 0, 2, 0},           {7, 0, "Radius", 1, 25, 1},
        {13, 0, "Cut value", 0, 255, 128},  {17, 1, "Sat. Tolerance", 0, 100, 50},
        {21, 0, "Shift", -255, 255, 0},     {25, 2, "Blue", -255, 255, 0},
        {28, 2, "Start degree", 0, 360, 0}, {29, 0, "Radius factor", -200, 200, 0},
        {33, 0, "Factor", 2, 50, 2},        {35, 2, "Opacity", 0, 255, 128},
        {36, 1, "Intensity", 0, 500, 250},  {38, 0, "Opacity", 0, 255, 128},
    };
    for (const Case& c : cases) {
        const SliderSpec& r = panelSpec(c.id).rows[size_t(c.row)];
        EXPECT_EQ(r.caption, c.caption) << c.id;
        EXPECT_EQ(r.minimum, c.min) << c.id;
        EXPECT_EQ(r.maximum, c.max) << c.id;
        EXPECT_EQ(r.defaultValue, c.def) << c.id;
    }
    // Row counts differ by panel: 3 for id 0, 2 for id 5, 1 for id 19.
    EXPECT_EQ(panelSpec(0).rowCount(), 3);
    EXPECT_EQ(panelSpec(5).rowCount(), 2);
    EXPECT_EQ(panelSpec(19).rowCount(), 1);
}

TEST(PanelTable, OptionsColourBoxesAndPick) {
    // Each panel has at most one option box. These five ids show "Clean back" ticked, 12, 35 and
    // 37 have their own captions, and every other id has an empty caption.
    const std::set<int32_t> cleanBack = {29, 30, 31, 32, 34};
    for (int32_t id = 0; id < kFunctionIdCount; ++id) {
        const OptionSpec& o = panelSpec(id).option;
        if (cleanBack.count(id)) {
            EXPECT_EQ(o.caption, "Clean back");
            EXPECT_TRUE(o.ticked);
        } else if (id == 12) {
            EXPECT_EQ(o.caption, "B/W");
            EXPECT_FALSE(o.ticked);
        } else if (id == 35) {
            EXPECT_EQ(o.caption, "Force margins");
            EXPECT_TRUE(o.ticked);
        } else if (id == 37) {
            EXPECT_EQ(o.caption, "Equalized");
            EXPECT_FALSE(o.ticked);
        } else {
            EXPECT_TRUE(o.caption.empty()) << id;
        }
    }
    // The pick flag is set for these seven ids and clear for every other id.
    const std::set<int32_t> pick = {14, 16, 17, 18, 21, 27, 36};
    for (int32_t id = 0; id < kFunctionIdCount; ++id)
        EXPECT_EQ(panelSpec(id).pick, pick.count(id) == 1) << id;

    // hiddenColourBox gives 0 for 11, 12 and 35, -1 for 14, 16, 17 and 18, and 1 for 21.
    for (int32_t id : {11, 12, 35}) EXPECT_EQ(hiddenColourBox(panelSpec(id).colours), 0) << id;
    for (int32_t id : {14, 16, 17, 18}) EXPECT_EQ(hiddenColourBox(panelSpec(id).colours), -1);
    EXPECT_EQ(hiddenColourBox(panelSpec(21).colours), 1);
    // Id 27 has pick set but shows no colour boxes.
    EXPECT_EQ(panelSpec(27).colours, ColourBoxes::None);
}

TEST(PanelTable, SpecialFramesAndFixedFunctionsHaveNoRows) {
    // These five ids show a special frame in place of slider rows, so each must have zero rows.
    const std::pair<int32_t, SpecialFrame> frames[] = {{26, SpecialFrame::Banks},
                                                       {39, SpecialFrame::Glass},
                                                       {40, SpecialFrame::Curtain},
                                                       {59, SpecialFrame::Resize},
                                                       {70, SpecialFrame::Rotate}};
    for (const auto& [id, frame] : frames) {
        EXPECT_EQ(panelSpec(id).frame, frame);
        EXPECT_EQ(panelSpec(id).rowCount(), 0);
    }
    // Ids 41 to 69, except Resize at 59, have bare panels with no header, rows, frame, colour
    // boxes or pick. This is why panelHeader falls back to node text for 42 and 63.
    for (int32_t id = 41; id <= 69; ++id) {
        if (id == 59) continue;
        const PanelSpec& p = panelSpec(id);
        EXPECT_TRUE(p.header.empty()) << id;
        EXPECT_EQ(p.rowCount(), 0);
        EXPECT_EQ(p.frame, SpecialFrame::None);
        EXPECT_EQ(p.colours, ColourBoxes::None);
        EXPECT_FALSE(p.pick);
    }
}

} // namespace
} // namespace tl::catalogue
