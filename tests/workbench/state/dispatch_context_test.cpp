// The two dispatchers' contexts: Flare against the preview box or against the picture.
#include "workbench/state/dispatch_context.h"

#include "tests/workbench/catalogue/recording_engine.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Call;

class DispatchContexts : public ::testing::Test {
protected:
    // Params {50, 250, 10} fill the Flare, Lens and Swap arguments; the pick at 0.5, 0.5 passes
    // through as x and y.
    void SetUp() override {
        // A 1000 x 500 batch picture, picked at the preview box's centre.
        state.picture.PictureWidth = 1000;
        state.picture.PictureHeight = 500;
        state.params.Params = {50, 250, 10};
        state.pick.PickX = state.pick.PickY = 0.5f;
    }
    // Dispatches on a fresh engine and expects exactly one call. If none was made, it returns an
    // empty Call so the comparison fails instead of reading past the end.
    Call recorded(int32_t id, const catalogue::DispatchContext& ctx) {
        test::RecordingEngine engine;
        catalogue::dispatch(engine, id, ctx);
        EXPECT_EQ(engine.calls.size(), 1u);
        return engine.calls.empty() ? Call{} : engine.calls.front();
    }
    WorkbenchState state;
};

TEST_F(DispatchContexts, ThePreviewMeasuresFlareAgainstItsBox) {
    const LiveControls live{.previewBox = {200, 174}, .rotateDegrees = 15};
    const auto ctx = previewContext(state, live);
    // Flare's third argument is 0.25 here but 0.05 for a step, where the 200-wide box and the
    // 1000-wide picture differ. Lens gives 0.05 in both contexts.
    EXPECT_EQ(recorded(36, ctx), (Call{"Light", {0.5f, 0.5f, 0.25f, 250, 10}}));
    EXPECT_EQ(recorded(27, ctx), (Call{"LENS", {0.5f, 0.5f, 0.05f, 250}}));
    // Rotation takes its 15 degrees from the live controls, not from Params.
    EXPECT_EQ(recorded(70, ctx), (Call{"ROTATE", {15, true}}));
}

TEST_F(DispatchContexts, AStepMeasuresFlareAgainstThePicture) {
    // The flags reach SwapRGB as the three inverts followed by the three kills, each in r, g, b
    // order: bInv is the third boolean and rKill the fourth.
    const catalogue::SwapFlags swap{.bInv = true, .rKill = true};
    const auto ctx = stepContext(state.picture, state.params, state.pick, swap);
    EXPECT_EQ(recorded(36, ctx), (Call{"Light", {0.5f, 0.5f, 0.05f, 250, 10}}));
    EXPECT_EQ(recorded(27, ctx), (Call{"LENS", {0.5f, 0.5f, 0.05f, 250}}));
    EXPECT_EQ(recorded(26, ctx),
              (Call{"SwapRGB", {50, 250, 10, false, false, true, true, false, false}}));
}

} // namespace
} // namespace tl
