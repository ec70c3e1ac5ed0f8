// The dispatch table: every id's member and arguments through a recording engine, the
// conversions on their worked values, and a sample of rows on the real engine.
#include "workbench/catalogue/dispatch_table.h"

#include "engine/bit_filter.h"
#include "tests/workbench/catalogue/recording_engine.h"
#include "workbench/state/sample_picture.h"
#include "workbench/state/working_picture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace tl::catalogue {
namespace {

using test::Arg;
using test::Call;
using test::RecordingEngine;

// Two distinct colours, so each expected call shows which colour an id passes and in what order:
// ISOLATE and REPLACE take c0 then c1, while CONTOUR and SKETCH take only c1.
constexpr int32_t c0 = 0x123456, c1 = 0x654321;

// Distinct values everywhere, so a swapped or missing argument shows.
ParameterFields distinctFields() {
    // Every parameter gets a value of its own, with a negative second one, so a dropped, swapped
    // or sign-lost argument changes the recorded call.
    ParameterFields f;
    f.Params = {11, -22, 33};
    f.Colours = {c0, c1};
    f.OptionFlag = true;
    f.Pattern = "squary";
    return f;
}

// The picture is 200 x 174 and the flare box 160 x 240, so the tests can tell which sizes an id
// divides by. The six swap flags alternate, so SwapRGB's nine arguments show any reordering.
DispatchContext distinctContext(const ParameterFields& f) {
    return DispatchContext{.fields = f,
                           .PickX = 0.25f,
                           .PickY = 0.75f,
                           .PictureWidth = 200,
                           .PictureHeight = 174,
                           .FlareWidth = 160,
                           .FlareHeight = 240,
                           .swap = {true, false, true, false, true, false},
                           .RotateDegrees = 30,
                           .RotateAntialias = true};
}

// Runs one id on a fresh recording engine. It allows at most one engine call and requires a result
// exactly when a call was made, then returns that call, or nullopt when no call was made.
std::optional<Call> recordedCall(int32_t id, const DispatchContext& ctx) {
    RecordingEngine engine;
    const DispatchResult result = dispatch(engine, id, ctx);
    EXPECT_LE(engine.calls.size(), 1u) << "id " << id;
    EXPECT_EQ(result.has_value(), !engine.calls.empty()) << "id " << id;
    if (engine.calls.empty()) return std::nullopt;
    return engine.calls.front();
}

// Builds an expected call from a member name and its arguments. An empty argument list stands for
// members that take none, such as ERODE.
Call call(std::string member, std::vector<Arg> args = {}) {
    return Call{std::move(member), std::move(args)};
}

// Walks every id from 0 to kFunctionIdCount - 1. Ids missing from the map, such as 59 and 63, must
// make no engine call at all.
TEST(DispatchTable, EveryIdCallsItsMemberWithExactlyTheTableArguments) {
    // Id 42 is expected to pass kernel 6's values and divisor, so they are read from the same
    // table the dispatch uses.
    const KernelDef k6 = *GetKernel(6);
    // Typed int16_t, so the expected GLASS argument matches a recorded 16-bit value rather than an
    // int32_t one.
    const int16_t i11 = 11;
    // p0 11, p1 -22, p2 33; Lens divides by the picture's 200, Flare by the box's 240.
    const std::map<int32_t, Call> expected = {
        {0, call("COLORIZE", {0.65f, -0.22f, 0.33f})}, // 11 x 2.4 = 26.4 -> 26, / 40
        {1, call("BRIGHTNESS", {11})},
        {2, call("Contrast", {11})},
        {3, call("SATURATION", {11})},
        {4, call("GammaCorrection", {11})},
        {5, call("DIFFUSE", {11, -22})},
        {6, call("Blurs", {11})},
        {7, call("HALFTONE", {11, -22, 33})},
        {8, call("PIXELIZE", {11})},
        {9, call("EMBOSS", {11})},
        {10, call("Engrave", {11})},
        {11, call("CONTOUR", {11, c1})},
        {12, call("SKETCH", {11, true, c1})},
        {13, call("Threshold", {11})},
        {14, call("ISOLATE", {c0, c1, 11})},
        {15, call("Reduction", {11})},
        {16, call("REPLACE", {c0, c1, 11})},
        {17, call("ReplaceHS", {c0, c1, 11, -22, 33})},
        {18, call("ReplaceL", {c0, c1, 11, -22})},
        {19, call("SHARPEN", {11})},
        {20, call("SOFTEN", {11})},
        {21, call("Shift", {c0, 11, -22})},
        {22, call("RotateH", {11, -22})},
        {23, call("RotateL", {11, -22})},
        {24, call("StretchH", {11, -22, 33})},
        {25, call("ShiftRGB", {11, -22, 33})},
        {26, call("SwapRGB", {11, -22, 33, true, false, true, false, true, false})},
        {27, call("LENS", {0.25f, 0.75f, 0.055f, -22})},
        {28, call("WAVES", {11, -22, 33})},
        {29, call("BEND", {11, true})},
        {30, call("FOLD", {11, -22, true})},
        {31, call("ROTATE", {11, true})},
        {32, call("STRETCH", {11, -22, true})},
        {33, call("TILE", {11})},
        {34, call("TWIRL", {11, -22, true})},
        {35, call("Grid", {11, -22, true, c1, 33})},
        {36, call("Light", {0.25f, 0.75f, float(11.0 / 240.0), -22, 33})},
        {37, call("NOISE", {11, true})},
        {38, call("Scanlines", {11})},
        {39, call("GLASS", {std::string("squary"), i11})},
        {40, call("GLASS", {std::string("squary"), i11})},
        {41, call("ClassyColors", {int16_t(0)})},
        {42, call("MaskFilter", {k6.Kernel.values, double(k6.Divisor), 0, 0, 0, true})},
        {43, call("SpecialColors", {false, true, true})},
        {44, call("DILATE")},
        {45, call("EDGEENHANCE", {10})},
        {46, call("Equalize")},
        {47, call("ERODE")},
        {48, call("ClassyColors", {int16_t(1)})},
        {49, call("GreyScale")},
        {50, call("SpecialColors", {true, false, true})},
        {51, call("Invert")},
        {52, call("OLDPHOTO")},
        {53, call("ClassyColors", {int16_t(10)})},
        {54, call("PAINTING")},
        {55, call("PHOTOCOP")},
        {56, call("ClassyColors", {int16_t(2)})},
        {57, call("ClassyColors", {int16_t(3)})},
        {58, call("RELIEF")},
        {60, call("ClassyColors", {int16_t(7)})},
        {61, call("COLORIZE", {0.5f, 0.25f, 1.0f})},
        {62, call("ClassyColors", {int16_t(6)})},
        {64, call("THERMIQUE")},
        {65, call("ClassyColors", {int16_t(11)})},
        {66, call("XBLACK")},
        {67, call("ClassyColors", {int16_t(8)})},
        {68, call("Flip", {true, false})},
        {69, call("Flip", {false, true})},
        {70, call("RotateSmooth", {30})}, // the rotation panel's angle, antialiased
    };
    const ParameterFields f = distinctFields();
    const DispatchContext ctx = distinctContext(f);
    for (int32_t id = 0; id < kFunctionIdCount; ++id) {
        const auto got = recordedCall(id, ctx);
        const auto want = expected.find(id);
        if (want == expected.end()) {
            // The streamed message is built only when the expectation fails, that is when got
            // holds a call, so dereferencing it there is defined.
            EXPECT_FALSE(got) << "id " << id << " must make no engine call, made " << *got;
        } else {
            ASSERT_TRUE(got) << "id " << id << " made no call";
            EXPECT_EQ(*got, want->second) << "id " << id;
        }
    }
}

// Changes only the sizes, the option flag and antialiasing. Every id here must then follow the
// context rather than fixed values.
TEST(DispatchTable, OptionRadiiAndRotationFollowTheContext) {
    ParameterFields f = distinctFields();
    f.Params = {50, 7, 3};
    f.OptionFlag = false;
    DispatchContext ctx = distinctContext(f);
    ctx.PictureWidth = 100; // taller than wide: Lens divides by the height
    ctx.PictureHeight = 300;
    ctx.FlareWidth = 200; // the 200 x 174 preview box, whatever the picture
    ctx.FlareHeight = 174;
    ctx.RotateAntialias = false;
    // 50 / 300 rather than 50 / 100: with the picture taller than wide, the larger side is the
    // divisor.
    EXPECT_EQ(*recordedCall(27, ctx), call("LENS", {0.25f, 0.75f, float(50.0 / 300.0), 7}));
    // 50 / 200 = 0.25, taken from the 200-wide box rather than its 174-high side.
    EXPECT_EQ(*recordedCall(36, ctx), call("Light", {0.25f, 0.75f, 0.25f, 7, 3}));
    EXPECT_EQ(*recordedCall(12, ctx), call("SKETCH", {50, false, c1}));
    EXPECT_EQ(*recordedCall(37, ctx), call("NOISE", {50, false}));
    EXPECT_EQ(*recordedCall(31, ctx), call("ROTATE", {50, false}));
    // Without antialiasing the preview rotation asks for black outside the picture.
    EXPECT_EQ(*recordedCall(70, ctx), call("ROTATE", {30, true}));
}

// Each case lets exactly one conversion fail, and expects no engine call and no result instead of
// a clamped or wrapped value.
TEST(DispatchTable, ArgumentsThatDoNotConvertMakeNoCall) {
    ParameterFields f = distinctFields();
    DispatchContext ctx = distinctContext(f);
    f.Params[0] = 40000; // no 16-bit glass variant
    EXPECT_FALSE(recordedCall(39, ctx));
    EXPECT_FALSE(recordedCall(40, ctx));
    f.Params[0] = 1'000'000'000; // p0 x 2.4 passes 32 bits
    EXPECT_FALSE(recordedCall(0, ctx));
    f.Params[0] = 50;
    // With a zero picture size Lens has nothing to divide by.
    ctx.PictureWidth = ctx.PictureHeight = 0;
    EXPECT_FALSE(recordedCall(27, ctx));
    // Light takes its divisor from the flare box, so that box is zeroed separately.
    ctx.FlareWidth = ctx.FlareHeight = 0;
    EXPECT_FALSE(recordedCall(36, ctx));
    // Negative ids, ids past the table, and the two gaps at 59 and 63 all yield nothing.
    for (int32_t id : {-5, -1, 59, 63, 71, 75}) EXPECT_FALSE(recordedCall(id, ctx)) << id;
}

// These worked values show the hue running up to 4.975 at 83, turning negative at 84, and coming
// back to 0 at 100, the same as at 0.
TEST(DispatchTable, ColorizeHueFromTheSliderOnItsWorkedValues) {
    const std::pair<int32_t, float> cases[] = {
        {0, 0.0f}, {50, 3.0f}, {83, 4.975f}, {84, -0.95f}, {100, 0.0f}};
    // Compared with exact float equality, so the conversion must produce these precise values.
    for (const auto& [slider, hue] : cases) EXPECT_EQ(colorizeHue(slider), hue) << slider;
    EXPECT_EQ(hundredths(50), 0.5f);
    // 200 and 174: the larger side, 200, is the divisor, giving 50 / 200 = 0.25.
    EXPECT_EQ(radiusFraction(50, 200, 174), 0.25f);
    EXPECT_EQ(radiusFraction(50, 174, 174), float(50.0 / 174.0)); // equal sides: the height
}

// The real engine through the table against the same member called directly.
class DispatchOnEngine : public ::testing::Test {
protected:
    // Loads the sample picture, hands it to the engine and keeps a copy of the engine's bits. Each
    // case then compares against that copy.
    void SetUp() override {
        ASSERT_TRUE(picture.SetPicture(SamplePicture()));
        picture.handToEngine();
        before = picture.cFilter.Bits();
    }
    WorkingPicture picture;
    PixelArray before;
};

TEST_F(DispatchOnEngine, SampleRowsGiveTheDirectCallsResultAndLeaveTheInput) {
    cBitFilter& e = picture.cFilter;
    struct Case {
        int32_t id;
        std::array<int32_t, 3> params;
        std::function<PixelArray()> direct;
    };
    const std::vector<Case> cases = {
        {0, {50, 60, 80}, [&] { return e.COLORIZE(3.0f, 0.6f, 0.8f); }},
        {4, {-40, 0, 0}, [&] { return e.GammaCorrection(-40); }},
        {12, {128, 0, 0}, [&] { return e.SKETCH(128, true, c1); }},
        {17, {30, 40, 120}, [&] { return e.ReplaceHS(c0, c1, 30, 40, 120); }},
        {26, {0, 2, 1}, [&] { return e.SwapRGB(0, 2, 1, true, false, false, false, false, true); }},
        {27, {50, 40, 0}, [&] { return e.LENS(0.3f, 0.6f, 0.25f, 40); }},
        {36, {50, 250, 20}, [&] { return e.Light(0.3f, 0.6f, 0.25f, 250, 20); }},
        {39, {1, 0, 0}, [&] { return e.GLASS("vertical", 1); }},
        {42,
         {0, 0, 0},
         [&] {
             const KernelDef k = *GetKernel(6);
             return e.MaskFilter(k.Kernel, k.Divisor, 0, 0, 0, true);
         }},
        {61, {0, 0, 0}, [&] { return e.COLORIZE(0.5f, 0.25f, 1.0f); }},
        {70, {0, 0, 0}, [&] { return e.ROTATE(45, true); }},
    };
    // Every case rebuilds its fields from its own three parameters, with the same colours, flag
    // and pattern, so the direct call can use the same literals.
    for (const Case& c : cases) {
        ParameterFields f;
        f.Params = c.params;
        f.Colours = {c0, c1};
        f.OptionFlag = true;
        f.Pattern = "vertical";
        // The 200 x 174 sizes make Lens and Light divide by 200, so a radius of 50 becomes the
        // direct calls' 0.25. The swap flags are the ones the SwapRGB case passes directly.
        const DispatchContext ctx{.fields = f,
                                  .PickX = 0.3f,
                                  .PickY = 0.6f,
                                  .PictureWidth = 200,
                                  .PictureHeight = 174,
                                  .FlareWidth = 200,
                                  .FlareHeight = 174,
                                  .swap = {true, false, false, false, false, true},
                                  .RotateDegrees = 45,
                                  .RotateAntialias = false};
        // Dispatches on the real engine, which holds the sample picture. The result is an array of
        // its own, not the engine's bits.
        const DispatchResult got = dispatch(e, c.id, ctx);
        ASSERT_TRUE(got) << "id " << c.id;
        EXPECT_TRUE(*got == c.direct()) << "id " << c.id;
        // Each chosen row must actually change the sample, so an id that returned its input
        // unchanged could not pass.
        EXPECT_FALSE(*got == before) << "id " << c.id << " left the picture as it was";
        // bitsRef must still equal the copy taken in SetUp: dispatch leaves the engine's input as
        // it was, even over many cases.
        EXPECT_TRUE(e.bitsRef() == before) << "id " << c.id << " changed the engine's input";
    }
}

// An engine never given a picture returns no array even for Invert (51), an id that takes no
// arguments.
TEST_F(DispatchOnEngine, AnEngineWithoutAPictureYieldsNoArray) {
    cBitFilter empty;
    ParameterFields f;
    const DispatchContext ctx{.fields = f};
    EXPECT_FALSE(dispatch(empty, 51, ctx));
}

} // namespace
} // namespace tl::catalogue
