#pragma once
// A region resolved once per image-function call and clipped to the picture: point tests in
// constant time when the region is one rectangle, and the spans of a row for the loops.
#include "platform/core/gdi_region.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tl {

class RegionMask {
public:
    RegionMask() = default;
    // The region behind the handle intersected with `clip`; an unknown handle gives no pixels.
    RegionMask(HRGN handle, const Rect& clip);

    bool empty() const { return IsRectEmpty(box_); }
    const Rect& box() const { return box_; }
    bool isRect() const { return isRect_; }

    bool contains(int32_t x, int32_t y) const {
        if (!PtInRect(box_, x, y)) return false;
        return isRect_ || region_.contains(x, y);
    }

    // Calls fn(a, b) for each run of columns a..b (inclusive) of row y that the region holds
    // within x0..x1, left to right.
    template <class Fn> void forSpans(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const {
        if (y < box_.top || y >= box_.bottom) return;
        x0 = std::max(x0, box_.left);
        x1 = std::min(x1, box_.right - 1);
        if (x0 > x1) return;
        if (isRect_) {
            fn(x0, x1);
            return;
        }
        const RegionBand* band = region_.bandAt(y);
        if (!band) return;
        for (size_t i = 0; i + 1 < band->spans.size(); i += 2) {
            const int32_t a = std::max(x0, band->spans[i]);
            const int32_t b = std::min(x1, band->spans[i + 1] - 1);
            if (a <= b) fn(a, b);
        }
    }

private:
    Rect box_{};
    bool isRect_ = true;
    Region region_;
};

} // namespace tl
