#pragma once
// Contrast's spill rule: a channel pushed out of range hands half its excess, of either sign, to
// the other two. The plain per-pixel code; the vector kernels give its bytes lane by lane (see
// openLanes in point_kernels.inl for how they finish).
#include "platform/core/numeric.h"

#include <cstdint>

namespace tl::contrast {

// Cycles the rule runs at most; each halves what is passed on, so a handful end it, and the
// cap and final clamp only guard against a value the loop could not settle.
constexpr int kMaxCycles = 128;

// A channel below 0 or above 255 goes to that end and hands half its excess, truncated toward
// zero, to each of the other two.
inline void pass(int64_t& from, int64_t& to1, int64_t& to2) {
    if (from < 0) {
        to1 += from / 2;
        to2 += from / 2;
        from = 0;
    }
    if (from > 255) {
        to1 += (from - 255) / 2;
        to2 += (from - 255) / 2;
        from = 255;
    }
}

inline void spill(int64_t& b, int64_t& g, int64_t& r) {
    auto out = [](int64_t v) { return v < 0 || v > 255; };
    for (int cycle = 0; cycle < kMaxCycles && (out(b) || out(g) || out(r)); ++cycle) {
        if (b <= 0 && g <= 0 && r <= 0) b = g = r = 0;
        if (b >= 255 && g >= 255 && r >= 255) b = g = r = 255;
        pass(b, g, r);
        pass(g, b, r);
        pass(r, g, b);
    }
    b = clampByte(b);
    g = clampByte(g);
    r = clampByte(r);
}

} // namespace tl::contrast
