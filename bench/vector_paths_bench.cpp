// The members with vector kernels on every path the processor offers, beside their plain
// per-pixel code in the same run: rows Paths/<member>/<path> on the shared 2048 x 1536 picture
// under the full region. Compare a row with its scalar row; the ratio holds under load.
#include "bench_util.h"
#include "engine/filters/vector_path.h"
#include "engine/kernels.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using tl::cBitFilter;
using tl::PixelArray;
using tl::simd::VectorPath;

// One timed row per member: its row name and the call that is run under each vector path.
struct Member {
    std::string name;
    std::function<PixelArray(cBitFilter&)> call;
};

// Builds the member list afresh on each call. Registration below calls it once and copies each
// Member into its row.
std::vector<Member> members() {
    // The two kernel definitions are copied out here and captured by value, so each lambda carries
    // its own kernel and divisor after this function returns.
    const tl::KernelDef bump = *tl::GetKernel(6), box5 = *tl::GetKernel(1);
    return {
        {"BitsCopy", [](cBitFilter& f) { return f.Bits(); }},
        {"Invert", [](cBitFilter& f) { return f.Invert(); }},
        {"BRIGHTNESS", [](cBitFilter& f) { return f.BRIGHTNESS(40); }},
        {"ShiftRGB", [](cBitFilter& f) { return f.ShiftRGB(10, -20, 30); }},
        {"GammaCorrection", [](cBitFilter& f) { return f.GammaCorrection(50); }},
        {"Reduction", [](cBitFilter& f) { return f.Reduction(40); }},
        {"Threshold", [](cBitFilter& f) { return f.Threshold(128); }},
        {"Scanlines", [](cBitFilter& f) { return f.Scanlines(128); }},
        {"KillChannel", [](cBitFilter& f) { return f.KillChannel(true, false, true); }},
        {"SwapRGB",
         [](cBitFilter& f) { return f.SwapRGB(0, 2, 1, true, false, false, false, false, true); }},
        {"SwapBanks", [](cBitFilter& f) { return f.SwapBanks(3); }},
        {"Equalize", [](cBitFilter& f) { return f.Equalize(); }},
        {"GreyScale", [](cBitFilter& f) { return f.GreyScale(); }},
        {"Contrast_Full", [](cBitFilter& f) { return f.Contrast(60); }},
        {"Contrast_Spill_Full", [](cBitFilter& f) { return f.Contrast(250); }},
        {"Contrast_25", [](cBitFilter& f) { return f.Contrast(25); }},
        {"FlipTopBottom", [](cBitFilter& f) { return f.Flip(false, true); }},
        {"FlipLeftRight", [](cBitFilter& f) { return f.Flip(true, false); }},
        {"MaskFilter_Bump3x3",
         [bump](cBitFilter& f) { return f.MaskFilter(bump.Kernel, bump.Divisor, 0, 0, 0, true); }},
        {"MaskFilter_Box5x5",
         [box5](cBitFilter& f) { return f.MaskFilter(box5.Kernel, box5.Divisor); }},
        {"SHARPEN", [](cBitFilter& f) { return f.SHARPEN(50); }},
        {"SOFTEN", [](cBitFilter& f) { return f.SOFTEN(50); }},
        {"EDGEENHANCE", [](cBitFilter& f) { return f.EDGEENHANCE(10); }},
        {"EMBOSS", [](cBitFilter& f) { return f.EMBOSS(10); }},
        {"Engrave", [](cBitFilter& f) { return f.Engrave(10); }},
    };
}

// A namespace-scope bool whose initialiser registers the rows during static initialisation, before
// the benchmark runner reads its list.
const bool registered = [] {
    // Each member is paired with each path from offeredPaths(), so the row count is members times
    // offered paths. It can differ from one processor to another.
    for (const Member& m : members())
        for (VectorPath path : tl::simd::offeredPaths()) {
            // For example "Paths/Invert/" followed by pathName(path).
            const std::string name = "Paths/" + m.name + "/" + tl::simd::pathName(path);
            // m and path are captured by value because the vector returned by members() is gone
            // once the initialiser ends.
            benchmark::RegisterBenchmark(name.c_str(), [m, path](benchmark::State& state) {
                // Made before the filter and the loop, so it is in force for every timed call of
                // the row.
                const tl::simd::ScopedPath forced(path);
                tl::bench::BenchFilter b;
                for (auto _ : state) benchmark::DoNotOptimize(m.call(b.filter));
                tl::bench::setPixelRate(state);
            })->Unit(benchmark::kMillisecond);
        }
    // The value is never read. It exists only so that the initialiser runs.
    return true;
}();

} // namespace
