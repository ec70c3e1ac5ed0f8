#pragma once
// Vector kernels of the tone and channel operations. Each changes blue, green and red of a run of
// n pixels in place (the run holds the copy of the source the member starts from), or as said
// below, and keeps the fourth byte. One set per vector path; on the scalar path the members run
// their plain per-pixel code, which these kernels reproduce byte for byte.
#include <cstdint>
#include <optional>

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

// Curves within this limit spill in 16-bit lanes, twice as many at once.
constexpr int32_t kNarrowCurveLimit = 8191;

// Contrast's curve as the kernel takes it, prepared once per call.
// A curve that is a straight line through `centre`, in the fixed point of a rounding multiply of
// 16-bit words: c(v) = centre + (((v - centre) * 2^shift * multiplier + 2^14) >> 15).
struct ContrastLine {
    int32_t centre = 0, shift = 0, multiplier = 0;
};

// The line through `centre` with a slope within a rounding step of `slope` that gives every
// entry, if there is one; a curve built by rounding a line often is one, though rounding exact
// halves to even seldom is.
inline std::optional<ContrastLine> fitLine(const int32_t (&entries)[256], int32_t centre,
                                           double slope) {
    // 255 * 2^7 * 32767 + 2^14 stays below 2^31, as the products of words do.
    constexpr int32_t kMaxShift = 7;
    if (centre < 0 || centre > 255 || !(slope >= 0.0) || slope >= double(1 << kMaxShift))
        return std::nullopt;
    int32_t shift = 0;
    while (slope >= double(1 << shift)) ++shift;
    const double scaled = slope * double(1 << (15 - shift));
    for (const int32_t step : {0, -1, 1}) {
        const int32_t multiplier = int32_t(scaled + 0.5) + step;
        if (multiplier < 0 || multiplier > 32767) continue;
        bool all = true;
        for (int32_t v = 0; v < 256 && all; ++v) {
            const int32_t product = (v - centre) * (1 << shift) * multiplier;
            all = centre + ((product + (1 << 14)) >> 15) == entries[v];
        }
        if (all) return ContrastLine{centre, shift, multiplier};
    }
    return std::nullopt;
}

struct ContrastCurve {
    // Every entry within kSpillCurveLimit.
    explicit ContrastCurve(const int32_t (&entries)[256]) {
        narrow = true;
        for (int i = 0; i < 256; ++i) {
            values[i] = entries[i];
            narrow = narrow && entries[i] >= -kNarrowCurveLimit && entries[i] <= kNarrowCurveLimit;
            low[i] = uint8_t(uint32_t(entries[i]) & 255u);
            high[i] = uint8_t((uint32_t(entries[i]) >> 8) & 255u);
        }
    }
    int32_t values[256];
    bool narrow;                 // every entry within kNarrowCurveLimit
    uint8_t low[256], high[256]; // the two low bytes of each entry, for tables in registers
    std::optional<ContrastLine> line; // the same curve as a line, where it is one
    // Stores past the caches where a path has them, fenced before the kernel returns: for results
    // too large to stay in the caches anyway.
    bool streamed = false;
};

struct PointKernels {
    // Every colour byte through one table of 256 bytes; nullptr on paths without byte tables
    // in registers.
    void (*lookup)(uint8_t* p, int32_t n, const uint8_t* table);
    // Channel c + level[c] (each within -255..255), clamped to 0..255.
    void (*levels)(uint8_t* p, int32_t n, const int32_t* level);
    void (*remap)(uint8_t* p, int32_t n, const ChannelMap& map);
    // White where the grey average (B + G + R) \ 3 is above `factor`, black elsewhere.
    void (*threshold)(uint8_t* p, int32_t n, int32_t factor);
    // The sum of the grey averages of n pixels; reads only.
    uint64_t (*greySum)(const uint8_t* p, int32_t n);
    // Blue, green and red all become min(nearest(w0 B + w1 G + w2 R), 255), the products of
    // doubles added in that order; nullptr where the members' own tables are as fast.
    void (*weightedGrey)(uint8_t* p, int32_t n, const double* w);
    // The same grey of each pixel into level[0 .. n); reads only; nullptr as weightedGrey.
    void (*weightedLevels)(const uint8_t* p, int32_t n, const double* w, uint8_t* level);
    // Each channel of the n pixels at src through Contrast's curve, then the spill rule and the
    // clamp, into dst, the fourth byte copied; dst does not overlap src.
    void (*contrast)(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve);
};

// The active path's kernels; nullptr on the scalar path.
const PointKernels* pointKernels();

} // namespace tl::simd
