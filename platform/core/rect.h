#pragma once
// Rectangles: right and bottom edges excluded.
#include <algorithm>
#include <cstdint>

namespace tl {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline void SetRect(Rect& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    r = {l, t, rt, b};
}
inline bool IsRectEmpty(const Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline bool PtInRect(const Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// Empty results come out as (0, 0, 0, 0); the return value tells whether they overlap.
inline bool IntersectRect(Rect& dst, const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) {
        dst = {};
        return false;
    }
    dst = r;
    return true;
}

} // namespace tl
