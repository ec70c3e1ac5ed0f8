// Colour-keyed and HSL operations on the shared 2048 x 1536 picture, full and ring regions.
#include "bench_util.h"

namespace {

using tl::cBitFilter;
using tl::PixelArray;
using tl::bench::RegionShape;

// Builds the filter once, before the timed loop, so each iteration times only fn, and
// DoNotOptimize keeps the returned array from being discarded. The MP/s rate counts all 2048 x
// 1536 pixels per iteration, about 3.15 megapixels, even for the ring, whose region leaves out the
// middle quarter of the area.
void BM_ColourKeyed(benchmark::State& state, RegionShape shape, PixelArray (*fn)(cBitFilter&)) {
    tl::bench::BenchFilter b(shape);
    for (auto _ : state) benchmark::DoNotOptimize(fn(b.filter));
    tl::bench::setPixelRate(state);
}

// Registers a _Full and a _Ring row for each operation; the unary plus turns the captureless
// lambda into the plain function pointer that fn expects.
#define COLOUR_KEYED_BENCH(name, call)                                                             \
    BENCHMARK_CAPTURE(                                                                             \
        BM_ColourKeyed, name##_Full, RegionShape::Full, +[](cBitFilter& f) { return f.call; })     \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(                                                                             \
        BM_ColourKeyed, name##_Ring, RegionShape::Ring, +[](cBitFilter& f) { return f.call; })     \
        ->Unit(benchmark::kMillisecond)

// Key mid-grey with the default tolerance 100: a good share of the picture is near it.
constexpr int32_t kKey = 0x808080, kTarget = 0x2040C0;

COLOUR_KEYED_BENCH(COLORIZE, COLORIZE(1.25f, 0.5f, 1.0f));
COLOUR_KEYED_BENCH(ISOLATE, ISOLATE(kKey, kTarget, 100));
COLOUR_KEYED_BENCH(REPLACE, REPLACE(kKey, kTarget, 100));
COLOUR_KEYED_BENCH(ReplaceHS, ReplaceHS(kKey, kTarget, 50, 50, 100));
COLOUR_KEYED_BENCH(ReplaceL, ReplaceL(kKey, kTarget, 50, 100));
COLOUR_KEYED_BENCH(Shift, Shift(kKey, 40, 100));
COLOUR_KEYED_BENCH(RotateH, RotateH(30, 100));
COLOUR_KEYED_BENCH(RotateL, RotateL(10, 25));
COLOUR_KEYED_BENCH(StretchH, StretchH(10, 100, 30));

} // namespace
