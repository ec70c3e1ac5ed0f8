#include "platform/core/bitmap.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/surface.h"

#include <gtest/gtest.h>
#include <set>

namespace tl {
namespace {

TEST(SharedRandom, DrawsFloatsInUnitIntervalFrom24Bits) {
    seedSharedRandom(0x50000);
    std::set<float> seen;
    for (int i = 0; i < 100000; ++i) {
        const float v = sharedRandom();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // 24 random bits: every value is a multiple of 2^-24.
        ASSERT_EQ(double(v) * 16777216.0, double(int64_t(double(v) * 16777216.0)));
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 99000u);
}

TEST(SharedRandom, ScriptedValuesComeFirstThenTheSequenceGoesOn) {
    seedSharedRandom(7);
    const float first = sharedRandom();
    seedSharedRandom(7);
    scriptSharedRandom({0.25f, 0.75f});
    EXPECT_EQ(sharedRandom(), 0.25f);
    EXPECT_EQ(scriptedRandomLeft(), 1u);
    EXPECT_EQ(sharedRandom(), 0.75f);
    EXPECT_EQ(sharedRandom(), first);
}

TEST(Clock, FakeSourceReplacesAndRestores) {
    setClockSource([] { return 42u; });
    EXPECT_EQ(timeGetTime(), 42u);
    setClockSource({});
    EXPECT_NE(timeGetTime(), 42u);
}

TEST(GetDIBits, CopiesTopDownRowsAndLeavesMissingOnesAlone) {
    Bitmap32 bmp(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) bmp.row(y)[x * 4] = uint8_t(10 * y + x);
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = -4; // one row more than the bitmap has
    std::vector<uint8_t> out(2 * 4 * 4, 0xEE);
    EXPECT_EQ(GetDIBits(bmp, 0, 4, out.data(), h), 3);
    // Scan lines count from the bottom, so the bitmap lands at the bottom of a taller buffer.
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(out[24], 20);
    h.biBitCount = 24;
    EXPECT_EQ(GetDIBits(bmp, 0, 3, out.data(), h), 0);
}

TEST(FrameRgn, PaintsTheInsideEdgeWithThePattern) {
    PixelSurface dc(8, 8);
    dc.textColor = 0x0000FF; // bit 0: red
    dc.bkColor = 0xFF0000;   // bit 1: blue
    PatternBrush all1;
    all1.rows.fill(0xFF);
    HRGN r = CreateRectRgn(1, 1, 6, 5);
    ASSERT_TRUE(FrameRgn(dc, r, all1, 1, 1));
    EXPECT_EQ(dc.pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(dc.pixel(5, 4), 0xFF0000u);
    EXPECT_EQ(dc.pixel(3, 2), 0u); // inside the frame
    EXPECT_EQ(dc.pixel(6, 1), 0u); // outside the region
    PatternBrush checker;
    checker.rows = {0x80, 0, 0, 0, 0, 0, 0, 0}; // only pixel (0, 0) of each 8 x 8 tile set
    PixelSurface dc2(10, 10);
    dc2.textColor = 0x00FF00;
    dc2.bkColor = 0x0000FF;
    HRGN all = CreateRectRgn(0, 0, 10, 10);
    FrameRgn(dc2, all, checker, 1, 1);
    EXPECT_EQ(dc2.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(dc2.pixel(8, 0), 0x0000FFu); // the pattern repeats from the surface origin
    EXPECT_EQ(dc2.pixel(1, 0), 0x00FF00u);
    EXPECT_EQ(dc2.pixel(5, 5), 0u);
    DeleteObject(r);
    DeleteObject(all);
    EXPECT_FALSE(FrameRgn(dc, r, all1, 1, 1));
}

} // namespace
} // namespace tl
