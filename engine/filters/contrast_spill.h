#pragma once
// Contrast's spill rule: a channel pushed out of range hands half its excess, of either sign, to
// the other two. Shared by the plain per-pixel code and the vector kernels' rare fallback.
#include "platform/core/numeric.h"

#include <cstdint>

namespace tl::contrast {

// Cycles the rule runs at most; each halves what is passed on, so a handful end it, and the
// cap and final clamp only guard against a value the loop could not settle.
constexpr int kMaxCycles = 128;

inline void spill(int64_t& b, int64_t& g, int64_t& r) {
    auto out = [](int64_t v) { return v < 0 || v > 255; };
    for (int cycle = 0; cycle < kMaxCycles && (out(b) || out(g) || out(r)); ++cycle) {
        if (b <= 0 && g <= 0 && r <= 0) b = g = r = 0;
        if (b >= 255 && g >= 255 && r >= 255) b = g = r = 255;
        if (b < 0) {
            g += b / 2;
            r += b / 2;
            b = 0;
        }
        if (b > 255) {
            g += (b - 255) / 2;
            r += (b - 255) / 2;
            b = 255;
        }
        if (g < 0) {
            b += g / 2;
            r += g / 2;
            g = 0;
        }
        if (g > 255) {
            b += (g - 255) / 2;
            r += (g - 255) / 2;
            g = 255;
        }
        if (r < 0) {
            g += r / 2;
            b += r / 2;
            r = 0;
        }
        if (r > 255) {
            g += (r - 255) / 2;
            b += (r - 255) / 2;
            r = 255;
        }
    }
    b = clampByte(b);
    g = clampByte(g);
    r = clampByte(r);
}

} // namespace tl::contrast
