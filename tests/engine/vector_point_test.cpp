// The tone members' vector paths against their plain per-pixel code.
#include "vector_paths_util.h"

#include "engine/filters/contrast_spill.h"
#include "engine/filters/point_kernels.h"
#include "platform/core/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Row y of the region holds a run of y + 1 pixels, then, after a gap, the rest of the row: runs
// of every length from 1 to 70 and long ones, across the edges of the kernels' vector pairs and
// of the stretches they set pixels aside in.
TEST(VectorPoint, ContrastOnRunsOfEveryLength) {
    const int32_t w = 2300, h = 70;
    const PixelArray picture = randomPicture(w, h, 21);
    const ScopedRegion region(0, 0, 0, 0);
    for (int32_t y = 0; y < h; ++y) {
        const ScopedRegion run(3, y, 4 + y, y + 1), rest(80 + y, y, w, y + 1);
        CombineRgn(region.get(), region.get(), run.get(), RegionOp::Or);
        CombineRgn(region.get(), region.get(), rest.get(), RegionOp::Or);
    }
    for (int32_t f : {25, 60, 250, 2000})
        expectPathsAgree(
            "Contrast(" + std::to_string(f) + ")", picture, region.get(),
            [f](cBitFilter& b) { return b.Contrast(f); }, Recycled::Poisoned);
}

// Every colour of a grid over the colour cube, corners included: each way the channels can
// leave the range together, for gentle, steep, inverting and extreme factors.
TEST(VectorPoint, ContrastOnAGridOfTheColourCube) {
    constexpr int32_t kSteps = 52; // 0, 5, ..., 255
    const PixelArray picture =
        makePicture(kSteps * kSteps, kSteps, [](int32_t x, int32_t y, int c) -> uint8_t {
            const int32_t level[3] = {x % kSteps, x / kSteps, y};
            return c == 3 ? uint8_t(x * 7 + y) : uint8_t(5 * level[c]);
        });
    const ScopedRegion all(0, 0, picture.width(), picture.height());
    for (int32_t f : {60, 250, -60, 5000})
        expectPathsAgree("Contrast(" + std::to_string(f) + ")", picture, all.get(),
                         [f](cBitFilter& b) { return b.Contrast(f); });
}

// The mean adds each pixel's own (B + G + R) \ 3 and never the fourth byte; Contrast(-100)
// paints it over the region on every path.
TEST(VectorPoint, ContrastMeanIsTheSumOfEachPixelsGreyAverage) {
    const int32_t w = 67, h = 5;
    const PixelArray picture = makePicture(w, h, [](int32_t x, int32_t y, int c) -> uint8_t {
        const uint8_t v[4] = {uint8_t(x * 7 + y), uint8_t(x * 3 + 1), uint8_t(50 * y + 1), 255};
        return v[c];
    });
    int64_t greys = 0, total = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = picture.pixel(x, y);
            greys += (p[0] + p[1] + p[2]) / 3;
            total += p[0] + p[1] + p[2];
        }
    const int64_t mean = greys / (w * h);
    // The picture tells the two sums apart.
    ASSERT_NE(total / 3 / (w * h), mean);
    const ScopedRegion all(0, 0, w, h);
    for (simd::VectorPath path : simd::offeredPaths()) {
        const PathRun run =
            runOnPath(path, picture, all.get(), [](cBitFilter& b) { return b.Contrast(-100); });
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = run.out.pixel(x, y);
                ASSERT_EQ(std::vector<int>({p[0], p[1], p[2], p[3]}),
                          std::vector<int>({int(mean), int(mean), int(mean), 255}))
                    << simd::pathName(path) << " at " << x << ", " << y;
            }
    }
}

// Contrast's curve for a mean and a factor (Factor + 100) / 100, as the member builds it.
void contrastEntries(int32_t mean, int32_t factor, int32_t (&entries)[256], float& f) {
    f = float(double(factor + 100) / 100.0);
    for (int32_t i = 0; i < 256; ++i)
        entries[i] = int32_t(nearest(double(i - mean) * double(f) + double(mean)));
}

TEST(VectorPoint, ContrastLineFitting) {
    int32_t entries[256];
    float f = 0;
    // 1.6 in single precision is 1.60000002...; at shift 1 the multiplier is nearest(1.6 * 2^14).
    contrastEntries(100, 60, entries, f);
    const auto line = simd::fitLine(entries, 100, double(f));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->centre, 100);
    EXPECT_EQ(line->shift, 1);
    EXPECT_EQ(line->multiplier, 26214);
    EXPECT_EQ(entries[0], -60); // 100 - nearest(160.0000024)
    // Slope 1.5 meets exact halves at odd distances from the centre, and the curve rounds them
    // to even (1.5 gives 2, 4.5 gives 4), which no rounding multiply does.
    contrastEntries(100, 50, entries, f);
    EXPECT_EQ(entries[101], 102);
    EXPECT_EQ(entries[103], 104);
    EXPECT_FALSE(simd::fitLine(entries, 100, double(f)).has_value());
    // Outside the words' reach.
    contrastEntries(100, 60, entries, f);
    EXPECT_FALSE(simd::fitLine(entries, 100, std::nan("")).has_value());
    EXPECT_FALSE(simd::fitLine(entries, 100, -1.6).has_value());
    EXPECT_FALSE(simd::fitLine(entries, 100, 128.0).has_value());
    EXPECT_FALSE(simd::fitLine(entries, 256, 1.6).has_value());
    // A wrong centre gives no line through the entries.
    EXPECT_FALSE(simd::fitLine(entries, 99, double(f)).has_value());
}

// The kernel on every colour there is, against the plain rule: curves applied as a line and
// through tables, around a middle and an end of the range, and curves steep enough that many
// pixels still have two channels out after a cycle.
TEST(VectorPoint, ContrastKernelOnEveryColour) {
    struct Case {
        int32_t mean, factor;
        bool line;
    };
    constexpr int32_t kRun = 4096; // pixels a call; 2^24 / kRun calls
    for (const Case c : {Case{127, 60, true}, Case{40, 160, true}, Case{127, 50, false},
                         Case{127, 1600, true}, Case{127, 1550, false}}) {
        int32_t entries[256];
        float f = 0;
        contrastEntries(c.mean, c.factor, entries, f);
        simd::ContrastCurve curve(entries);
        curve.line = simd::fitLine(entries, c.mean, double(f));
        ASSERT_EQ(curve.line.has_value(), c.line) << c.factor;
        ASSERT_TRUE(curve.narrow);
        // The plain rule's bytes for every colour, fourth byte from the colour.
        std::vector<uint8_t> src(size_t(1) << 26), want(size_t(1) << 26);
        for (uint32_t colour = 0; colour < (1u << 24); ++colour) {
            uint8_t* s = &src[size_t(colour) * 4];
            s[0] = uint8_t(colour);
            s[1] = uint8_t(colour >> 8);
            s[2] = uint8_t(colour >> 16);
            s[3] = uint8_t(colour * 37u);
            int64_t b = entries[s[0]], g = entries[s[1]], r = entries[s[2]];
            contrast::spill(b, g, r);
            uint8_t* w = &want[size_t(colour) * 4];
            w[0] = uint8_t(b);
            w[1] = uint8_t(g);
            w[2] = uint8_t(r);
            w[3] = s[3];
        }
        // Four bytes past a vector boundary, so that stores past the caches start with a few
        // pixels alone.
        std::vector<uint8_t> buffer(src.size() + 128);
        uint8_t* got = buffer.data() + (-reinterpret_cast<uintptr_t>(buffer.data()) & 63) + 4;
        for (simd::VectorPath path : simd::offeredPaths()) {
            if (path == simd::VectorPath::Scalar) continue;
            const simd::ScopedPath forced(path);
            const simd::PointKernels* k = simd::pointKernels();
            ASSERT_NE(k, nullptr);
            for (const bool streamed : {false, true}) {
                curve.streamed = streamed;
                std::fill(got, got + src.size(), uint8_t(0xA5));
                for (size_t at = 0; at < src.size(); at += kRun * 4)
                    k->contrast(&src[at], got + at, kRun, curve);
                const auto diff = std::mismatch(want.begin(), want.end(), got);
                if (diff.first == want.end()) continue;
                const size_t colour = size_t(diff.first - want.begin()) / 4;
                FAIL() << simd::pathName(path) << (streamed ? ", streamed" : "") << ", Contrast("
                       << c.factor << ") around mean " << c.mean << ": colour " << std::hex
                       << colour << std::dec << " gives " << int(got[4 * colour]) << ","
                       << int(got[4 * colour + 1]) << "," << int(got[4 * colour + 2]) << " for "
                       << int(want[4 * colour]) << "," << int(want[4 * colour + 1]) << ","
                       << int(want[4 * colour + 2]);
            }
        }
    }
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
