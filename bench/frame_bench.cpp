// The cost of the array copies every image function pays, as a floor for the others.
#include "bench_util.h"

namespace {

void BM_BitsCopy(benchmark::State& state) {
    tl::bench::BenchFilter b;
    for (auto _ : state) benchmark::DoNotOptimize(b.filter.Bits());
    tl::bench::setPixelRate(state);
}
BENCHMARK(BM_BitsCopy)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A 12-megapixel picture: arrays of this size are past the C library's largest mapping
// threshold, so every fresh array would pay the first touch of new pages.
void BM_Invert12MP(benchmark::State& state) {
    tl::bench::BenchFilter b(tl::bench::RegionShape::Full, 4000, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(b.filter.Invert());
    tl::bench::setPixelRate(state, 4000, 3000);
}
BENCHMARK(BM_Invert12MP)->Unit(benchmark::kMillisecond);

} // namespace
