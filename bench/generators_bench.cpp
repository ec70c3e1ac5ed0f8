// Generators, cells, tiles, compositing and grey statistics on a 2048 x 1536 picture, under the
// full-picture region (and a ring-shaped one where the region test shapes the loop).
#include "bench_util.h"

namespace {

using tl::PixelArray;
using tl::bench::BenchFilter;
using tl::bench::RegionShape;

// Follows the same pattern as the colour-keyed benchmarks, but is templated so the lambda may
// capture a mask or texture by reference. The filter and any captured picture are made before
// timing starts.
template <class Fn> void run(benchmark::State& state, RegionShape shape, Fn&& fn) {
    BenchFilter b(shape);
    for (auto _ : state) benchmark::DoNotOptimize(fn(b.filter));
    tl::bench::setPixelRate(state);
}

// Any nonzero argument selects the ring; the registrations below pass only 0 and 1.
RegionShape shapeOf(const benchmark::State& state) {
    return state.range(0) ? RegionShape::Ring : RegionShape::Full;
}

void BM_GradientCircular(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) {
        return f.GradientCircular(1024, 768, 1800, 1200, 0x0000FF, 0xFF8000, 60, 1);
    });
}
// Differs from BM_GradientCircular only in the second colour, -1, and the last argument, 6, so the
// two rows compare those settings on one geometry.
void BM_GradientCircularRings(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) {
        return f.GradientCircular(1024, 768, 1800, 1200, 0x0000FF, -1, 60, 6);
    });
}
void BM_GradientLinear(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) {
        return f.GradientLinear(100, 200, 1900, 1300, 0x00FF00, 0x800080, 75, 1);
    });
}
// Differs from BM_GradientLinear only in the last argument, 5 instead of 1.
void BM_GradientLinearBands(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) {
        return f.GradientLinear(100, 200, 1900, 1300, 0x00FF00, 0x800080, 75, 5);
    });
}
// A wide light: the workbench's own radius (up to 100 pixels) touches too little to measure.
void BM_Light(benchmark::State& state) {
    run(state, shapeOf(state),
        [](tl::cBitFilter& f) { return f.Light(0.5f, 0.5f, 0.6f, 250, 30); });
}
void BM_Grid(benchmark::State& state) {
    run(state, shapeOf(state),
        [](tl::cBitFilter& f) { return f.Grid(25, 25, true, 0x3060C0, 128); });
}
void BM_NewDoc(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) { return f.NewDoc(10, 20, 30); });
}
void BM_Halftone(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) { return f.HALFTONE(5, 50, 20); });
}
void BM_Pixelize(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) { return f.PIXELIZE(7); });
}
void BM_Tile(benchmark::State& state) {
    run(state, shapeOf(state), [](tl::cBitFilter& f) { return f.TILE(3); });
}
void BM_TileMaskPaste(benchmark::State& state) {
    // The workbench's call: the picture pasted whole onto a canvas, here of the same size.
    const PixelArray mask = tl::bench::benchPicture();
    // The mask is captured by reference; it outlives the lambda's use because run returns before
    // this function does.
    run(state, shapeOf(state),
        [&](tl::cBitFilter& f) { return f.TileMask(mask, 0, 0, false, 0, -1); });
}
void BM_TileMaskTiled(benchmark::State& state) {
    // This 200 x 150 mask is far smaller than the picture, and like the full-size one above it is
    // made outside the timed loop.
    const PixelArray mask = tl::bench::benchPicture(200, 150);
    run(state, shapeOf(state),
        [&](tl::cBitFilter& f) { return f.TileMask(mask, 10, 10, true, 40, 0x102030); });
}
void BM_Texturize(benchmark::State& state) {
    // The 64 x 64 texture comes from the same generator as the picture, so its content is equally
    // varied.
    const PixelArray texture = tl::bench::benchPicture(64, 64);
    run(state, shapeOf(state), [&](tl::cBitFilter& f) { return f.Texturize(texture); });
}
// The grey statistics always run under the full-picture region and take no argument, so they skip
// shapeOf and are registered once each below.
void BM_GetLMax(benchmark::State& state) {
    run(state, RegionShape::Full, [](tl::cBitFilter& f) { return f.GetLMax(); });
}
void BM_GetLMin(benchmark::State& state) {
    run(state, RegionShape::Full, [](tl::cBitFilter& f) { return f.GetLMin(); });
}
void BM_GetLMed(benchmark::State& state) {
    run(state, RegionShape::Full, [](tl::cBitFilter& f) { return f.GetLMed(); });
}

// Argument: 0 full-picture region, 1 ring.
#define TL_BENCH_REGIONS(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
// Each line registers two rows, argument 0 for the full region and 1 for the ring, both reported
// in milliseconds.
TL_BENCH_REGIONS(BM_GradientCircular);
TL_BENCH_REGIONS(BM_GradientCircularRings);
TL_BENCH_REGIONS(BM_GradientLinear);
TL_BENCH_REGIONS(BM_GradientLinearBands);
TL_BENCH_REGIONS(BM_Light);
TL_BENCH_REGIONS(BM_Grid);
TL_BENCH_REGIONS(BM_NewDoc);
TL_BENCH_REGIONS(BM_Halftone);
TL_BENCH_REGIONS(BM_Pixelize);
TL_BENCH_REGIONS(BM_Tile);
TL_BENCH_REGIONS(BM_TileMaskPaste);
TL_BENCH_REGIONS(BM_TileMaskTiled);
TL_BENCH_REGIONS(BM_Texturize);
// Registered without arguments: any argument would be ignored, since these benchmarks fix their
// own region.
BENCHMARK(BM_GetLMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLMin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLMed)->Unit(benchmark::kMillisecond);

} // namespace
