// Neighbourhood filters on 2048 x 1536: convolution, rank, edge and block smoothing.
#include "bench_util.h"
#include "engine/kernels.h"

#include <functional>

namespace {

using tl::bench::BenchFilter;
using tl::bench::RegionShape;

// Builds the filter once outside the loop and keeps each returned array from being optimised away.
void run(benchmark::State& state, const std::function<tl::PixelArray(tl::cBitFilter&)>& call,
         RegionShape shape = RegionShape::Full) {
    BenchFilter b(shape);
    for (auto _ : state) benchmark::DoNotOptimize(call(b.filter));
    tl::bench::setPixelRate(state);
}

// EXPR becomes the lambda's return value, with f naming the prepared filter.
#define TL_NB_BENCH(NAME, EXPR)                                                                    \
    void BM_##NAME(benchmark::State& state) {                                                      \
        run(state, [](tl::cBitFilter& f) { return EXPR; });                                        \
    }                                                                                              \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)

// Copied from the kernel table during static initialisation, before any benchmark runs; each
// pointer GetKernel returns is dereferenced unchecked, so every index used must exist in that
// table.
const tl::KernelDef kBump = *tl::GetKernel(6);
const tl::KernelDef kBox5 = *tl::GetKernel(1);
const tl::KernelDef kEdge = *tl::GetKernel(8);

TL_NB_BENCH(MaskFilter_Bump3x3, f.MaskFilter(kBump.Kernel, kBump.Divisor, 0, 0, 0, true));
TL_NB_BENCH(MaskFilter_Box5x5, f.MaskFilter(kBox5.Kernel, kBox5.Divisor));
TL_NB_BENCH(MaskFilter_Edge3x3, f.MaskFilter(kEdge.Kernel, kEdge.Divisor, 255, 255, 255));
TL_NB_BENCH(SHARPEN, f.SHARPEN(50));
TL_NB_BENCH(SOFTEN, f.SOFTEN(50));
TL_NB_BENCH(EDGEENHANCE, f.EDGEENHANCE(10));
TL_NB_BENCH(Blurs, f.Blurs(2));
TL_NB_BENCH(DILATE, f.DILATE());
TL_NB_BENCH(ERODE, f.ERODE());
TL_NB_BENCH(RankFilterN4, f.RankFilterN4(0));
TL_NB_BENCH(RankFilterND, f.RankFilterND(1));
TL_NB_BENCH(CONTOUR, f.CONTOUR(128, 0x00FF8040));
TL_NB_BENCH(SKETCH, f.SKETCH(128, false, 0x00FF8040));
TL_NB_BENCH(EMBOSS, f.EMBOSS(10));
TL_NB_BENCH(Engrave, f.Engrave(10));
TL_NB_BENCH(RELIEF, f.RELIEF());
TL_NB_BENCH(Dissolve, f.Dissolve());
TL_NB_BENCH(PAINTING, f.PAINTING());
TL_NB_BENCH(StuckiBW, f.StuckiBW(10));

// A region that is not a rectangle, for the members with their own loops.
void BM_MaskFilter_Bump3x3_Ring(benchmark::State& state) {
    // Same call as MaskFilter_Bump3x3, but over a Ring region, so the two rows show the cost of a
    // non-rectangular region.
    run(
        state,
        [](tl::cBitFilter& f) { return f.MaskFilter(kBump.Kernel, kBump.Divisor, 0, 0, 0, true); },
        RegionShape::Ring);
}
BENCHMARK(BM_MaskFilter_Bump3x3_Ring)->Unit(benchmark::kMillisecond);

void BM_StuckiBW_Ring(benchmark::State& state) {
    // Ring counterpart of the StuckiBW row, with the same argument.
    run(
        state, [](tl::cBitFilter& f) { return f.StuckiBW(10); }, RegionShape::Ring);
}
BENCHMARK(BM_StuckiBW_Ring)->Unit(benchmark::kMillisecond);

void BM_Dissolve_Ring(benchmark::State& state) {
    // Ring counterpart of the Dissolve row.
    run(
        state, [](tl::cBitFilter& f) { return f.Dissolve(); }, RegionShape::Ring);
}
BENCHMARK(BM_Dissolve_Ring)->Unit(benchmark::kMillisecond);

} // namespace
