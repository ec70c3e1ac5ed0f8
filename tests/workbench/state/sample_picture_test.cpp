// The sample picture: its size and make-up, and that resources/sample.png holds exactly it.
#include "workbench/state/sample_picture.h"

#include "platform/qt/picture_qt.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace tl {
namespace {

const char* const kResourcePng = TESSALOOM_SOURCE_DIR "/resources/sample.png";

TEST(SamplePicture, IsA200By174PictureOfManyColoursWithAZeroFourthByte) {
    const Bitmap32 bmp = SamplePicture();
    ASSERT_EQ(bmp.width, 200);
    ASSERT_EQ(bmp.height, 174);
    std::set<uint32_t> colours;
    int saturated = 0, nearGrey = 0;
    for (int32_t y = 0; y < bmp.height; ++y)
        for (int32_t x = 0; x < bmp.width; ++x) {
            const uint8_t* p = bmp.row(y) + x * 4;
            EXPECT_EQ(p[3], 0);
            colours.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            saturated += mx - mn > 150;
            nearGrey += mx - mn < 16 && mx > 60;
        }
    // Texture and gradients give thousands of colours; colour tools need vivid and grey areas.
    EXPECT_GT(colours.size(), 5000u);
    EXPECT_GT(saturated, 300);
    EXPECT_GT(nearGrey, 300);
}

TEST(SamplePicture, IsTheSameOnEveryCall) {
    EXPECT_EQ(SamplePicture().pixels, SamplePicture().pixels);
}

TEST(SamplePicture, ResourcePngHoldsThePicture) {
    QImage png(kResourcePng);
    ASSERT_FALSE(png.isNull()) << kResourcePng;
    EXPECT_EQ(bitmapFromQImage(png.convertToFormat(QImage::Format_RGB32)).pixels,
              SamplePicture().pixels);
}

// Writes resources/sample.png again after a change of the picture:
//   workbench_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteResourcePng'
TEST(SamplePicture, DISABLED_WriteResourcePng) {
    ASSERT_TRUE(toQImage(SamplePicture()).save(kResourcePng, "PNG"));
}

} // namespace
} // namespace tl
