// Tone and channel operations on the shared 2048 x 1536 picture, full and ring regions.
#include "bench_util.h"

namespace {

using tl::cBitFilter;
using tl::PixelArray;
using tl::bench::RegionShape;

// The filter and its region are set up once, outside the timed loop. Each iteration times one call
// and the new array it returns.
void BM_Tone(benchmark::State& state, RegionShape shape, PixelArray (*fn)(cBitFilter&)) {
    tl::bench::BenchFilter b(shape);
    for (auto _ : state) benchmark::DoNotOptimize(fn(b.filter));
    tl::bench::setPixelRate(state);
}

// Two rows per operation, name_Full and name_Ring, with the same call. The + converts the
// captureless lambda to the function pointer that BM_Tone expects.
#define TONE_BENCH(name, call)                                                                     \
    BENCHMARK_CAPTURE(                                                                             \
        BM_Tone, name##_Full, RegionShape::Full, +[](cBitFilter& f) { return f.call; })            \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(                                                                             \
        BM_Tone, name##_Ring, RegionShape::Ring, +[](cBitFilter& f) { return f.call; })            \
        ->Unit(benchmark::kMillisecond)

TONE_BENCH(BRIGHTNESS, BRIGHTNESS(40));
TONE_BENCH(Contrast, Contrast(60));
// The same member as the row above, with a factor of 250 instead of 60, kept as a row of its own.
TONE_BENCH(Contrast_Spill, Contrast(250));
TONE_BENCH(Equalize, Equalize());
TONE_BENCH(GammaCorrection, GammaCorrection(50));
TONE_BENCH(GreyScale, GreyScale());
TONE_BENCH(Invert, Invert());
// Red and blue flags set, green clear.
TONE_BENCH(KillChannel, KillChannel(true, false, true));
TONE_BENCH(NOISE, NOISE(25, false));
// The same factor as NOISE, with the Equalized flag on.
TONE_BENCH(NOISE_Equalized, NOISE(25, true));
TONE_BENCH(Reduction, Reduction(40));
TONE_BENCH(SATURATION, SATURATION(60));
TONE_BENCH(Scanlines, Scanlines(128));
TONE_BENCH(ShiftRGB, ShiftRGB(10, -20, 30));
// Banks 0, 2 and 1, no channel inverted, and only the blue kill flag set.
TONE_BENCH(SwapRGB, SwapRGB(0, 2, 1, true, false, false, false, false, true));
TONE_BENCH(Threshold, Threshold(128));
TONE_BENCH(SwapBanks, SwapBanks(3));

} // namespace
