// Edge and relief operations: thresholded edge images (CONTOUR, SKETCH), grey reliefs from one
// diagonal difference (EMBOSS, Engrave) and the shaded RELIEF.
#include "engine/bit_filter.h"
#include "engine/filters/neighbourhood_kernels.h"
#include "engine/filters/neighbourhood_util.h"
#include "engine/filters/simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace tl {

using neighbourhood::Checked32;
using neighbourhood::sum8;

namespace {

// The three colour bytes of a 0x00BBGGRR value, in pixel order blue, green, red.
std::array<uint8_t, 3> colourBytes(int32_t colour) {
    const uint32_t u = uint32_t(colour);
    return {uint8_t((u >> 16) & 255), uint8_t((u >> 8) & 255), uint8_t(u & 255)};
}

} // namespace

namespace {

using simd::i16x8;

// Two pixels' bytes as signed 16-bit lanes.
inline i16x8 lanes(const uint8_t* p) {
    return i16x8(simd::widen(p));
}

// 8 * C - S8 + 255 for the eight bytes of two pixels (-1785..2295).
inline i16x8 edgeLanes(const uint8_t* s, ptrdiff_t st) {
    const i16x8 s8 = lanes(s - st - 4) + lanes(s - st) + lanes(s - st + 4) + lanes(s - 4) +
                     lanes(s + 4) + lanes(s + st - 4) + lanes(s + st) + lanes(s + st + 4);
    return lanes(s) * 8 - s8 + 255;
}

// The same for one pixel, channel by channel.
inline int32_t edgeValue(const uint8_t* s, ptrdiff_t st, int c) {
    return 8 * int32_t(s[c]) - sum8(s, st, c) + 255;
}

} // namespace

PixelArray cBitFilter::CONTOUR(int32_t Factor, int32_t BackColor) {
    if (Bits_.isNull()) return unchanged();
    const auto col = colourBytes(BackColor);
    const ptrdiff_t st = Bits_.stride();
    // v holds the three clamped values of one pixel.
    auto finish = [&](const int32_t* v, uint8_t* d) {
        if ((v[0] + v[1] + v[2]) / 3 >= Factor) {
            d[0] = col[0];
            d[1] = col[1];
            d[2] = col[2];
        } else {
            d[0] = uint8_t(v[0]);
            d[1] = uint8_t(v[1]);
            d[2] = uint8_t(v[2]);
        }
    };
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        const uint8_t* s = Bits_.pixel(x0, y);
        uint8_t* d = out.pixel(x0, y);
        int32_t x = x0;
        for (; x + 1 <= x1; x += 2, s += 8, d += 8) {
            const i16x8 v = simd::clamp255(edgeLanes(s, st));
            const int32_t a[3] = {v[0], v[1], v[2]}, b[3] = {v[4], v[5], v[6]};
            finish(a, d);
            finish(b, d + 4);
        }
        for (; x <= x1; ++x, s += 4, d += 4) {
            int32_t v[3];
            for (int c = 0; c < 3; ++c) v[c] = clampByte(edgeValue(s, st, c));
            finish(v, d);
        }
    });
}

PixelArray cBitFilter::SKETCH(int32_t Factor, bool BW, int32_t BackColor) {
    if (Bits_.isNull()) return unchanged();
    const auto col = colourBytes(BackColor);
    const ptrdiff_t st = Bits_.stride();
    // sum: the three unclamped values of one pixel added.
    auto finish = [&](int32_t sum, uint8_t* d) {
        const bool paint = sum / 3 > Factor;
        if (BW) {
            d[0] = d[1] = d[2] = paint ? 255 : 0;
        } else if (paint) {
            d[0] = col[0];
            d[1] = col[1];
            d[2] = col[2];
        }
    };
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        const uint8_t* s = Bits_.pixel(x0, y);
        uint8_t* d = out.pixel(x0, y);
        int32_t x = x0;
        for (; x + 1 <= x1; x += 2, s += 8, d += 8) {
            const i16x8 v = edgeLanes(s, st);
            finish(int32_t(v[0]) + v[1] + v[2], d);
            finish(int32_t(v[4]) + v[5] + v[6], d + 4);
        }
        for (; x <= x1; ++x, s += 4, d += 4)
            finish(edgeValue(s, st, 0) + edgeValue(s, st, 1) + edgeValue(s, st, 2), d);
    });
}

namespace {

// depth = Factor / 10, held in single precision.
float reliefDepth(int32_t factor) {
    return toSingle(double(factor) / 10.0);
}

// t = |d * depth + 128| to the nearest whole number, for every difference d = -255..255; no
// value where it does not fit 32 bits (the program's statement failed there).
std::array<std::optional<int32_t>, 511> reliefTable(int32_t factor) {
    const float depth = reliefDepth(factor);
    std::array<std::optional<int32_t>, 511> t;
    for (int32_t d = -255; d <= 255; ++d)
        t[size_t(d + 255)] = toInt32(std::fabs(double(d) * double(depth) + 128.0));
    return t;
}

} // namespace

// EMBOSS (sign +1: C - C(1, 1)) and Engrave (sign -1: C(1, 1) - C). The last column and the last
// row repeat the result beside and above them. A t that did not fit, or a sum of the three that
// left 32 bits, kept the value it held before, as the program's failing statements did.
PixelArray cBitFilter::reliefFilter(int32_t Factor, int sign) {
    if (Bits_.isNull()) return unchanged();
    const auto table = reliefTable(Factor);
    const ptrdiff_t st = Bits_.stride();
    const int32_t lastX = LastX, lastY = LastY;
    // The vector kernel takes factors where every t exists and no three add past 32 bits, which
    // leaves no value to carry from one pixel to the next.
    std::array<int32_t, 511> whole{};
    bool vector = simd::neighbourhoodKernels() != nullptr;
    for (size_t i = 0; i < table.size() && vector; ++i) {
        vector = table[i] && *table[i] <= std::numeric_limits<int32_t>::max() / 3;
        if (vector) whole[i] = *table[i];
    }
    if (vector) {
        const simd::ReliefPlan plan = {double(reliefDepth(Factor)), sign, whole.data()};
        const simd::NeighbourhoodKernels* k = simd::neighbourhoodKernels();
        return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
            // The last row and column repeat results left of and above them, in loop order.
            auto repeat = [&](int32_t x) {
                uint8_t* d = out.pixel(x, y);
                const uint8_t* from = x == lastX ? d - 4 : d - st;
                d[0] = from[0];
                d[1] = from[1];
                d[2] = from[2];
            };
            if (y == lastY) {
                for (int32_t x = x0; x <= x1; ++x) repeat(x);
                return;
            }
            const int32_t end = std::min(x1, lastX - 1);
            if (x0 <= end) k->relief(Bits_.pixel(x0, y), out.pixel(x0, y), end - x0 + 1, st, plan);
            if (x1 == lastX) repeat(x1);
        });
    }
    int32_t t[3] = {0, 0, 0};
    int32_t g = 0;
    return standardLoop(0, [&](int32_t x, int32_t y, const uint8_t* s, uint8_t* d) {
        if (x == lastX || y == lastY) {
            const uint8_t* from = x == lastX ? d - 4 : d - st;
            d[0] = from[0];
            d[1] = from[1];
            d[2] = from[2];
            return;
        }
        const uint8_t* diag = s + st + 4;
        for (int c = 0; c < 3; ++c) {
            const int32_t diff = sign * (int32_t(s[c]) - diag[c]);
            if (const auto& v = table[size_t(diff + 255)]) t[c] = *v;
        }
        Checked32 ck;
        const int64_t sum = ck(ck(int64_t(t[0]) + t[1]) + t[2]);
        if (ck.ok) g = int32_t(sum / 3);
        d[0] = d[1] = d[2] = clampByte(g);
    });
}

PixelArray cBitFilter::EMBOSS(int32_t Factor) {
    return reliefFilter(Factor, 1);
}

PixelArray cBitFilter::Engrave(int32_t Factor) {
    return reliefFilter(Factor, -1);
}

PixelArray cBitFilter::RELIEF() {
    if (Bits_.isNull()) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    constexpr uint8_t keep[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    const simd::u8x8 keepMask = simd::load<simd::u8x8>(keep);
    return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        const uint8_t* s = Bits_.pixel(x0, y);
        uint8_t* d = out.pixel(x0, y);
        int32_t x = x0;
        for (; x + 1 <= x1; x += 2, s += 8, d += 8) {
            const i16x8 v = lanes(s) + lanes(s - st - 4) * 2 + lanes(s - st) + lanes(s - 4) -
                            lanes(s + 4) - lanes(s + st) - lanes(s + st + 4) * 2;
            // Division truncating toward zero, lane by lane.
            const i16x8 r = simd::clamp255(v / 2 + 50);
            const simd::u8x8 old = simd::load<simd::u8x8>(d);
            simd::store(d, (simd::narrow(simd::u16x8(r)) & ~keepMask) | (old & keepMask));
        }
        for (; x <= x1; ++x, s += 4, d += 4) {
            const uint8_t* up = s - st;
            const uint8_t* dn = s + st;
            for (int c = 0; c < 3; ++c) {
                const int32_t v = int32_t(s[c]) + 2 * up[c - 4] + up[c] + s[c - 4] - s[c + 4] -
                                  dn[c] - 2 * dn[c + 4];
                d[c] = clampByte(v / 2 + 50);
            }
        }
    });
}

} // namespace tl
