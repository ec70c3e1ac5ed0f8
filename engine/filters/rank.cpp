// Rank filters: the minimum or maximum of each channel over a small neighbourhood.
#include "engine/bit_filter.h"
#include "engine/filters/neighbourhood_util.h"
#include "engine/filters/simd.h"

#include <algorithm>

namespace tl {

namespace {

using simd::u8x16;

struct Max {
    uint8_t operator()(uint8_t a, uint8_t b) const { return a < b ? b : a; }
    u8x16 operator()(u8x16 a, u8x16 b) const { return simd::max(a, b); }
};
struct Min {
    uint8_t operator()(uint8_t a, uint8_t b) const { return b < a ? b : a; }
    u8x16 operator()(u8x16 a, u8x16 b) const { return simd::min(a, b); }
};

// Runs `op` over the pixels at the byte offsets `taps` (the pixel itself included) for the
// `count` pixels from src on, writing blue, green and red to dst; four pixels at a time, the
// fourth byte of each kept as copied.
template <size_t N, class Op>
void rankRun(const uint8_t* src, uint8_t* dst, int32_t count, const ptrdiff_t (&taps)[N], Op op) {
    constexpr uint8_t keep[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const u8x16 keepMask = simd::load<u8x16>(keep);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, src += 16, dst += 16) {
        u8x16 v = simd::load<u8x16>(src + taps[0]);
        for (size_t k = 1; k < N; ++k) v = op(v, simd::load<u8x16>(src + taps[k]));
        simd::store(dst, simd::select(keepMask, simd::load<u8x16>(dst), v));
    }
    for (; i < count; ++i, src += 4, dst += 4)
        for (int c = 0; c < 3; ++c) {
            uint8_t v = src[taps[0] + c];
            for (size_t k = 1; k < N; ++k) v = op(v, src[taps[k] + c]);
            dst[c] = v;
        }
}

} // namespace

// The nine pixels of the 3 x 3 block. DILATE starts from 0 and ERODE from 255, which neither
// maximum nor minimum of bytes can change.
PixelArray cBitFilter::DILATE() {
    if (Bits_.isNull()) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    const ptrdiff_t taps[9] = {-st - 4, -st, -st + 4, -4, 0, 4, st - 4, st, st + 4};
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Max{});
    });
}

PixelArray cBitFilter::ERODE() {
    if (Bits_.isNull()) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    const ptrdiff_t taps[9] = {-st - 4, -st, -st + 4, -4, 0, 4, st - 4, st, st + 4};
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Min{});
    });
}

// fltType 0 takes the minimum at margin 1, 1 the maximum at margin 0. Any other type would run
// at a margin below 0 and read outside the array: the picture is left as it is.
PixelArray cBitFilter::rankFive(int32_t fltType, const ptrdiff_t (&taps)[5]) {
    if (Bits_.isNull() || (fltType != 0 && fltType != 1)) return unchanged();
    if (fltType == 0)
        return spanLoop(1, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
            rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Min{});
        });
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Max{});
    });
}

PixelArray cBitFilter::RankFilterN4(int32_t fltType) {
    const ptrdiff_t st = Bits_.stride();
    const ptrdiff_t taps[5] = {0, -st, -4, 4, st};
    return rankFive(fltType, taps);
}

PixelArray cBitFilter::RankFilterND(int32_t fltType) {
    const ptrdiff_t st = Bits_.stride();
    const ptrdiff_t taps[5] = {0, -st - 4, -st + 4, st - 4, st + 4};
    return rankFive(fltType, taps);
}

} // namespace tl
