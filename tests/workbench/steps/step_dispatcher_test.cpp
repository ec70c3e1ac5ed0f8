// The step dispatcher: the conversions a stored step goes through, the same engine calls as the
// preview road through a recording engine (but where the two roads differ on purpose), and
// ApplyFunction on the real engine.
#include "workbench/steps/step_dispatcher.h"

#include "platform/core/gdi_region.h"
#include "platform/core/random.h"
#include "tests/workbench/catalogue/recording_engine.h"
#include "tests/workbench/steps/steps_test_util.h"
#include "tests/workbench/workbench_test_util.h"
#include "workbench/state/sample_picture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace tl {
namespace {

using catalogue::SwapFlags;
using test::Call;
using test::RecordingEngine;

// A stored pick pixel that is no number at all, so it cannot fit any 16-bit value and exercises
// the conversion's fallback.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- the conversions ----

TEST(LoadStep, ParametersAreSixteenBitAndColoursThirtyTwo) {
    // One stored parameter triple and what the fields must hold after LoadStep; colours, option
    // flag and pattern are the same in every case and must arrive unchanged.
    struct Case {
        std::array<int32_t, 3> stored;
        std::array<int32_t, 3> fields; // the fields held {7, 8, 9} before
    };
    // 32767 and -32768 are the ends of the 16-bit range and pass; 32768 and -32769 lie one step
    // outside, so those fields keep 7 and 8, while 5 and -1 fit and replace 9.
    const Case cases[] = {
        {{32767, -32768, 0}, {32767, -32768, 0}},
        {{32768, -32769, 5}, {7, 8, 5}}, // outside 16 bits: the field keeps its value
        {{40000, 2147483647, -1}, {7, 8, -1}},
    };
    for (const Case& c : cases) {
        ParameterFields f;
        f.Params = {7, 8, 9};
        PickFields pick;
        FunctionStep step;
        step.Params = c.stored;
        // Full 32-bit colours: 0x7FFFFFFF and -1 would not survive the 16-bit conversion the
        // parameters get, so they show colours take the wider road.
        step.Colours = {0x7FFFFFFF, -1};
        step.OptionFlag = true;
        step.Pattern = "horizontal";
        // Chain mode and the sample's 200 x 174 size; neither plays a part in the parameter
        // conversion checked here.
        LoadStep(f, pick, step, BatchMode::Off, {200, 174});
        EXPECT_EQ(f.Params, c.fields) << c.stored[0];
        EXPECT_EQ(f.Colours, (std::array<int32_t, 2>{0x7FFFFFFF, -1}));
        EXPECT_TRUE(f.OptionFlag);
        EXPECT_EQ(f.Pattern, "horizontal");
    }
}

// A stored pick point, the mode and scale LoadStep converts it with, and the fractions PickX and
// PickY must hold afterwards.
struct PickCase {
    const char* what;
    BatchMode mode;
    PickScale scale;
    float x, y;         // the stored pick pixels
    float wantX, wantY; // PickX, PickY afterwards (they held -7 before)
};

TEST(LoadStep, PickPointsForTheChainAndTheBatch) {
    const BoxSize box{200, 174};
    // In the chain a pixel is rounded half to even, clamped to 0 .. size - 1 and divided by the
    // size SetPicture took: 250 on a width of 200 becomes 199 / 200, -3 becomes 0, and 99.5 on 174
    // rounds to 100. In a batch it is divided by the box instead, so (100, 87) on the 200 x 174
    // box is (0.5, 0.5) whatever picture is processed, and 300 gives 1.5 unclamped. No 16-bit
    // number becomes 0 in the chain but leaves -7 in a batch; an empty size leaves -7 on both.
    const PickCase cases[] = {
        {"chain: clamped to the sample",
         BatchMode::Off,
         {200, 174},
         250,
         -3,
         float(199.0 / 200.0),
         0.0f},
        {"chain: half to even",
         BatchMode::Off,
         {200, 174},
         98.5f,
         99.5f,
         float(98.0 / 200.0),
         float(100.0 / 174.0)},
        {"chain: no 16-bit number counts as 0",
         BatchMode::Off,
         {200, 174},
         40000,
         kNaN,
         0.0f,
         0.0f},
        {"chain: a picture without width or height", BatchMode::Off, {0, 0}, 5, 5, -7, -7},
        {"chain: the size SetPicture took, not the box",
         BatchMode::Off,
         {1000, 500, box},
         100,
         87,
         float(100.0 / 1000.0),
         float(87.0 / 500.0)},
        {"batch: the box's centre on a large picture",
         BatchMode::On,
         {1, 1, box, {1000, 500}},
         100,
         87,
         0.5f,
         0.5f},
        {"batch: the box's centre on an odd size",
         BatchMode::On,
         {1, 1, box, {173, 7}},
         100,
         87,
         0.5f,
         0.5f},
        {"batch: outside the box, not clamped",
         BatchMode::On,
         {1, 1, box, {640, 480}},
         300,
         -20,
         1.5f,
         float(-20.0 / 174.0)},
        {"batch: half to even",
         BatchMode::On,
         {1, 1, box, {640, 480}},
         98.5f,
         86.5f,
         float(98.0 / 200.0),
         float(86.0 / 174.0)},
        {"batch: no 16-bit number leaves the field",
         BatchMode::On,
         {1, 1, box, {640, 480}},
         -40000,
         std::numeric_limits<float>::infinity(),
         -7,
         -7},
        {"batch: an empty box or picture leaves the field",
         BatchMode::On,
         {1, 1, {0, 0}, {0, 0}},
         10,
         10,
         -7,
         -7},
    };
    for (const PickCase& c : cases) {
        ParameterFields f;
        PickFields pick;
        // No conversion can produce -7, so a case expecting it proves the field was left alone.
        pick.PickX = pick.PickY = -7;
        // The step's pick pixels must not be copied into the panel's own PickPixelX and
        // PickPixelY; 11 and 12 show they stay.
        pick.PickPixelX = 11;
        pick.PickPixelY = 12;
        FunctionStep step;
        step.PickPixelX = c.x;
        step.PickPixelY = c.y;
        LoadStep(f, pick, step, c.mode, c.scale);
        EXPECT_EQ(pick.PickX, c.wantX) << c.what;
        EXPECT_EQ(pick.PickY, c.wantY) << c.what;
        EXPECT_EQ(pick.PickPixelX, 11) << c.what;
        EXPECT_EQ(pick.PickPixelY, 12) << c.what;
    }
}

TEST(SwapFlagsInTheStep, EncodedInColourZeroAndOnlyForSwapRgb) {
    ParameterFields f;
    f.Colours = {0x00FFEEDD, 0x0000C0};
    PickFields pick;
    // rInv, bInv and gKill set, so the encoded value carries bits 0, 2 and 4 under the 0x53 marker
    // in the top byte.
    const SwapFlags boxes{.rInv = true, .bInv = true, .gKill = true};
    // Id 26 is Swap RGB: RecordStep puts the encoded boxes into Colours[0] and leaves Colours[1]
    // as the panel had it.
    f.CurrentFunctionId = 26;
    const FunctionStep swap = RecordStep("Swap RGB", f, pick, boxes);
    EXPECT_EQ(swap.Colours[0], 0x53000000 | 1 | 4 | 16);
    EXPECT_EQ(swap.Colours[1], 0x0000C0);
    // Any other id, here 25, stores the panel's colour in Colours[0] and ignores the boxes.
    f.CurrentFunctionId = 25;
    EXPECT_EQ(RecordStep("Tweak RGB", f, pick, boxes).Colours[0], 0x00FFEEDD);

    // A round trip: the decoded flags encode back to the same value, and all six flags set give
    // the marker with the low six bits, 0x3F.
    const auto back = decodeSwapFlags(swap.Colours[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(encodeSwapFlags(*back), swap.Colours[0]);
    EXPECT_EQ(encodeSwapFlags(SwapFlags{true, true, true, true, true, true}), 0x5300003F);
    // No colour from the boxes carries the marker; nor do bits beyond the six flags.
    for (int32_t c : {0, 0x00FFFFFF, 0x53, 0x52000000, 0x53000040, -1})
        EXPECT_FALSE(decodeSwapFlags(c)) << std::hex << c;
}

// ---- the preview road and the step road through one table ----

// The picture and pick point of the panel when the step was added: picked with the mouse at
// (50, 87) on a 100 x 300 picture, so PickX = 0.5 and PickY = 87 / 300 on both roads.
class TwoRoads : public ::testing::Test {
protected:
    // Both states share the 100 x 300 picture, so the step road divides the stored pick pixels by
    // the same size the panel's fractions came from.
    void SetUp() override {
        panel.picture.PictureWidth = step.picture.PictureWidth = 100;
        panel.picture.PictureHeight = step.picture.PictureHeight = 300;
        panel.params.Params = {11, -22, 33};
        panel.params.Colours = {0x123456, 0x654321};
        panel.params.OptionFlag = true;
        panel.params.Pattern = "squary";
        panel.pick.PickPixelX = 50;
        panel.pick.PickPixelY = 87;
        panel.pick.PickX = 0.5f;
        panel.pick.PickY = float(87.0 / 300.0);
        // The step road starts from other values everywhere.
        step.params.Params = {1, 2, 3};
        step.params.Colours = {4, 5};
        step.params.Pattern = "slanting";
    }
    // The preview road: the panel's fields and the live controls go straight to dispatch; only the
    // first engine call recorded is compared.
    std::optional<Call> preview(int32_t id) {
        panel.params.CurrentFunctionId = id;
        RecordingEngine e;
        catalogue::dispatch(e, id, previewContext(panel, live));
        return first(e);
    }
    // The step road: the panel is recorded into a FunctionStep with the live swap boxes, loaded
    // into the other state in chain mode against its 100 x 300 picture, and dispatched with the
    // swap flags stepSwapFlags picks; boxesNow plays the boxes at apply time.
    std::optional<Call> applied(int32_t id, const SwapFlags& boxesNow) {
        panel.params.CurrentFunctionId = id;
        const FunctionStep stored = RecordStep("node", panel.params, panel.pick, live.swap);
        LoadStep(step.params, step.pick, stored, BatchMode::Off,
                 {step.picture.PictureWidth, step.picture.PictureHeight});
        StepHooks hooks;
        hooks.swapBoxes = [&] { return boxesNow; };
        RecordingEngine e;
        catalogue::dispatch(
            e, id, stepContext(step.picture, step.params, step.pick, stepSwapFlags(stored, hooks)));
        return first(e);
    }
    // Gives nullopt when dispatch made no engine call, so ids without a call compare equal on both
    // roads.
    static std::optional<Call> first(const RecordingEngine& e) {
        if (e.calls.empty()) return std::nullopt;
        return e.calls.front();
    }

    WorkbenchState panel, step;
    // The swap boxes at recording time, and the 200 x 174 live preview box the preview road
    // measures Flare with.
    LiveControls live{.swap = {true, false, true, false, true, false},
                      .previewBox = {200, 174},
                      .rotateDegrees = 30};
};

TEST_F(TwoRoads, EveryTableRowButFlareMakesTheSameCall) {
    // All flags off, unlike the boxes at recording, so a step that read the boxes instead of its
    // own flags would fail in the Swap RGB row.
    const SwapFlags boxesChangedSince{};
    for (int32_t id = 0; id < catalogue::kFunctionIdCount; ++id) {
        // Ids 36, 59 and 70 make different calls on the two roads; the Flare test below and the
        // Apply tests cover them.
        if (id == 36 || id == 59 || id == 70) continue;
        EXPECT_EQ(preview(id), applied(id, boxesChangedSince)) << "id " << id;
    }
}

TEST_F(TwoRoads, FlareMeasuresTheWorkingPictureInsteadOfTheBox) {
    // Both roads give the same pick point; only the third argument differs: 11 over the box's 200
    // on the preview, 11 over the picture's 300 when applied.
    const float x = 0.5f, y = float(87.0 / 300.0);
    EXPECT_EQ(preview(36), (Call{"Light", {x, y, float(11.0 / 200.0), -22, 33}}));
    EXPECT_EQ(applied(36, {}), (Call{"Light", {x, y, float(11.0 / 300.0), -22, 33}}));
    // Lens measures the picture on both roads.
    EXPECT_EQ(applied(27, {}), (Call{"LENS", {x, y, float(11.0 / 300.0), -22}}));
}

TEST_F(TwoRoads, SwapRgbReplaysItsOwnFlagsAndAnOldStepReadsTheBoxes) {
    // Boxes at apply time that differ from the recorded ones: the call must still carry the
    // recorded flags, read from the stored step.
    const SwapFlags now{.gInv = true, .rKill = true};
    EXPECT_EQ(applied(26, now),
              (Call{"SwapRGB", {11, -22, 33, true, false, true, false, true, false}}));
    // A step stored without the flags (an older list file): the boxes when it is applied.
    FunctionStep old;
    old.FunctionId = 26;
    // 0x00FFFFFF has no marker byte, so stepSwapFlags falls back to the swapBoxes hook.
    old.Colours[0] = 0x00FFFFFF;
    StepHooks hooks;
    hooks.swapBoxes = [&] { return now; };
    const SwapFlags used = stepSwapFlags(old, hooks);
    EXPECT_EQ(encodeSwapFlags(used), encodeSwapFlags(now));
    // A default StepHooks gives all flags off for such a step.
    EXPECT_EQ(encodeSwapFlags(stepSwapFlags(old, StepHooks{})), encodeSwapFlags(SwapFlags{}));
}

// ---- ApplyFunction on the real engine ----

class Apply : public ::testing::Test {
protected:
    // Every test starts from the sample picture, 200 x 174, held by the engine.
    void SetUp() override { take(SamplePicture()); }
    // SetPicture then handToEngine give the engine the picture; input keeps the engine's bits so
    // each expected result starts from exactly what a step receives.
    void take(const Bitmap32& bmp) {
        ASSERT_TRUE(state.picture.SetPicture(bmp));
        state.picture.handToEngine();
        input = state.picture.cFilter.Bits();
    }
    // Only id, parameters and option are set; pick pixels, colours and pattern keep FunctionStep's
    // defaults.
    static FunctionStep stepOf(int32_t id, std::array<int32_t, 3> params, bool option = false) {
        FunctionStep s;
        s.FunctionId = id;
        s.Params = params;
        s.OptionFlag = option;
        return s;
    }
    // After each step the engine must hold the result as its bits, so the next step starts from
    // it.
    void expectHandedOn() {
        EXPECT_TRUE(state.picture.cFilter.bitsRef() == state.picture.PreviewBits);
    }
    WorkbenchState state;
    StepHooks hooks;
    PixelArray input;
};

TEST_F(Apply, StepsChainAndFieldsHoldTheLastStep) {
    // Id 1 with 50 must equal BRIGHTNESS(50) on the input; id 51 then runs Invert on that result,
    // not on the input, so the steps chain.
    ApplyFunction(state, stepOf(1, {50, 0, 0}), BatchMode::Off, hooks);
    const PixelArray once = test::directCall(input, [](cBitFilter& e) { return e.BRIGHTNESS(50); });
    EXPECT_TRUE(state.picture.PreviewBits == once);
    expectHandedOn();
    ApplyFunction(state, stepOf(51, {9, 8, 7}), BatchMode::Off, hooks);
    EXPECT_TRUE(state.picture.PreviewBits ==
                test::directCall(once, [](cBitFilter& e) { return e.Invert(); }));
    expectHandedOn();
    // The fields end with the last step's parameters, 9, 8, 7, though Invert takes none.
    EXPECT_EQ(state.params.Params, (std::array<int32_t, 3>{9, 8, 7}));
}

TEST_F(Apply, StepsWithoutAnEngineCallHandTheirInputOn) {
    // None of these ids makes an engine call, -1 among them; each must leave PreviewBits as the
    // input and still hand it on.
    for (int32_t id : {63, -1, 71}) {
        ApplyFunction(state, stepOf(id, {1, 2, 3}), BatchMode::Off, hooks);
        EXPECT_TRUE(state.picture.PreviewBits == input) << id;
        expectHandedOn();
    }
    // Glass with a variant beyond 16 bits: the conversion keeps the field (0), so variant 0.
    state.params.Params = {0, 0, 0};
    // The pattern string reaches GLASS as stored.
    FunctionStep glass = stepOf(39, {70000, 0, 0});
    glass.Pattern = "vertical";
    ApplyFunction(state, glass, BatchMode::Off, hooks);
    EXPECT_TRUE(state.picture.PreviewBits ==
                test::directCall(input, [](cBitFilter& e) { return e.GLASS("vertical", 0); }));
}

TEST_F(Apply, TheStepsOwnValuesWhateverRunsInTheEvents) {
    // A preview during the events reads the panel into the fields and replaces PreviewBits.
    hooks.pendingEvents = [&] {
        // Values no step here asks for: a result built from any of them would differ from the
        // expected one.
        state.params.Params = {200, 0, 0};
        state.params.OptionFlag = false;
        state.pick.PickX = state.pick.PickY = 0.0f;
        state.picture.PreviewBits = PixelArray(3, 3);
    };
    // Lens on the 200 x 174 sample: pick (150, 87) gives (0.75, 0.5), the first parameter 50 over
    // 200 gives 0.25, and the second, 40, passes as it is.
    FunctionStep lens = stepOf(27, {50, 40, 0});
    lens.PickPixelX = 150;
    lens.PickPixelY = 87;
    ApplyFunction(state, lens, BatchMode::Off, hooks);
    EXPECT_TRUE(state.picture.PreviewBits == test::directCall(input, [](cBitFilter& e) {
                    return e.LENS(0.75f, 0.5f, 0.25f, 40);
                }));

    // A fresh picture, since the events replaced PreviewBits with 3 x 3; resize 59 with 100 and
    // the option set keeps the 200 : 174 ratio, so 100 x 87 and not the 200 the events wrote.
    take(SamplePicture());
    ApplyFunction(state, stepOf(59, {100, 0, 0}, true), BatchMode::Off, hooks);
    EXPECT_EQ(state.picture.PreviewBits.width(), 100);
    EXPECT_EQ(state.picture.PreviewBits.height(), 87);
    expectHandedOn();
}

TEST_F(Apply, SwapRgbReadsTheBoxesAfterTheEvents) {
    // The step has default colours, so no flags of its own and the boxes are read, after the
    // events: bKill, set only inside them, reaches the call as its last argument.
    SwapFlags boxes{};
    hooks.pendingEvents = [&] { boxes.bKill = true; };
    hooks.swapBoxes = [&] { return boxes; };
    ApplyFunction(state, stepOf(26, {0, 1, 2}), BatchMode::Off, hooks);
    EXPECT_TRUE(state.picture.PreviewBits == test::directCall(input, [](cBitFilter& e) {
                    return e.SwapRGB(0, 1, 2, false, false, false, false, false, true);
                }));
}

TEST_F(Apply, FlareInABatchMeasuresThePictureBeingProcessed) {
    // A 300 x 100 picture: the batch divides the pick (100, 87) by the 200 x 174 box, giving (0.5,
    // 0.5), while the first parameter 50 is divided by 300 from the picture processed.
    take(test::coordinateBitmap(300, 100));
    FunctionStep flare = stepOf(36, {50, 250, 10});
    flare.PickPixelX = 100; // the live preview box's centre
    flare.PickPixelY = 87;
    ApplyFunction(state, flare, BatchMode::On, hooks);
    EXPECT_TRUE(state.picture.PreviewBits == test::directCall(input, [](cBitFilter& e) {
                    return e.Light(0.5f, 0.5f, float(50.0 / 300.0), 250, 10);
                }));
    // The field holds the batch conversion, 100 / 200.
    EXPECT_EQ(state.pick.PickX, 0.5f);
}

TEST_F(Apply, ResizeAndRotationChangeTheSizeButNotPictureWidthAndHeight) {
    // Resize to 150 with the option set: the height follows the 200 : 174 ratio, 130.5, and comes
    // out as 130.
    ApplyFunction(state, stepOf(59, {150, 0, 1}, true), BatchMode::Off, hooks);
    EXPECT_EQ(state.picture.WorkingBoxSize(), (BoxSize{150, 130}));
    expectHandedOn();
    // Rotating by 90 swaps the sides to 130 x 150, and the region handed on covers the same
    // rectangle.
    ApplyFunction(state, stepOf(70, {90, 0, 0}), BatchMode::Off, hooks);
    EXPECT_EQ(state.picture.PreviewBits.width(), 130);
    EXPECT_EQ(state.picture.PreviewBits.height(), 150);
    EXPECT_EQ(state.picture.WorkingBoxSize(), (BoxSize{130, 150}));
    expectHandedOn();
    Rect box{};
    GetRgnBox(state.picture.PreviewRegion->RegionMain(), box);
    EXPECT_EQ(box, (Rect{0, 0, 130, 150}));
    // PictureWidth and PictureHeight keep what SetPicture took, whatever size the steps produce.
    EXPECT_EQ(state.picture.PictureWidth, 200);
    EXPECT_EQ(state.picture.PictureHeight, 174);

    // The rotation step grows the canvas where the preview keeps it.
    take(SamplePicture());
    // 45 degrees on 200 x 174 needs (200 + 174) x cos 45, about 264.5, on each side, so the canvas
    // becomes 264 x 264.
    ApplyFunction(state, stepOf(70, {45, 0, 0}), BatchMode::Off, hooks);
    EXPECT_EQ(state.picture.PreviewBits.width(), 264);
    EXPECT_EQ(state.picture.PreviewBits.height(), 264);
}

// A batch worker runs no events, so its steps give the engine the picture itself and take it
// back: the same pictures as the window's road step by step (a resize, a convolution, a step
// that is not applied, a tone step, a rotation), and the engine holds nothing between steps.
TEST_F(Apply, ABatchWorkersStepsHandThePictureOverAndGiveTheWindowsPictures) {
    const std::vector<FunctionStep> steps = {
        stepOf(59, {120, 100, 1}), stepOf(19, {50, 0, 0}), stepOf(63, {1, 2, 3}),
        stepOf(51, {0, 0, 0}), stepOf(70, {30, 0, 0}), stepOf(59, {90, 80, 0})};
    // The worker's engine gets only the region, not the picture: each batch step hands the picture
    // over and takes it back.
    WorkbenchState batch;
    ASSERT_TRUE(batch.picture.SetPicture(SamplePicture()));
    batch.picture.handRegionToEngine();
    for (const FunctionStep& step : steps) {
        SCOPED_TRACE(step.FunctionId);
        // The same step on the window's state in chain mode and on the worker's in batch mode,
        // from pictures equal so far.
        const StepResult window = ApplyFunction(state, step, BatchMode::Off, hooks);
        const StepResult worker = ApplyFunction(batch, step, BatchMode::On, hooks);
        EXPECT_EQ(worker.applied, window.applied);
        EXPECT_TRUE(batch.picture.PreviewBits == state.picture.PreviewBits);
        EXPECT_EQ(batch.picture.WorkingBoxSize(), state.picture.WorkingBoxSize());
        // A null engine bitmap after each batch step: nothing of the picture stays in the engine,
        // while the window's engine holds the result.
        EXPECT_TRUE(batch.picture.cFilter.bitsRef().isNull());
        expectHandedOn();
    }
}

// A batch runs the steps of the functions that draw from the shared random sequence picture
// after picture in basket order, and every other step side by side: no other function may draw.
TEST_F(Apply, OnlyTheFunctionsNamedSoDrawFromTheSharedRandomSequence) {
    constexpr size_t kScripted = 4096; // more than a 12 x 9 picture takes
    for (int32_t id = 0; id < catalogue::kFunctionIdCount; ++id) {
        bool drew = false;
        // Three parameter sets and both option values per id, so a function that draws only for
        // some values is still caught.
        for (const auto params : {std::array<int32_t, 3>{10, 10, 10}, {60, 40, 30}, {1, 1, 1}})
            for (const bool option : {false, true}) {
                take(Bitmap32(12, 9));
                // Each run gets a fresh script of 4096 values; fewer left afterwards means the
                // step drew.
                scriptSharedRandom(std::vector<float>(kScripted, 0.5f));
                ApplyFunction(state, stepOf(id, params, option), BatchMode::On, hooks);
                drew |= scriptedRandomLeft() < kScripted;
            }
        EXPECT_EQ(drew, catalogue::drawsSharedRandom(id)) << id;
    }
    // Clears the script once every id has run.
    scriptSharedRandom({});
}

} // namespace
} // namespace tl
