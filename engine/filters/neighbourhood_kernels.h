#pragma once
// Vector kernels of the neighbourhood filters: weighted sums over a list of taps with a divisor
// (MaskFilter, SHARPEN, SOFTEN, EDGEENHANCE) and the diagonal relief of EMBOSS and Engrave. Each
// reads the source array and writes a run of n pixels of the result, blue, green and red new and
// the fourth byte the source's, which the result, a copy of the source, already holds there. One
// set per vector path; on the scalar path the members run their plain per-pixel code, which these
// kernels reproduce byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tl::simd {

struct Tap {
    ptrdiff_t offset; // bytes from the pixel the sums start from
    int32_t weight;
};

// Every weighted sum the tap kernel meets must lie within this magnitude: its quotients, taken
// in single precision, are then exact.
constexpr int64_t kTapSumLimit = int64_t(1) << 23;

// The largest magnitude any partial weighted sum of bytes over the taps can reach.
inline int64_t tapSumBound(const Tap* taps, int32_t count) {
    int64_t lo = 0, hi = 0;
    for (int32_t k = 0; k < count; ++k)
        (taps[k].weight < 0 ? lo : hi) += int64_t(taps[k].weight) * 255;
    return hi > -lo ? hi : -lo;
}

// channel = sum \ divisor + offset[channel], then clamped to 0..255 or its low 8 bits kept.
// Every sum must lie within kTapSumLimit, every quotient plus its offset within 32 bits. The
// taps are held in groups of one weight, so the kernel adds the bytes of a group and multiplies
// once: the order of an exact sum does not change it.
struct TapPlan {
    struct Group {
        int32_t weight, first, last; // taps[first .. last)
    };
    TapPlan(std::vector<Tap> all, int32_t divisor_, const int32_t (&offset_)[3], bool low8_,
            ptrdiff_t self_)
        : taps(std::move(all)), divisor(divisor_), offset{offset_[0], offset_[1], offset_[2]},
          low8(low8_), self(self_), bound(tapSumBound(taps.data(), int32_t(taps.size()))) {
        std::stable_sort(taps.begin(), taps.end(),
                         [](const Tap& a, const Tap& b) { return a.weight < b.weight; });
        for (int32_t i = 0; i < int32_t(taps.size()); ++i)
            if (groups.empty() || groups.back().weight != taps[size_t(i)].weight)
                groups.push_back({taps[size_t(i)].weight, i, i + 1});
            else
                groups.back().last = i + 1;
    }
    std::vector<Tap> taps;
    std::vector<Group> groups;
    int32_t divisor; // not 0
    int32_t offset[3];
    bool low8;
    // Bytes from where the sums start to the pixel written, whose fourth byte the result keeps
    // (the result began as a copy of the source).
    ptrdiff_t self;
    int64_t bound; // tapSumBound of the taps
};

// EMBOSS (sign 1: d = C - C(1, 1)) and Engrave (sign -1): t = |d * depth + 128| rounded half
// to even per channel, and the grey (t blue + t green + t red) \ 3 clamped to 255. Every t of
// `table` (indexed d + 255) must exist, and three of them must add up within 32 bits.
struct ReliefPlan {
    double depth; // Factor / 10 as held in single precision
    int32_t sign;
    const int32_t* table; // 511 entries, for runs shorter than a vector
};

struct NeighbourhoodKernels {
    // Sums for pixels src .. src + 4 (n - 1), each over src + tap offsets, into dst.
    void (*taps)(const uint8_t* src, uint8_t* dst, int32_t n, const TapPlan& plan);
    // Relief of pixels src .. against the pixels one row and one column on, into dst.
    void (*relief)(const uint8_t* src, uint8_t* dst, int32_t n, ptrdiff_t stride,
                   const ReliefPlan& plan);
};

// The active path's kernels; nullptr on the scalar path.
const NeighbourhoodKernels* neighbourhoodKernels();

} // namespace tl::simd
