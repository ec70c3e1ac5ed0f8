#pragma once
// Shared set-up of the engine benchmarks: a 2048 x 1536 picture of varied content, and a
// filter holding it under a full-picture region, a region that is not a rectangle, or none.
#include "engine/bit_filter.h"
#include "platform/core/gdi_region.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace tl::bench {

constexpr int32_t kWidth = 2048, kHeight = 1536;

inline PixelArray benchPicture(int32_t w = kWidth, int32_t h = kHeight) {
    PixelArray px(w, h);
    uint32_t s = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            uint8_t* p = px.pixel(x, y);
            p[0] = uint8_t((x + (s >> 28)) & 255);
            p[1] = uint8_t((y + (s >> 26)) & 255);
            p[2] = uint8_t(((x ^ y) + (s >> 24)) & 255);
            p[3] = 0;
        }
    return px;
}

// None: no region handed in, for the members that take the whole picture.
enum class RegionShape { Full, Ring, None };

// Owns the filter and its region for one benchmark.
class BenchFilter {
public:
    explicit BenchFilter(RegionShape shape = RegionShape::Full, int32_t w = kWidth,
                         int32_t h = kHeight) {
        filter.setBits(benchPicture(w, h));
        if (shape == RegionShape::None) return;
        region_ = CreateRectRgn(0, 0, w, h);
        if (shape == RegionShape::Ring) {
            const HRGN hole = CreateRectRgn(w / 4, h / 4, w * 3 / 4, h * 3 / 4);
            CombineRgn(region_, region_, hole, RegionOp::Diff);
            DeleteObject(hole);
        }
        filter.BitsRegion(region_);
    }
    ~BenchFilter() {
        if (region_) DeleteObject(region_);
    }
    cBitFilter filter;

private:
    HRGN region_ = 0;
};

// Reports megapixels per second for a benchmark that processes one picture per iteration.
inline void setPixelRate(benchmark::State& state, int32_t w = kWidth, int32_t h = kHeight) {
    state.counters["MP/s"] = benchmark::Counter(double(w) * h / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

} // namespace tl::bench
