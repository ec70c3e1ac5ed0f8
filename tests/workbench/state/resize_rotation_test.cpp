// Resize and smart rotation: the worked sizes, the pictures they make, the reset mask, and the
// sizes that leave the picture alone.
#include "workbench/state/resize_picture.h"
#include "workbench/state/smart_rotation.h"

#include "platform/core/gdi_region.h"
#include "tests/workbench/workbench_test_util.h"
#include "workbench/state/sample_picture.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::coordinateBitmap;

// Each test loads a bitmap with take and checks with expectConsistent that the preview bits, the
// filter's bits, the working box and the main region all agree on one size after a step.
class Geometry : public ::testing::Test {
protected:
    void take(const Bitmap32& bmp) {
        // This ASSERT leaves only take when SetPicture fails, not the calling test.
        ASSERT_TRUE(wp.SetPicture(bmp));
        wp.handToEngine();
    }
    void expectConsistent(int32_t w, int32_t h) {
        EXPECT_EQ(wp.PreviewBits.width(), w);
        EXPECT_EQ(wp.PreviewBits.height(), h);
        EXPECT_TRUE(wp.cFilter.bitsRef() == wp.PreviewBits);
        EXPECT_EQ(wp.WorkingBoxSize(), (BoxSize{w, h}));
        // The filter must work on the same region handle as the preview, and that region's box
        // must cover exactly 0, 0, w, h.
        EXPECT_EQ(wp.cFilter.regionHandle(), wp.PreviewRegion->RegionMain());
        Rect box{};
        GetRgnBox(wp.PreviewRegion->RegionMain(), box);
        EXPECT_EQ(box, (Rect{0, 0, w, h}));
    }
    WorkingPicture wp;
    ParameterFields f;
};

// With OptionFlag set, the width is Params[0] and the height is scaled from the picture: 174 x 100
// / 200 = 87, 174 x 150 / 200 = 130.5 rounds to 130, and 174 x 300 / 200 = 261. Without
// OptionFlag, Params[1] is taken as the height unchanged.
TEST(ResizedSize, KeepingProportionsRoundsHalfToEven) {
    ParameterFields f;
    f.OptionFlag = true;
    f.Params = {100, 999, 0};
    EXPECT_EQ(resizedSize(200, 174, f), (BoxSize{100, 87}));
    f.Params[0] = 150; // 130.5
    EXPECT_EQ(resizedSize(200, 174, f), (BoxSize{150, 130}));
    f.Params[0] = 300;
    EXPECT_EQ(resizedSize(200, 174, f), (BoxSize{300, 261}));
    f.OptionFlag = false;
    EXPECT_EQ(resizedSize(200, 174, f), (BoxSize{300, 999}));
}

// Params[2] picks the sampling: 1 gives the same pixels as BitsResample, and 0 or 2 give the same
// as BitsResize. PictureWidth and PictureHeight keep the loaded 200 x 174 while the preview
// changes size.
TEST_F(Geometry, ResizeSamplesBilinearOnlyForOneAndResetsTheMask) {
    for (int32_t sampling : {1, 0, 2}) {
        // The sample is loaded again on each pass, so every sampling starts from the unscaled
        // picture.
        take(SamplePicture());
        const PixelArray source = wp.PreviewBits;
        f.Params = {150, 0, sampling};
        f.OptionFlag = true;
        ASSERT_TRUE(ResizePicture(wp, f));
        expectConsistent(150, 130);
        cBitFilter direct;
        if (sampling == 1)
            direct.BitsResample(source, 150, 130);
        else
            direct.BitsResize(source, 150, 130);
        EXPECT_TRUE(wp.PreviewBits == direct.bitsRef()) << sampling;
        EXPECT_EQ(wp.PictureWidth, 200);
        EXPECT_EQ(wp.PictureHeight, 174);
    }
}

TEST_F(Geometry, ResizeToNothingOrBeyondTheEngineLeavesThePicture) {
    take(coordinateBitmap(1000, 1));
    const PixelArray before = wp.PreviewBits;
    const auto region = wp.PreviewRegion->RegionMain();
    f.OptionFlag = true;
    // Keeping proportions, 1 x 100 / 1000 = 0.1, which rounds to a height of 0.
    f.Params = {100, 50, 1}; // 100 / 1000 x 1 rounds to a height of 0
    StepResult r = ResizePicture(wp, f);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.reason, "the new height is 0");
    f.OptionFlag = false;
    const std::string tooWide = std::to_string(PixelArray::kMaxSide + 1);
    struct Case {
        int32_t w, h;
        std::string reason;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 10, "the new width is 0"},
             {10, 0, "the new height is 0"},
             {-5, -2, "the new width is -5"},
             {PixelArray::kMaxSide + 1, 1, "the new size " + tooWide + " x 1 is too large"},
             {40000, 40000, "the new size 40000 x 40000 is too large"}}) {
        f.Params = {c.w, c.h, 0};
        r = ResizePicture(wp, f);
        EXPECT_FALSE(r.applied) << c.w << " x " << c.h;
        EXPECT_EQ(r.reason, c.reason);
        // ResizeRefusal gives the same reason from the sizes alone, without a picture.
        EXPECT_EQ(ResizeRefusal(1000, 1, f), c.reason);
    }
    // After every refusal the preview, the filter's bits and the region handle are still those
    // from before.
    EXPECT_TRUE(wp.PreviewBits == before);
    EXPECT_TRUE(wp.cFilter.bitsRef() == before);
    EXPECT_EQ(wp.PreviewRegion->RegionMain(), region);
}

// For 200 x 174 the canvas side D is the diagonal, sqrt(70276) = 265.09, giving 265. The picture
// sits at x0 = (265 - 200) / 2 = 32 and y0 = (265 - 174) / 2 = 45. The new size is w·c + h·s
// rounded: at 30° that is 200·0.866 + 174·0.5 = 260.2, giving 260, and 200·0.5 + 174·0.866 =
// 250.7, giving 251. The cut centres that size on the canvas, from (265 - 260) / 2 = 2 to 2 + 260
// = 262. An angle and its negative share c and s.
TEST(RotationGeometry, WorkedValuesForTheSamplePicture) {
    struct Case {
        int32_t degrees;
        float c, s;
        int32_t newW, newH;
        Rect cut;
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f, 200, 174, {32, 45, 232, 219}},
        {1, 0.9998477f, 0.0174524f, 203, 177, {31, 44, 234, 221}},
        {30, 0.8660253f, 0.5000002f, 260, 251, {2, 7, 262, 258}},
        {45, 0.7071065f, 0.7071070f, 264, 264, {0, 0, 264, 264}},
        {90, 0.0000007f, 1.0f, 174, 200, {45, 32, 219, 232}},
        {-90, 0.0000007f, 1.0f, 174, 200, {45, 32, 219, 232}},
        {180, 1.0f, 0.0000013f, 200, 174, {32, 45, 232, 219}},
        {-180, 1.0f, 0.0000013f, 200, 174, {32, 45, 232, 219}},
    };
    for (const Case& k : cases) {
        const auto g = rotationGeometry(200, 174, k.degrees);
        ASSERT_TRUE(g);
        // D, x0 and y0 depend only on the picture's size, not on the angle.
        EXPECT_EQ(g->D, 265);
        EXPECT_EQ(g->x0, 32);
        EXPECT_EQ(g->y0, 45);
        // The table shows seven digits of each single.
        EXPECT_NEAR(g->c, k.c, 6e-8) << k.degrees;
        EXPECT_NEAR(g->s, k.s, 6e-8) << k.degrees;
        EXPECT_EQ(g->newW, k.newW) << k.degrees;
        EXPECT_EQ(g->newH, k.newH) << k.degrees;
        EXPECT_EQ(g->cut, k.cut) << k.degrees;
    }
}

// turnedAngle keeps the result in -180..180, both ends included: 180 + 90 = 270 becomes -90, -180
// - 45 = -225 becomes 135, and 180 + 180 becomes 0.
TEST(RotationButtons, TurnWithinAWholeTurnBothWays) {
    const std::array<int32_t, 3> cases[] = {
        {0, 90, 90},   {90, 90, 180},    {180, 90, -90},   {150, 45, -165}, {-150, -45, 165},
        {0, -45, -45}, {-90, -90, -180}, {-180, -45, 135}, {180, 180, 0},   {-180, -180, 0},
    };
    for (const auto& [from, step, to] : cases)
        EXPECT_EQ(turnedAngle(from, step), to) << from << " + " << step;
    // INT32_MAX must turn as its remainder modulo 360 does, without overflowing.
    EXPECT_EQ(turnedAngle(INT32_MAX, 90), turnedAngle(INT32_MAX % 360, 90)); // no overflow
}

// A picture with no pixels is refused, and so are canvases too big to hold: the 30000 x 30000
// diagonal is about 42426, even at 0°. A 1 x 1 picture is accepted.
TEST(RotationGeometry, CanvasesThatCannotBeHeldAreRefused) {
    EXPECT_FALSE(rotationGeometry(0, 0, 30));
    EXPECT_FALSE(rotationGeometry(50000, 1, 30)); // 50000 squared passes 32 bits
    EXPECT_FALSE(rotationGeometry(30000, 30000, 0));
    EXPECT_TRUE(rotationGeometry(1, 1, 45));
}

// A turn of 0 gives back the exact pixels and size, with OptionFlag both off and on.
TEST_F(Geometry, RotationByZeroGivesThePictureBack) {
    take(coordinateBitmap(200, 174));
    const PixelArray before = wp.PreviewBits;
    f.Params = {0, 0, 0};
    for (bool smooth : {false, true}) {
        f.OptionFlag = smooth;
        ASSERT_TRUE(RotatePicture(wp, f));
        expectConsistent(200, 174);
        EXPECT_TRUE(wp.PreviewBits == before) << smooth;
    }
}

TEST_F(Geometry, RotationByHalfATurnTurnsAboutTheCanvasCentre) {
    take(coordinateBitmap(200, 174));
    const PixelArray before = wp.PreviewBits;
    f.Params = {180, 0, 0};
    f.OptionFlag = false;
    ASSERT_TRUE(RotatePicture(wp, f));
    expectConsistent(200, 174);
    // The canvas turns about (132, 132); the picture sat at (32, 45), so the cut pixel (j, i)
    // is the picture's (200 - j, 174 - i), and the first row and column fall on black.
    const PixelArray& out = wp.PreviewBits;
    for (int32_t i = 0; i < 174; ++i)
        for (int32_t j = 0; j < 200; ++j) {
            const uint8_t* p = out.pixel(j, i);
            // j = 0 or i = 0 would map to picture column 200 or row 174, just outside the picture,
            // so those pixels are black.
            if (i == 0 || j == 0) {
                ASSERT_EQ(p[0] | p[1] | p[2], 0) << j << ", " << i;
            } else {
                const uint8_t* s = before.pixel(200 - j, 174 - i);
                ASSERT_TRUE(p[0] == s[0] && p[1] == s[1] && p[2] == s[2]) << j << ", " << i;
            }
        }
}

TEST_F(Geometry, QuarterAndEighthTurnsGiveTheBoundingBox) {
    take(SamplePicture());
    // -90 swaps the sides, giving 174 x 200.
    f.Params = {-90, 0, 0};
    f.OptionFlag = true;
    ASSERT_TRUE(RotatePicture(wp, f));
    expectConsistent(174, 200);
    // The sample is loaded again, so the 45° turn starts from the unturned picture.
    take(SamplePicture());
    f.Params = {45, 0, 0};
    ASSERT_TRUE(RotatePicture(wp, f));
    // At 45° the picture fills a 264 x 264 box: its corner is black and its middle holds picture.
    expectConsistent(264, 264);
    const uint8_t* corner = wp.PreviewBits.pixel(0, 0);
    EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
    const uint8_t* middle = wp.PreviewBits.pixel(132, 132);
    EXPECT_NE(middle[0] | middle[1] | middle[2], 0);
    EXPECT_EQ(wp.PictureWidth, 200);
    EXPECT_EQ(wp.PictureHeight, 174);
}

// A 200000-wide picture gives a diagonal whose square is past 32 bits, so the turn is refused. The
// preview and the filter's bits stay as before.
TEST_F(Geometry, ARotationWhoseCanvasCannotBeHeldLeavesThePicture) {
    take(coordinateBitmap(200000, 1));
    const PixelArray before = wp.PreviewBits;
    f.Params = {30, 0, 0};
    const StepResult r = RotatePicture(wp, f);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.reason, "the rotated picture would be too large");
    EXPECT_TRUE(wp.PreviewBits == before);
    EXPECT_TRUE(wp.cFilter.bitsRef() == before);
}

} // namespace
} // namespace tl
