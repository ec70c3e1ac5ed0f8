/*
 * Checks the colour presets of cBitFilter against hand-worked pixels. Each test runs one member on
 * a small picture through a fixture and compares bytes, while one test hands every preset to
 * expectLeftRegionOnly under its name. ClassyColors is reached through a mode number: modes with a
 * look are pinned in a table, and the other modes must return the picture unchanged with progress
 * ending at 100.
 */
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

namespace tl {
namespace {

using test::applyToPixel;
using test::applyToRow;
using test::FilterFixture;
using test::Rgb;
using test::variedPicture;

using Call = test::FilterCall;

// Captures mode by value, so each lambda stored in the list keeps its own mode after the loop
// variable moves on.
Call classy(int16_t mode) {
    return [mode](cBitFilter& f) { return f.ClassyColors(mode); };
}

TEST(PresetsTest, RegionLimitsEveryMember) {
    std::vector<std::pair<std::string, Call>> calls = {
        {"OLDPHOTO", [](cBitFilter& f) { return f.OLDPHOTO(); }},
        {"SpecialColors", [](cBitFilter& f) { return f.SpecialColors(true, false, true); }},
        {"THERMIQUE", [](cBitFilter& f) { return f.THERMIQUE(); }},
        {"XBLACK", [](cBitFilter& f) { return f.XBLACK(); }},
        {"PHOTOCOP", [](cBitFilter& f) { return f.PHOTOCOP(); }},
    };
    // Only the modes that change pixels are listed here; modes 4, 5, 9, 12 and out-of-range values
    // are checked separately below.
    for (int16_t mode : {0, 1, 2, 3, 6, 7, 8, 10, 11})
        calls.push_back({"ClassyColors " + std::to_string(mode), classy(mode)});
    for (const auto& [name, call] : calls) test::expectLeftRegionOnly(name, call);
}

TEST(PresetsTest, ClassyColorsModesWithoutALookReturnAnIdenticalCopy) {
    const PixelArray src = variedPicture(9, 7);
    for (int16_t mode : {4, 5, 9, 12, -1, 32767}) {
        FilterFixture f(src);
        test::ProgressLog log(f.filter);
        EXPECT_TRUE(f.filter.ClassyColors(mode) == src) << mode;
        // Checked before back(), which on an empty log would be undefined; even with no pixel
        // changed, the last event must be 100.
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events.back(), 100);
    }
}

TEST(PresetsTest, ClassyColorsModeTable) {
    struct Case {
        int16_t mode;
        Rgb in, out;
    };
    const Case cases[] = {
        // B x atan(1) / 1.9 = 82.67; 0.99 x 102 / 2 = 50.49; R takes G.
        {0, {200, 1, 101}, {83, 50, 1}},
        {0, {200, 0, 0}, {0, 0, 0}},
        {1, {200, 1, 101}, {200, 50, 1}},
        // 0.99 x (40 + 61) / 2 = 49.995 -> 50; mix of R and B.
        {2, {61, 7, 40}, {40, 7, 50}},
        {3, {61, 40, 7}, {40, 50, 7}},
        // 30 / 2 + 10 / 4 = 17.5 -> 18; 30 / 4 + 20 / 2 = 17.5 -> 18; 20 / 4 + 10 / 2 = 10
        {6, {10, 20, 30}, {18, 18, 10}},
        // 1 / 2 + 2 / 4 = 1; 1 / 4 + 5 / 2 = 2.75 -> 3; 5 / 4 + 2 / 2 = 2.25 -> 2
        {6, {2, 5, 1}, {1, 3, 2}},
        // k = 0: blue 256 stored as 0; white: k = nearest(63.1125) = 63, all 193.
        {7, {0, 255, 0}, {0, 1, 1}},
        {7, {255, 255, 255}, {193, 193, 193}},
        {8, {10, 20, 30}, {20, 30, 30}},
        // nearest(1.5) = 2, nearest(0.5) = 0
        {10, {0, 3, 1}, {2, 0, 1}},
        {11, {10, 20, 30}, {20, 10, 170}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyToPixel(c.in, classy(c.mode)), c.out) << "mode " << c.mode;
}

TEST(PresetsTest, OldPhotoAndSpecialColors) {
    // A pixel with three equal channels passes through OLDPHOTO unchanged, while {255, 0, 0} gains
    // 18 in its other two channels.
    EXPECT_EQ(applyToRow({{255, 0, 0}, {90, 90, 90}, {0, 2, 113}},
                         [](cBitFilter& f) { return f.OLDPHOTO(); }),
              (std::vector<Rgb>{{255, 18, 18}, {90, 90, 90}, {0, 27, 27}}));
    // On {10, 20, 30}, (false, true, true) zeroes the third byte and (true, false, true) the
    // second, so the first two flags decide which channel is cleared.
    EXPECT_EQ(applyToPixel({10, 20, 30},
                           [](cBitFilter& f) { return f.SpecialColors(false, true, true); }),
              (Rgb{10, 20, 0}));
    EXPECT_EQ(applyToPixel({10, 20, 30},
                           [](cBitFilter& f) { return f.SpecialColors(true, false, true); }),
              (Rgb{10, 0, 30}));
}

TEST(PresetsTest, ThermiqueKeepsAStrictMaximumOnly) {
    // Only a channel strictly above both others survives and the rest turn 0; a tie at the top, as
    // in {10, 200, 200}, or a grey pixel leaves all three as they were.
    EXPECT_EQ(
        applyToRow({{10, 200, 200}, {10, 199, 200}, {10, 201, 200}, {202, 201, 200}, {77, 77, 77}},
                   [](cBitFilter& f) { return f.THERMIQUE(); }),
        (std::vector<Rgb>{{10, 200, 200}, {0, 0, 200}, {0, 201, 0}, {202, 0, 0}, {77, 77, 77}}));
}

TEST(PresetsTest, XBlackAndPhotocopLeaveMixedPixels) {
    // Greys at 127 and 128 straddle the threshold: XBLACK makes 127 white and 128 black, PHOTOCOP
    // the reverse; pixels whose channels differ stay as they were.
    const std::vector<Rgb> px{{127, 127, 127}, {128, 128, 128}, {200, 10, 10}, {128, 127, 255}};
    EXPECT_EQ(applyToRow(px, [](cBitFilter& f) { return f.XBLACK(); }),
              (std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}, {200, 10, 10}, {128, 127, 255}}));
    EXPECT_EQ(applyToRow(px, [](cBitFilter& f) { return f.PHOTOCOP(); }),
              (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}, {200, 10, 10}, {128, 127, 255}}));
}

} // namespace
} // namespace tl
