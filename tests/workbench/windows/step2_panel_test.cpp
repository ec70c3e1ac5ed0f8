// Step 2 on the real window: the function tree the load fills, the node clicks, and the panel
// each function sets up, with its header, rows, ranges, defaults, option and colour boxes.
#include "step2_fixture.h"

#include "platform/core/gdi_region.h"
#include "ui/lux_slider.h"
#include "workbench/catalogue/function_tree.h"
#include "workbench/state/sample_picture.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace tl::test {
namespace {

using PanelTest = Step2Test;

// Walks the tree in display order, each group and then its children, and matches every node's text
// and stored index against the catalogue's nodes in sequence. A group takes the next index before
// its children, so the first group is 1, its children follow, and the next group carries on the
// count: 4 groups and 69 functions reach 73.
TEST_F(PanelTest, LoadFillsTheTreeTakesTheSampleAndRunsNoPreview) {
    QTreeWidget& tree = *page().Lfunctions;
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    int32_t index = 0;
    for (int g = 0; g < 4; ++g) {
        QTreeWidgetItem* group = tree.topLevelItem(g);
        EXPECT_TRUE(group->isExpanded());
        const catalogue::TreeNode* n = catalogue::treeNode(++index);
        EXPECT_EQ(group->text(0).toStdString(), n->text);
        EXPECT_EQ(Step2Controller::nodeIndex(group), index);
        for (int c = 0; c < group->childCount(); ++c) {
            n = catalogue::treeNode(++index);
            EXPECT_EQ(group->child(c)->text(0).toStdString(), n->text);
            EXPECT_EQ(Step2Controller::nodeIndex(group->child(c)), index);
        }
    }
    EXPECT_EQ(index, 73);
    // The load makes function id 5 current (Diffuse in the panel cases below) but sets up no
    // panel: PanelReady stays false, the header keeps its load caption and the factor frame is
    // hidden.
    EXPECT_EQ(fields().CurrentFunctionId, 5);
    EXPECT_FALSE(fields().PanelReady);
    EXPECT_EQ(page().CLab->text(), QStringLiteral("Functions Preview"));
    EXPECT_FALSE(s2().panel.frFactors->isVisible());

    // The sample picture is the engine's input, masked by its whole rectangle.
    WorkingPicture& wp = state().picture;
    EXPECT_EQ(wp.PictureWidth, 200);
    EXPECT_EQ(wp.PictureHeight, 174);
    // A fresh state loaded with the same sample gives the reference bits, so the window's preview
    // is checked against a fresh load rather than against fixed pixel values.
    WorkbenchState fresh;
    ASSERT_TRUE(fresh.picture.SetPicture(SamplePicture()));
    EXPECT_TRUE(wp.PreviewBits == fresh.picture.PreviewBits);
    EXPECT_TRUE(wp.cFilter.bitsRef() == wp.PreviewBits);
    Rect box{};
    // GetRgnBox writes the region's bounding rectangle into `box`; the whole 200 x 174 rectangle
    // means the filter's mask covers the entire picture.
    GetRgnBox(wp.cFilter.regionHandle(), box);
    EXPECT_EQ(box, (Rect{0, 0, 200, 174}));
    EXPECT_FALSE(page().iOri->AutoRedraw());

    // Before the first set-up nothing previews: no pending events are run.
    s2().panel.sbFilter[0]->setValue(50);
    s2().sbFilter_ValueChanged();
}

// Brightness is clicked first so that a function (id 1) is current; each group click then expects
// no preview and must leave the id, the header and the preview bits as they were.
TEST_F(PanelTest, AGroupNodeChangesNothing) {
    clickNode(QStringLiteral("Brightness"));
    const PixelArray shown = state().picture.PreviewBits;
    for (const char* group : {"Adjustments", "Filters", "Colors", "Deformations"}) {
        clickNode(QString::fromLatin1(group), 0);
        EXPECT_EQ(fields().CurrentFunctionId, 1);
        EXPECT_EQ(page().CLab->text(), QStringLiteral("[Brightness]"));
    }
    EXPECT_TRUE(state().picture.PreviewBits == shown);
}

// One slider row's expected caption, range, default value and top in pixels within the factor
// frame.
struct RowCase {
    const char* caption;
    int32_t min, max, value, topPixels;
};
// `option` stays null for a function with no option box; `col0` and `col1` are the two colour
// boxes; `pick` is whether the pick point is enabled and its timer running.
struct PanelCase {
    const char* node;
    int32_t id;
    const char* header;
    std::vector<RowCase> rows;
    const char* option = nullptr;
    int optionValue = 0;
    bool col0 = false, col1 = false, pick = false;
};

TEST_F(PanelTest, EachFunctionShowsItsPanel) {
    // Row tops: one row at 720 twips (48 px), two at 495 and 1020 (33, 68), three at 360, 840
    // and 1320 (24, 56, 88).
    // clang-format off
    const PanelCase cases[] = {
        {"Colorize", 0, "[Colorize]",
         {{"Hue", 0, 100, 0, 24}, {"Saturation", 0, 100, 50, 56}, {"Luminosity", 0, 100, 100, 88}}},
        {"Gamma Correction", 4, "[Gamma correction]", {{"Gamma", 0, 200, 100, 48}}},
        {"Diffuse", 5, "[Diffuse]", {{"Horizontal range", 0, 50, 2, 33}, {"Vertical range", 0, 50, 2, 68}}},
        {"Pixelize", 8, "[Pixelaze]", {{"Pixel size", 1, 25, 2, 48}}},
        {"Sketch", 12, "[Sketch]", {{"Weight", 0, 255, 255, 48}}, "B/W", 0, false, true},
        {"Replace Hue & Stretch", 17, " [Replace Hue/Sat.]",
         {{"Hue Tolerance", 0, 100, 50, 24}, {"Sat. Tolerance", 0, 100, 50, 56}, {"Apply Tolerance", 0, 200, 100, 88}},
         nullptr, 0, true, true, true},
        {"Shift", 21, "[Shift]", {{"Shift", -255, 255, 0, 33}, {"Tolerance", 0, 200, 100, 68}},
         nullptr, 0, true, false, true},
        {"Bend", 29, "[Bend]", {{"Radius factor", -200, 200, 0, 48}}, "Clean back", 1},
        {"Grid", 35, "[Grid]",
         {{"Horizontal step", 1, 250, 25, 24}, {"Vertical step", 1, 250, 25, 56}, {"Opacity", 0, 255, 128, 88}},
         "Force margins", 1, false, true},
        {"Flare", 36, "[Light]",
         {{"Extension", 1, 100, 50, 24}, {"Intensity", 0, 500, 250, 56}, {"Definition", 0, 100, 0, 88}},
         nullptr, 0, false, false, true},
        {"Scanliness", 38, "[Scanlines]", {{"Opacity", 0, 255, 128, 48}}},
        {"Bump Mapping", 42, "[Bump Mapping]", {}},
    };
    // clang-format on
    ParameterPanel& p = s2().panel;
    // The cases run one after another on the same window, so each panel must undo whatever the
    // case before it set up, including a row count, option box or colour box it does not use.
    for (const PanelCase& k : cases) {
        SCOPED_TRACE(k.node);
        clickNode(QString::fromLatin1(k.node));
        EXPECT_EQ(fields().CurrentFunctionId, k.id);
        EXPECT_EQ(page().CLab->text(), QString::fromLatin1(k.header));
        EXPECT_TRUE(fields().PanelReady);
        EXPECT_EQ(p.frFactors->isVisible(), !k.rows.empty());
        // All three rows are checked for every case, so rows past the case's count must be hidden.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(p.frFilter[i]->isVisible(), i < k.rows.size()) << i;
            if (i >= k.rows.size()) continue;
            const RowCase& r = k.rows[i];
            EXPECT_EQ(p.lblFInfo[i]->text(), QString::fromLatin1(r.caption));
            // The range and value are held twice, by the slider and by `sbFilterV`, and both must
            // agree with the case.
            EXPECT_EQ(p.sbFilter[i]->Min(), r.min);
            EXPECT_EQ(p.sbFilter[i]->Max(), r.max);
            EXPECT_EQ(p.sbFilter[i]->Value(), r.value);
            EXPECT_EQ(p.sbFilterV[i]->minimum(), r.min);
            EXPECT_EQ(p.sbFilterV[i]->maximum(), r.max);
            EXPECT_EQ(p.sbFilterV[i]->value(), r.value);
            // The preview after the set-up wrote the value box.
            EXPECT_EQ(p.lblFilterV[i]->text(), QString::number(r.value));
            EXPECT_EQ(p.frFilter[i]->y(), r.topPixels);
        }
        EXPECT_EQ(p.frOption->isVisible(), k.option != nullptr);
        if (k.option) {
            EXPECT_EQ(p.lblOption->text(), QString::fromLatin1(k.option));
            EXPECT_EQ(p.chkOption->Value(), k.optionValue);
            EXPECT_EQ(fields().OptionFlag, k.optionValue != 0);
            // The option frame is sized to fit its label and check box side by side, with 10
            // pixels to spare.
            EXPECT_EQ(p.frOption->width(), p.lblOption->width() + p.chkOption->width() + 10);
        }
        EXPECT_EQ(p.Col[0]->isVisible(), k.col0);
        EXPECT_EQ(p.Col[1]->isVisible(), k.col1);
        // The pick state and `tmrSelect` go together: the timer runs exactly when the function
        // enables picking.
        EXPECT_EQ(state().pick.PickEnabled, k.pick);
        EXPECT_EQ(s2().pick.tmrSelect.isActive(), k.pick);
        // A function with a parameter panel shows none of the special frames.
        for (QWidget* frame : {s2().frames.frBanks, s2().frames.FrmGlass, s2().frames.FrmCurtain,
                               s2().frames.FrResize, s2().frames.FrRotate})
            EXPECT_FALSE(frame->isVisible());
    }
}

TEST_F(PanelTest, TheSpecialFramesStandInThePanelsPlace) {
    SpecialFrames& f = s2().frames;
    const std::pair<const char*, QWidget*> cases[] = {
        {"Swap RGB", f.frBanks},
        {"Glass", f.FrmGlass},
        {"Curtain", f.FrmCurtain},
        {"Resize", f.FrResize},
        {"Rotate Intelligently", f.FrRotate},
    };
    // Each special frame must appear in place of `frFactors`, at that frame's own position, with
    // the factor frame hidden.
    for (const auto& [text, frame] : cases) {
        clickNode(QString::fromLatin1(text));
        EXPECT_TRUE(frame->isVisible()) << text;
        EXPECT_FALSE(s2().panel.frFactors->isVisible()) << text;
        EXPECT_EQ(frame->pos(), s2().panel.frFactors->pos()) << text;
    }
}

// Blur's slider is first set to 2, Tile's minimum, so the slider already holds the value at the
// new range's bottom edge when Tile's range of 2 to 50 is applied; the value stays 2 and
// `Params[0]` takes it.
TEST_F(PanelTest, ASliderTakesEachNewRangeWhateverItHadBefore) {
    clickNode(QStringLiteral("Blur"));
    expectPreviews(1);
    s2().panel.sbFilter[0]->setValue(2); // Blur's maximum is Tile's minimum
    ASSERT_TRUE(previewsDone());
    clickNode(QStringLiteral("Tile"));
    EXPECT_EQ(s2().panel.sbFilter[0]->Min(), 2);
    EXPECT_EQ(s2().panel.sbFilter[0]->Max(), 50);
    EXPECT_EQ(s2().panel.sbFilter[0]->Value(), 2);
    EXPECT_EQ(fields().Params[0], 2);
}

// Gamma's slider runs 0 to 200 with default 100, and the parameter is the slider value less 100:
// the default gives 0, 0 gives -100 and 200 gives 100.
TEST_F(PanelTest, GammaIsCentredOnItsDefault) {
    clickNode(QStringLiteral("Gamma Correction"));
    EXPECT_EQ(fields().Params[0], 0);
    for (const auto& [value, param] : {std::pair{0, -100}, std::pair{200, 100}}) {
        expectPreviews(1);
        s2().panel.sbFilter[0]->setValue(value);
        EXPECT_TRUE(previewsDone());
        EXPECT_EQ(fields().Params[0], param);
        // The preview must equal a direct GammaCorrection call on the same filter with that
        // parameter.
        EXPECT_TRUE(state().picture.PreviewBits == state().picture.cFilter.GammaCorrection(param));
    }
}

TEST_F(PanelTest, IsolateAfterContourTakesThePreviewColourAndKeepsTheOtherBox) {
    clickNode(QStringLiteral("Contour"));
    // The colour picker fake expects Init with 0xC0 and answers 0x123456; the click on `Col[1]`
    // then runs one preview.
    fakes->colourPicker.script.expect("Init(" + std::to_string(0xC0) + ")", 0x123456u);
    expectPreviews(1);
    QTest::mouseClick(s2().panel.Col[1], Qt::LeftButton);
    ASSERT_TRUE(previewsDone());
    const PixelArray contour = state().picture.PreviewBits;
    clickNode(QStringLiteral("Isolate"));
    EXPECT_TRUE(s2().panel.Col[0]->isVisible());
    EXPECT_TRUE(s2().panel.Col[1]->isVisible());
    // The centre of Contour's result, shown when Isolate was chosen.
    EXPECT_EQ(s2().panel.Col[0]->BackColor(), colourAt(contour, 100, 87));
    EXPECT_EQ(s2().panel.Col[1]->BackColor(), 0x123456u);
    EXPECT_EQ(fields().Colours,
              (std::array<int32_t, 2>{int32_t(colourAt(contour, 100, 87)), 0x123456}));
    // The pick point is left at the same centre pixel the colour was taken from.
    EXPECT_EQ(state().pick.PickPixelX, 100.0f);
    EXPECT_EQ(state().pick.PickPixelY, 87.0f);
}

// Changing the slider and the option runs one preview each, two in all. Clicking Sketch again must
// then restore the defaults, 255 and unchecked, rather than keep the changed values.
TEST_F(PanelTest, ClickingTheShownFunctionAgainSetsItUpAgain) {
    clickNode(QStringLiteral("Sketch"));
    expectPreviews(2);
    s2().panel.sbFilter[0]->setValue(40);
    s2().panel.chkOption->setValue(1);
    ASSERT_TRUE(previewsDone());
    EXPECT_TRUE(fields().OptionFlag);
    clickNode(QStringLiteral("Sketch"));
    EXPECT_EQ(s2().panel.sbFilter[0]->Value(), 255);
    EXPECT_EQ(s2().panel.chkOption->Value(), 0);
    EXPECT_EQ(fields().Params[0], 255);
    EXPECT_FALSE(fields().OptionFlag);
}

// The special frames read their controls when they are set up, so each frame is changed once and
// then clicked again after other functions, and the parameters must follow the controls.
TEST_F(PanelTest, SpecialFramesTakeTheirParametersFromTheControlsAsTheyStand) {
    SpecialFrames& f = s2().frames;
    clickNode(QStringLiteral("Swap RGB"));
    // The default channel parameters are {2, 1, 0}. The click on `optChannel[1][2]` sets the
    // second one to 2, giving {2, 2, 0}.
    EXPECT_EQ(fields().Params, (std::array<int32_t, 3>{2, 1, 0}));
    expectPreviews(1);
    QTest::mouseClick(f.optChannel[1][2], Qt::LeftButton); // green output from red
    ASSERT_TRUE(previewsDone());
    clickNode(QStringLiteral("Glass"));
    expectPreviews(1);
    QTest::mouseClick(f.oo[3], Qt::LeftButton); // "Squary"
    ASSERT_TRUE(previewsDone());
    clickNode(QStringLiteral("Curtain"));
    expectPreviews(1);
    QTest::mouseClick(f.Curt[3], Qt::LeftButton); // "Whity"
    ASSERT_TRUE(previewsDone());

    clickNode(QStringLiteral("Swap RGB"));
    EXPECT_EQ(fields().Params, (std::array<int32_t, 3>{2, 2, 0}));
    // The preview must equal SwapRGB with those three channels and all six flags false.
    EXPECT_TRUE(state().picture.PreviewBits ==
                state().picture.cFilter.SwapRGB(2, 2, 0, false, false, false, false, false, false));
    clickNode(QStringLiteral("Glass"));
    // Glass with `oo[3]` chosen gives the pattern "squary" and `Params[0]` 0, while Curtain with
    // `Curt[3]` gives the pattern "curtain" and `Params[0]` 3.
    EXPECT_EQ(fields().Pattern, "squary");
    EXPECT_EQ(fields().Params[0], 0);
    clickNode(QStringLiteral("Curtain"));
    EXPECT_EQ(fields().Pattern, "curtain");
    EXPECT_EQ(fields().Params[0], 3);
}

} // namespace
} // namespace tl::test
