// The tone members' vector paths against their plain per-pixel code.
#include "vector_paths_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace tl::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Arguments across each member's range, its ends and beyond.
std::vector<NamedCall> pointCalls() {
    std::vector<NamedCall> calls;
    for (int32_t f : {0, 1, -1, 40, -77, 254, 255, 256, -255, -256, 1000, kMax, kMin}) {
        const std::string a = "(" + std::to_string(f) + ")";
        calls.push_back({"BRIGHTNESS" + a, [f](cBitFilter& b) { return b.BRIGHTNESS(f); }});
        calls.push_back({"Scanlines" + a, [f](cBitFilter& b) { return b.Scanlines(f); }});
        calls.push_back({"Threshold" + a, [f](cBitFilter& b) { return b.Threshold(f); }});
        calls.push_back(
            {"GammaCorrection" + a, [f](cBitFilter& b) { return b.GammaCorrection(f); }});
        calls.push_back({"Reduction" + a, [f](cBitFilter& b) { return b.Reduction(f); }});
        calls.push_back({"SwapBanks" + a, [f](cBitFilter& b) { return b.SwapBanks(f % 7); }});
    }
    calls.push_back({"GreyScale", [](cBitFilter& b) { return b.GreyScale(); }});
    calls.push_back({"ShiftRGB", [](cBitFilter& b) { return b.ShiftRGB(300, -40, 7); }});
    calls.push_back({"ShiftRGB ends", [](cBitFilter& b) { return b.ShiftRGB(kMin, kMax, -255); }});
    calls.push_back({"Invert", [](cBitFilter& b) { return b.Invert(); }});
    calls.push_back({"Equalize", [](cBitFilter& b) { return b.Equalize(); }});
    for (int kill = 0; kill < 8; ++kill)
        calls.push_back({"KillChannel" + std::to_string(kill), [kill](cBitFilter& b) {
                             return b.KillChannel(kill & 1, kill & 2, kill & 4);
                         }});
    calls.push_back({"SwapRGB", [](cBitFilter& b) {
                         return b.SwapRGB(0, 2, 1, true, false, true, false, true, false);
                     }});
    calls.push_back({"SwapRGB same bank", [](cBitFilter& b) {
                         return b.SwapRGB(1, 1, 1, false, true, false, true, false, false);
                     }});
    calls.push_back({"SwapRGB identity", [](cBitFilter& b) {
                         return b.SwapRGB(2, 1, 0, true, true, false, false, false, true);
                     }});
    return calls;
}

TEST(VectorPoint, EveryPathGivesTheScalarBytes) {
    const PixelArray picture = randomPicture(67, 23, 5);
    const PatchedRegion region(67, 23);
    expectPathsAgree(picture, region.get(), pointCalls());
}

// Contrast spills on many pixels at once: factors that keep every value in range, that spill a
// little or a lot, that invert, and curves too steep for the vector rule.
TEST(VectorPoint, ContrastSpillsAsThePlainRuleOnEveryPath) {
    const PixelArray picture = randomPicture(53, 19, 9);
    const PatchedRegion region(53, 19);
    for (int32_t f : {0, -100, -50, 10, 25, 60, 250, 1000, -400, 20000000, 200000000, 400000000,
                      430000000, -430000000, kMax, kMin}) {
        expectPathsAgree("Contrast(" + std::to_string(f) + ")", picture, region.get(),
                         [f](cBitFilter& b) { return b.Contrast(f); });
    }
}

// A dark picture with a few pixels at the corners of the colour cube: Contrast's mean sits low,
// so bright channels spill far and need many cycles, and pixels of mixed extremes send excess
// both ways; greys and tables meet their ends.
PixelArray extremePicture() {
    return makePicture(41, 9, [](int32_t x, int32_t y, int c) -> uint8_t {
        const uint8_t corners[6][3] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 255},
                                       {255, 255, 0}, {255, 255, 255}, {1, 254, 128}};
        if (c == 3) return uint8_t(x * 7 + y);
        return (x + y) % 5 == 0 ? corners[(x + 2 * y) % 6][c] : uint8_t((x * 3 + c) % 40);
    });
}

TEST(VectorPoint, ExtremePixels) {
    const PixelArray picture = extremePicture();
    const PatchedRegion region(41, 9);
    for (int32_t f : {150, 400, 3000, 250000, 2000000})
        expectPathsAgree("Contrast(" + std::to_string(f) + ")", picture, region.get(),
                         [f](cBitFilter& b) { return b.Contrast(f); });
    expectPathsAgree(picture, region.get(), pointCalls());
}

TEST(VectorPoint, OneRowAndOneColumnPictures) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{40, 1}}) {
        const PixelArray picture = randomPicture(w, h, 3);
        const ScopedRegion all(0, 0, w, h);
        expectPathsAgree(picture, all.get(), pointCalls(),
                         " on " + std::to_string(w) + "x" + std::to_string(h));
    }
}

} // namespace
} // namespace tl::test
