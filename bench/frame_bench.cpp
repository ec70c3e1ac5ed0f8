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
