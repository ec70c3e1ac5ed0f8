// The working picture: taking a box's picture, blank pictures, and the hand-over to the engine.
#include "workbench/state/working_picture.h"

#include "platform/core/gdi_region.h"
#include "tests/workbench/workbench_test_util.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::coordinateBitmap;

// Walks a frame two pixels wide around the picture, with x and y running from -2 to size + 1. It
// skips the inside points and requires every channel of every outside point to be 0, so at() must
// accept coordinates anywhere in that frame.
bool borderIsZero(const PixelArray& px) {
    for (int32_t y = -2; y < px.height() + 2; ++y)
        for (int32_t x = -2; x < px.width() + 2; ++x) {
            if (x >= 0 && x < px.width() && y >= 0 && y < px.height()) continue;
            for (int c = 0; c < 4; ++c)
                if (px.at(c, x, y) != 0) return false;
        }
    return true;
}

// Reads the bounding rectangle of a region into a zero-initialised Rect, so the test can compare
// it as a whole.
Rect regionBox(HRGN h) {
    Rect r{};
    GetRgnBox(h, r);
    return r;
}

TEST(WorkingPicture, SetPictureTakesTheBoxIntoABorderedArray) {
    WorkingPicture wp;
    ASSERT_TRUE(wp.SetPicture(coordinateBitmap(200, 174)));
    EXPECT_EQ(wp.PictureWidth, 200);
    EXPECT_EQ(wp.PictureHeight, 174);
    ASSERT_EQ(wp.PreviewBits.width(), 200);
    ASSERT_EQ(wp.PreviewBits.height(), 174);
    // The header also counts the frame: 200 + 2 + 2 = 204 columns, and 174 + 4 = 178 rows, given
    // as -178 because a negative height marks a top-down bitmap.
    EXPECT_EQ(wp.PreviewHeader().biWidth, 204);
    EXPECT_EQ(wp.PreviewHeader().biHeight, -178);
    EXPECT_EQ(wp.PreviewHeader().biBitCount, 32);
    EXPECT_TRUE(borderIsZero(wp.PreviewBits));
    // Channel 0 reads back x and channel 1 reads back y, so reading the far column and the last
    // row shows that no pixel was shifted by the border.
    EXPECT_EQ(wp.PreviewBits.at(0, 199, 0), 199);
    EXPECT_EQ(wp.PreviewBits.at(1, 0, 173), 173);
    EXPECT_EQ(wp.PreviewBits.at(2, 3, 5), 108);
    EXPECT_TRUE(wp.OriginalBits == wp.PreviewBits);
    // OriginalBits still reads 0 after PreviewBits is written, so the two are separate arrays.
    wp.PreviewBits.at(0, 0, 0) = 77;
    EXPECT_EQ(wp.OriginalBits.at(0, 0, 0), 0);
    EXPECT_EQ(regionBox(wp.PreviewRegion->RegionMain()), (Rect{0, 0, 200, 174}));
}

TEST(WorkingPicture, ABoxLargerThanItsImageLeavesTheRestBlack) {
    WorkingPicture wp;
    // The box is 6 wide but the image is only 4. Column 3 takes the image's value, and columns 4
    // and 5 stay 0.
    ASSERT_TRUE(wp.SetPicture(6, 5, coordinateBitmap(4, 5)));
    EXPECT_EQ(wp.PreviewBits.at(0, 3, 0), 3);
    EXPECT_EQ(wp.PreviewBits.at(0, 5, 0), 0);
    ASSERT_TRUE(wp.SetPicture(3, 2, Bitmap32())); // nothing to read: a black 3 x 2 picture
    EXPECT_TRUE(wp.PreviewBits == PixelArray(3, 2));
}

TEST(WorkingPicture, SetPictureRefusesASizeTheEngineCannotHold) {
    WorkingPicture wp;
    ASSERT_TRUE(wp.SetPicture(coordinateBitmap(8, 6)));
    // Both refusals leave the earlier 8 x 6 picture in place.
    EXPECT_FALSE(wp.SetPicture(PixelArray::kMaxSide + 1, 1, Bitmap32()));
    EXPECT_FALSE(wp.SetPicture(-1, 4, Bitmap32()));
    EXPECT_EQ(wp.PictureWidth, 8);
    EXPECT_EQ(wp.PreviewBits.width(), 8);
}

TEST(WorkingPicture, CreateBlankMakesANewSizeAndLeavesThePictureAsTaken) {
    WorkingPicture wp;
    ASSERT_TRUE(wp.SetPicture(coordinateBitmap(20, 10)));
    const PixelArray original = wp.OriginalBits;
    for (const auto& [w, h] :
         std::initializer_list<std::pair<int32_t, int32_t>>{{0, 50}, {50, 0}, {-3, 4}}) {
        EXPECT_FALSE(wp.CreateBlank(w, h));
        EXPECT_EQ(wp.PreviewBits.width(), 20);
        // No blank has been made yet, so the working box size is still {0, 0}.
        EXPECT_EQ(wp.WorkingBoxSize(), (BoxSize{0, 0}));
    }
    ASSERT_TRUE(wp.CreateBlank(300, 100));
    EXPECT_TRUE(wp.PreviewBits == PixelArray(300, 100));
    EXPECT_EQ(wp.PreviewHeader().biWidth, 304);
    EXPECT_EQ(wp.PreviewHeader().biHeight, -104);
    EXPECT_EQ(wp.WorkingBoxSize(), (BoxSize{300, 100}));
    // A blank changes only the preview and the working box. The picture size, OriginalBits and the
    // main region still describe the 20 x 10 picture that was taken.
    EXPECT_EQ(wp.PictureWidth, 20);
    EXPECT_EQ(wp.PictureHeight, 10);
    EXPECT_TRUE(wp.OriginalBits == original);
    EXPECT_EQ(regionBox(wp.PreviewRegion->RegionMain()), (Rect{0, 0, 20, 10}));
}

TEST(WorkingPicture, HandToEngineGivesACopyAndTheMainRegion) {
    WorkingPicture wp;
    ASSERT_TRUE(wp.SetPicture(coordinateBitmap(12, 9)));
    wp.handToEngine();
    EXPECT_TRUE(wp.cFilter.bitsRef() == wp.PreviewBits);
    EXPECT_EQ(wp.cFilter.regionHandle(), wp.PreviewRegion->RegionMain());
    wp.PreviewBits.at(2, 1, 1) = 200;
    // The engine keeps the old value, so handToEngine hands over a copy and not the preview array
    // itself.
    EXPECT_NE(wp.cFilter.bitsRef().at(2, 1, 1), 200);
}

} // namespace
} // namespace tl
