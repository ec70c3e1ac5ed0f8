// The live preview without its window: guards, prologue choice, pending events, the result
// moved into PreviewBits, and an engine input that no preview changes.
#include "workbench/state/live_preview.h"

#include "workbench/state/sample_picture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tl {
namespace {

class LivePreview : public ::testing::Test {
protected:
    // The engine's bits are kept in input so later tests can check that no preview altered them.
    // Each hook appends to log, so the order of read, events and controls can be checked.
    void SetUp() override {
        ASSERT_TRUE(state.picture.SetPicture(SamplePicture()));
        state.picture.handToEngine();
        state.params.PanelReady = true;
        input = state.picture.cFilter.Bits();
        // The Prologue is logged as a number: "read 1" is Sliders, as the prologue test maps -1 to
        // Sliders.
        hooks.readPanel = [this](Prologue p) { log.push_back("read " + std::to_string(int(p))); };
        hooks.pendingEvents = [this] { log.push_back("events"); };
        hooks.liveControls = [this] {
            log.push_back("controls");
            return live;
        };
    }
    // Marks PreviewBits so an untouched array can be told from a new result.
    void markPreview() {
        // A 3 x 3 array with one pixel set to 42 cannot be mistaken for an engine result.
        state.picture.PreviewBits = PixelArray(3, 3);
        state.picture.PreviewBits.at(0, 1, 1) = 42;
        marked = state.picture.PreviewBits;
    }

    WorkbenchState state;
    PreviewHooks hooks;
    LiveControls live;
    std::vector<std::string> log;
    PixelArray input, marked;
};

TEST(PreviewPrologue, SlidersBelowFortyOneButTheFramesThenResizeAndRotation) {
    for (int32_t n = -5; n <= 75; ++n) {
        // Negative numbers fall under n < 41, so they get Sliders as well. Ids 26, 39 and 40 are
        // the special frames and get None.
        Prologue want = Prologue::None;
        if (n == 59)
            want = Prologue::Resize;
        else if (n == 70)
            want = Prologue::Rotation;
        else if (n < 41 && n != 26 && n != 39 && n != 40)
            want = Prologue::Sliders;
        EXPECT_EQ(previewPrologue(n), want) << n;
    }
}

TEST_F(LivePreview, DoesNothingBeforeThePanelIsReadyOrWhileABatchRuns) {
    markPreview();
    state.params.PanelReady = false;
    // Either guard returns false before any hook runs and leaves PreviewBits as marked.
    EXPECT_FALSE(PreviewFunction(state, 1, hooks));
    state.params.PanelReady = true;
    state.BatchRunning = true;
    EXPECT_FALSE(PreviewFunction(state, 1, hooks));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(state.picture.PreviewBits == marked);
}

TEST_F(LivePreview, NumbersWithoutAnEngineCallOnlyReadAndRepaint) {
    markPreview();
    // -1 reads the sliders and runs events and controls, but has no engine call, so PreviewBits
    // stays marked.
    EXPECT_TRUE(PreviewFunction(state, -1, hooks));
    EXPECT_EQ(log, (std::vector<std::string>{"read 1", "events", "controls"}));
    log.clear();
    // 63 and 75 get the None prologue, so readPanel is skipped and only events and controls run.
    EXPECT_TRUE(PreviewFunction(state, 63, hooks));
    EXPECT_TRUE(PreviewFunction(state, 75, hooks));
    EXPECT_EQ(log, (std::vector<std::string>{"events", "controls", "events", "controls"}));
    EXPECT_TRUE(state.picture.PreviewBits == marked);
}

TEST_F(LivePreview, ResizeShowsTheEnginePictureWhateverTheBoxesHold) {
    markPreview();
    hooks.readPanel = [this](Prologue p) {
        EXPECT_EQ(p, Prologue::Resize);
        state.params.Params = {30, 40, 1};
    };
    // Resize previews the engine's input unchanged, even though readPanel wrote 30, 40, 1 into
    // Params.
    EXPECT_TRUE(PreviewFunction(state, 59, hooks));
    EXPECT_TRUE(state.picture.PreviewBits == input);
}

TEST_F(LivePreview, TheResultOfTheFieldsAsTheyStandAfterTheEventsBecomesPreviewBits) {
    // The outer read sets 40. During its events a nested preview runs at 80, and the outer result
    // must also be BRIGHTNESS(80), showing that Params are taken after the events rather than at
    // the read.
    hooks.readPanel = [this](Prologue) { state.params.Params[0] = 40; };
    // A slider drag goes on during the events: a nested preview with a newer value.
    hooks.pendingEvents = [this] {
        // Acts only while the value is still the outer read's 40, so any later run of this hook
        // changes nothing.
        if (state.params.Params[0] != 40) return;
        state.params.Params[0] = 80;
        PreviewHooks inner;
        ASSERT_TRUE(PreviewFunction(state, 1, inner));
    };
    ASSERT_TRUE(PreviewFunction(state, 1, hooks));
    EXPECT_TRUE(state.picture.PreviewBits == state.picture.cFilter.BRIGHTNESS(80));
    EXPECT_TRUE(state.picture.cFilter.bitsRef() == input);
}

TEST_F(LivePreview, SwapFlagsAreReadAtTheCall) {
    state.params.Params = {2, 1, 0};
    // gKill is set during the events, after the panel read. The live controls are fetched
    // afterwards, so the SwapRGB call carries it.
    hooks.pendingEvents = [this] { live.swap.gKill = true; };
    ASSERT_TRUE(PreviewFunction(state, 26, hooks));
    cBitFilter& e = state.picture.cFilter;
    EXPECT_TRUE(state.picture.PreviewBits ==
                e.SwapRGB(2, 1, 0, false, false, false, false, true, false));
}

TEST_F(LivePreview, RotationPreviewKeepsTheCanvas) {
    live.rotateDegrees = 45;
    // With the true flag the rotated preview keeps its 200 x 174 size.
    ASSERT_TRUE(PreviewFunction(state, 70, hooks));
    EXPECT_EQ(state.picture.PreviewBits.width(), 200);
    EXPECT_EQ(state.picture.PreviewBits.height(), 174);
    EXPECT_TRUE(state.picture.PreviewBits == state.picture.cFilter.ROTATE(45, true));
}

TEST_F(LivePreview, NoPreviewChangesTheEngineInput) {
    state.params.Params = {3, 2, 1};
    state.params.Pattern = "slanting";
    state.pick.PickX = state.pick.PickY = 0.5f;
    // Every number from -1 to 71 is run, including the frames, Resize and Rotation, with a pattern
    // and a pick set; the engine's input must still equal what SetUp saved.
    for (int32_t n = -1; n <= 71; ++n) PreviewFunction(state, n, hooks);
    EXPECT_TRUE(state.picture.cFilter.bitsRef() == input);
}

} // namespace
} // namespace tl
