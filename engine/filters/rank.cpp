// Rank filters: the minimum or maximum of each channel over a small neighbourhood.
#include "engine/bit_filter.h"
#include "engine/filters/neighbourhood_util.h"
#include "engine/filters/simd.h"

#include <algorithm>
#include <cstdint>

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

// fltType 0 takes the minimum at margin 1, 1 the maximum at margin 0. Any other type compares
// nothing and writes black at margin 1 - fltType: a negative margin widens the box past the
// region, but only the pixels the region holds are written. A type whose box would reach further
// beyond the picture than the largest picture side is refused: no pixel can lie out there, and
// its empty rows would keep the progress rule running for minutes.
PixelArray cBitFilter::rankFive(int32_t fltType, const ptrdiff_t (&taps)[5]) {
    if (Bits_.isNull()) return unchanged();
    if (fltType == 0)
        return spanLoop(1, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
            rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Min{});
        });
    if (fltType == 1)
        return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
            rankRun(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, taps, Max{});
        });
    const int64_t margin = 1 - int64_t(fltType);
    if (margin < -int64_t(PixelArray::kMaxSide)) return unchanged();
    // A margin past 32 bits leaves the box empty, as the largest one does.
    return spanLoop(int32_t(std::min<int64_t>(margin, INT32_MAX)),
                    [](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
                        uint8_t* d = out.pixel(x0, y);
                        for (int32_t x = x0; x <= x1; ++x, d += 4) d[0] = d[1] = d[2] = 0;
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
