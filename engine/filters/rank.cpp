// Rank filters: the minimum or maximum of each channel over a small neighbourhood.
#include "engine/bit_filter.h"

#include <algorithm>

namespace tl {

namespace {

struct Max {
    uint8_t operator()(uint8_t a, uint8_t b) const { return a < b ? b : a; }
};
struct Min {
    uint8_t operator()(uint8_t a, uint8_t b) const { return b < a ? b : a; }
};

// Offsets (in bytes) of the five pixels a plus or a diagonal cross compares.
struct Five {
    ptrdiff_t o[4];
};

template <class Op> inline uint8_t rank9(const uint8_t* s, ptrdiff_t st, int c, Op op) {
    const uint8_t* up = s - st;
    const uint8_t* dn = s + st;
    const uint8_t a = op(op(up[c - 4], up[c]), up[c + 4]);
    const uint8_t m = op(op(s[c - 4], s[c]), s[c + 4]);
    const uint8_t z = op(op(dn[c - 4], dn[c]), dn[c + 4]);
    return op(op(a, m), z);
}

} // namespace

PixelArray cBitFilter::DILATE() {
    if (Bits_.isNull()) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c) d[c] = rank9(s, st, c, Max{});
    });
}

PixelArray cBitFilter::ERODE() {
    if (Bits_.isNull()) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c) d[c] = rank9(s, st, c, Min{});
    });
}

namespace {

template <class Op> inline void rank5(const uint8_t* s, uint8_t* d, const Five& f, Op op) {
    for (int c = 0; c < 3; ++c)
        d[c] = op(op(op(s[c + f.o[0]], s[c + f.o[1]]), op(s[c], s[c + f.o[2]])), s[c + f.o[3]]);
}

} // namespace

// fltType 0 takes the minimum at margin 1, 1 the maximum at margin 0. Any other type would run
// at a margin below 0 and read outside the array: the picture is left as it is.

PixelArray cBitFilter::RankFilterN4(int32_t fltType) {
    if (Bits_.isNull() || (fltType != 0 && fltType != 1)) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    const Five f{{-st, -4, 4, st}};
    if (fltType == 0)
        return standardLoop(
            1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) { rank5(s, d, f, Min{}); });
    return standardLoop(
        0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) { rank5(s, d, f, Max{}); });
}

PixelArray cBitFilter::RankFilterND(int32_t fltType) {
    if (Bits_.isNull() || (fltType != 0 && fltType != 1)) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    const Five f{{-st - 4, -st + 4, st - 4, st + 4}};
    if (fltType == 0)
        return standardLoop(
            1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) { rank5(s, d, f, Min{}); });
    return standardLoop(
        0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) { rank5(s, d, f, Max{}); });
}

} // namespace tl
