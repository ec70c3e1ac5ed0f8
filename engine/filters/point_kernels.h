#pragma once
// Vector kernels of the tone and channel operations. Each changes blue, green and red of a run of
// n pixels in place (the run holds the copy of the source the member starts from) and keeps the
// fourth byte. One set per vector path; on the scalar path the members run their plain per-pixel
// code, which these kernels reproduce byte for byte.
#include <cstdint>

namespace tl::simd {

// Output channel c (0 blue, 1 green, 2 red) becomes (channel bank[c] ^ flip[c]) & keep[c].
struct ChannelMap {
    int32_t bank[3]; // 0 to 2
    uint8_t flip[3];
    uint8_t keep[3];
};

// The largest magnitude of a Contrast curve entry the vector spill rule takes: no value of the
// rule then leaves 32 bits.
constexpr int32_t kSpillCurveLimit = 1 << 29;

struct PointKernels {
    // Every colour byte through one table of 256 bytes.
    void (*lookup)(uint8_t* p, int32_t n, const uint8_t* table);
    // Channel c + level[c] (each within -255..255), clamped to 0..255.
    void (*levels)(uint8_t* p, int32_t n, const int32_t* level);
    void (*remap)(uint8_t* p, int32_t n, const ChannelMap& map);
    // White where the grey average (B + G + R) \ 3 is above `factor`, black elsewhere.
    void (*threshold)(uint8_t* p, int32_t n, int32_t factor);
    // The sum of the grey averages of n pixels; reads only.
    uint64_t (*greySum)(const uint8_t* p, int32_t n);
    // Each channel through Contrast's curve of 256 entries (within kSpillCurveLimit), then the
    // spill rule and the clamp.
    void (*contrast)(uint8_t* p, int32_t n, const int32_t* curve);
};

// The active path's kernels; nullptr on the scalar path.
const PointKernels* pointKernels();

} // namespace tl::simd
