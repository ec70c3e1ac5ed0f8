// Colour presets on the shared 2048 x 1536 picture, full and ring regions.
#include "bench_util.h"

namespace {

using tl::cBitFilter;
using tl::PixelArray;
using tl::bench::RegionShape;

// The filter is built once, before the timed loop, so its setup is not part of the figure;
// setPixelRate runs after the loop, once the iteration count is final.
void BM_Presets(benchmark::State& state, RegionShape shape, PixelArray (*fn)(cBitFilter&)) {
    tl::bench::BenchFilter b(shape);
    // Each iteration returns a whole new PixelArray, so the time includes making the result array
    // as well as the preset. DoNotOptimize keeps the call from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(fn(b.filter));
    tl::bench::setPixelRate(state);
}

// Registers two rows per preset, name_Full and name_Ring, that time the same call on each region
// shape. `call` is pasted after `f.`, so it must be a member call. The unary + turns the
// captureless lambda into the plain function pointer that BM_Presets takes.
#define PRESETS_BENCH(name, call)                                                                  \
    BENCHMARK_CAPTURE(                                                                             \
        BM_Presets, name##_Full, RegionShape::Full, +[](cBitFilter& f) { return f.call; })         \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(                                                                             \
        BM_Presets, name##_Ring, RegionShape::Ring, +[](cBitFilter& f) { return f.call; })         \
        ->Unit(benchmark::kMillisecond)

PRESETS_BENCH(OLDPHOTO, OLDPHOTO());
// Red flag off, green and blue flags on.
PRESETS_BENCH(SpecialColors, SpecialColors(false, true, true));
PRESETS_BENCH(ClassyColors0, ClassyColors(0));
PRESETS_BENCH(ClassyColors1, ClassyColors(1));
PRESETS_BENCH(ClassyColors2, ClassyColors(2));
PRESETS_BENCH(ClassyColors3, ClassyColors(3));
PRESETS_BENCH(ClassyColors4, ClassyColors(4));
PRESETS_BENCH(ClassyColors6, ClassyColors(6));
PRESETS_BENCH(ClassyColors7, ClassyColors(7));
PRESETS_BENCH(ClassyColors8, ClassyColors(8));
PRESETS_BENCH(ClassyColors10, ClassyColors(10));
PRESETS_BENCH(ClassyColors11, ClassyColors(11));
PRESETS_BENCH(THERMIQUE, THERMIQUE());
PRESETS_BENCH(XBLACK, XBLACK());
PRESETS_BENCH(PHOTOCOP, PHOTOCOP());

} // namespace
