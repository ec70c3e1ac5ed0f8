// Convolution family: any square kernel (MaskFilter) and the fixed 3 x 3 filters SHARPEN,
// SOFTEN, EDGEENHANCE and Blurs.
#include "engine/bit_filter.h"
#include "engine/filters/neighbourhood_kernels.h"
#include "engine/filters/neighbourhood_util.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tl {

using neighbourhood::Checked32;
using neighbourhood::fits32;
using neighbourhood::Quotients;
using neighbourhood::Store;
using neighbourhood::storeByte;
using neighbourhood::sum8;

namespace {

// Sum of the four edge neighbours of channel c around s.
inline int32_t sum4(const uint8_t* s, ptrdiff_t stride, int c) {
    return int32_t(s[c - stride]) + s[c - 4] + s[c + 4] + s[c + stride];
}

using simd::Tap;

// A 3 x 3 filter around the pixel: weight `centre` on it, `edge` on its four edge neighbours
// and `corner` on the four corners.
std::vector<Tap> starTaps(ptrdiff_t st, int32_t centre, int32_t edge, int32_t corner) {
    std::vector<Tap> taps = {{0, centre}};
    if (edge)
        for (ptrdiff_t o : {-st, ptrdiff_t(-4), ptrdiff_t(4), st}) taps.push_back({o, edge});
    if (corner)
        for (ptrdiff_t o : {-st - 4, -st + 4, st - 4, st + 4}) taps.push_back({o, corner});
    return taps;
}

// The vector kernel's plan for taps whose every sum it takes, or nothing.
// `self`: bytes from where the sums start to the pixel written.
std::optional<simd::TapPlan> vectorPlan(const std::vector<Tap>& taps, int64_t den,
                                        const int64_t (&offsets)[3], bool low8,
                                        ptrdiff_t self = 0) {
    if (!simd::neighbourhoodKernels() ||
        simd::tapSumBound(taps.data(), int32_t(taps.size())) > simd::kTapSumLimit)
        return std::nullopt;
    const int32_t off[3] = {int32_t(offsets[0]), int32_t(offsets[1]), int32_t(offsets[2])};
    return simd::TapPlan(taps, int32_t(den), off, low8, self);
}

// Each run of held pixels through the tap kernel: the sums read Bits at the run's own place, the
// results go to the result.
auto tapRuns(const PixelArray& bits, const simd::TapPlan& plan) {
    return [&bits, &plan, k = simd::neighbourhoodKernels()](int32_t y, int32_t x0, int32_t x1,
                                                            PixelArray& out) {
        k->taps(bits.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1, plan);
    };
}

constexpr int64_t kNoOffsets[3] = {0, 0, 0};

} // namespace

// The fixed filters compute (a * C + neighbour term) \ den per channel. For a Factor near the
// ends of its range a step leaves 32 bits; the program's statement then failed and the channel
// kept the value it held before, which the checked paths below reproduce.

PixelArray cBitFilter::SHARPEN(int32_t Factor) {
    if (Bits_.isNull()) return unchanged();
    const int64_t a = 124 - int64_t(Factor), den = 108 - int64_t(Factor);
    // A zero divisor would blacken the region: leave the picture as it is.
    if (den == 0) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    if (std::abs(a) * 255 + 4080 <= std::numeric_limits<int32_t>::max() && fits32(den)) {
        const std::vector<Tap> taps = starTaps(st, int32_t(a), -2, -2);
        if (const auto plan = vectorPlan(taps, den, kNoOffsets, false))
            return spanLoop(1, tapRuns(Bits_, *plan));
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255) - 4080, std::max<int64_t>(0, a * 255), den,
                          0, Store::Clamp);
        return standardLoop(1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            for (int c = 0; c < 3; ++c) d[c] = q(a32 * s[c] - 2 * sum8(s, st, c));
        });
    }
    int32_t v[3] = {0, 0, 0};
    return standardLoop(1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c) {
            Checked32 ck;
            const int64_t n = ck(ck(ck(a) * s[c]) - 2 * sum8(s, st, c));
            const int64_t r = ck(n / ck(den));
            if (ck.ok) v[c] = int32_t(r);
            d[c] = clampByte(v[c]);
        }
    });
}

PixelArray cBitFilter::SOFTEN(int32_t Factor) {
    if (Bits_.isNull()) return unchanged();
    const int64_t a = 101 - int64_t(Factor), den = 105 - int64_t(Factor);
    if (den == 0) return unchanged(); // would blacken the region
    const ptrdiff_t st = Bits_.stride();
    if (std::abs(a) * 255 + 1020 <= std::numeric_limits<int32_t>::max() && fits32(den)) {
        const std::vector<Tap> taps = starTaps(st, int32_t(a), 1, 0);
        if (const auto plan = vectorPlan(taps, den, kNoOffsets, true))
            return spanLoop(1, tapRuns(Bits_, *plan));
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255), std::max<int64_t>(0, a * 255) + 1020, den,
                          0, Store::Low8);
        return standardLoop(1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            for (int c = 0; c < 3; ++c) d[c] = q(a32 * s[c] + sum4(s, st, c));
        });
    }
    int32_t v[3] = {0, 0, 0};
    return standardLoop(1, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c) {
            Checked32 ck;
            const int64_t n = ck(ck(ck(a) * s[c]) + sum4(s, st, c));
            const int64_t r = ck(n / ck(den));
            if (ck.ok) v[c] = int32_t(r);
            d[c] = storeByte(v[c], Store::Low8);
        }
    });
}

PixelArray cBitFilter::EDGEENHANCE(int32_t Factor) {
    if (Bits_.isNull()) return unchanged();
    const int64_t a = int64_t(Factor) + 9, den = int64_t(Factor) + 1;
    if (den == 0) return unchanged(); // would blacken the region
    const ptrdiff_t st = Bits_.stride();
    if (std::abs(a) * 255 + 2040 <= std::numeric_limits<int32_t>::max() && fits32(den)) {
        const std::vector<Tap> taps = starTaps(st, int32_t(a), -1, -1);
        if (const auto plan = vectorPlan(taps, den, kNoOffsets, false))
            return spanLoop(0, tapRuns(Bits_, *plan));
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255) - 2040, std::max<int64_t>(0, a * 255), den,
                          0, Store::Clamp);
        return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            for (int c = 0; c < 3; ++c) d[c] = q(a32 * s[c] - sum8(s, st, c));
        });
    }
    int32_t v[3] = {0, 0, 0};
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        for (int c = 0; c < 3; ++c) {
            Checked32 ck;
            const int64_t n = ck(ck(ck(a) * s[c]) - sum8(s, st, c));
            const int64_t r = ck(n / ck(den));
            if (ck.ok) v[c] = int32_t(r);
            d[c] = clampByte(v[c]);
        }
    });
}

PixelArray cBitFilter::Blurs(int32_t Factor) {
    // The border is two pixels wide: a larger distance would read outside the array.
    if (Bits_.isNull() || Factor < -2 || Factor > 2) return unchanged();
    const ptrdiff_t st = Bits_.stride();
    const ptrdiff_t dx = ptrdiff_t(Factor) * 4, dy = ptrdiff_t(Factor) * st;
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const uint8_t* up = s - dy;
        const uint8_t* dn = s + dy;
        for (int c = 0; c < 3; ++c) {
            const uint32_t sum = uint32_t(up[c - dx]) + up[c] + up[c + dx] + s[c - dx] + s[c + dx] +
                                 dn[c - dx] + dn[c] + dn[c + dx];
            d[c] = uint8_t(sum / 8);
        }
    });
}

PixelArray cBitFilter::MaskFilter(const IntMatrix& mskBits, double Weight, int32_t rFactor,
                                  int32_t gFactor, int32_t bFactor, bool KeepMargins) {
    if (Bits_.isNull()) return unchanged();
    // The kernel is read as (0..N, 0..N) from its row count: it needs at least as many columns.
    if (!mskBits.consistent() || mskBits.rows < 1 || mskBits.cols < mskBits.rows)
        return unchanged();
    const int32_t n = mskBits.rows - 1;
    const int32_t h = n / 2;
    // Without KeepMargins the window reaches h pixels left and above and N - h right and below;
    // the border covers two.
    if (!KeepMargins && n > 4) return unchanged();
    // The divisor is made a whole number first; 0 would leave no result at all.
    const std::optional<int32_t> w = toInt32(Weight);
    if (!w || *w == 0) return unchanged();
    const int64_t den = *w;

    SetRegionBounds(0);
    ProcessingBox b = Box;
    b.xFirst = saturate32(int64_t(b.xFirst) - h);
    b.xLast = saturate32(int64_t(b.xLast) - h);
    b.yFirst = saturate32(int64_t(b.yFirst) - h);
    b.yLast = saturate32(int64_t(b.yLast) - h);
    if (KeepMargins) {
        b.xFirst = std::max(b.xFirst, 0);
        b.yFirst = std::max(b.yFirst, 0);
        b.xLast = saturate32(std::min<int64_t>(b.xLast, int64_t(LastX) - n));
        b.yLast = saturate32(std::min<int64_t>(b.yLast, int64_t(LastY) - n));
    }
    Box = b;
    const RegionMask mask = currentMask();
    const ptrdiff_t st = Bits_.stride();

    std::vector<Tap> taps;
    int64_t posSum = 0, negSum = 0;
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= n; ++i) {
            const int32_t k = mskBits(j, i);
            if (k == 0) continue;
            taps.push_back({ptrdiff_t(j) * st + ptrdiff_t(i) * 4, k});
            (k > 0 ? posSum : negSum) += k;
        }
    const int64_t factors[3] = {bFactor, gFactor, rFactor};
    const int64_t maxFactor =
        std::max({std::abs(factors[0]), std::abs(factors[1]), std::abs(factors[2])});
    const int64_t lo = negSum * 255, hi = posSum * 255;
    const int64_t worst = std::max(-lo, hi);

    PixelArray out = Bits_;
    if (worst <= std::numeric_limits<int32_t>::max() &&
        worst + maxFactor <= std::numeric_limits<int32_t>::max()) {
        // No sum, quotient or offset can leave 32 bits. fn(y, x0, x1) for each run of held
        // centres x0..x1 of the window row y.
        auto eachRun = [&](auto&& fn) {
            for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
                mask.forSpans(y + h, b.xFirst + h, b.xLast + h,
                              [&](int32_t x0, int32_t x1) { fn(y, x0, x1); });
                rowProgress(y);
            }
            raiseProgress(100);
        };
        if (const auto plan = vectorPlan(taps, den, factors, false, ptrdiff_t(h) * (st + 4))) {
            const simd::NeighbourhoodKernels* k = simd::neighbourhoodKernels();
            eachRun([&](int32_t y, int32_t x0, int32_t x1) {
                k->taps(Bits_.pixel(x0 - h, y), out.pixel(x0, y + h), x1 - x0 + 1, *plan);
            });
            return out;
        }
        const std::array<Quotients, 3> q = {Quotients(lo, hi, den, factors[0], Store::Clamp),
                                            Quotients(lo, hi, den, factors[1], Store::Clamp),
                                            Quotients(lo, hi, den, factors[2], Store::Clamp)};
        eachRun([&](int32_t y, int32_t x0, int32_t x1) {
            const uint8_t* win = Bits_.pixel(x0 - h, y);
            uint8_t* d = out.pixel(x0, y + h);
            for (int32_t x = x0; x <= x1; ++x, win += 4, d += 4) {
                int32_t sb = 0, sg = 0, sr = 0;
                for (const Tap& t : taps) {
                    const uint8_t* p = win + t.offset;
                    sb += p[0] * t.weight;
                    sg += p[1] * t.weight;
                    sr += p[2] * t.weight;
                }
                d[0] = q[0](sb);
                d[1] = q[1](sg);
                d[2] = q[2](sr);
            }
        });
        return out;
    }

    // A kernel or offset this large can leave 32 bits; the program's arithmetic then failed
    // and the call returned nothing, so the picture is left as it is. Every window is summed,
    // as before, since a failure anywhere ends the call.
    for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
        for (int32_t x = b.xFirst; x <= b.xLast; ++x) {
            const uint8_t* win = Bits_.pixel(x, y);
            Checked32 ck;
            int64_t s[3] = {0, 0, 0};
            for (int32_t i = 0; i <= n; ++i)
                for (int32_t j = 0; j <= n; ++j) {
                    const uint8_t* p = win + ptrdiff_t(j) * st + ptrdiff_t(i) * 4;
                    const int64_t k = mskBits(j, i);
                    for (int c = 0; c < 3; ++c) s[c] = ck(s[c] + ck(p[c] * k));
                }
            if (!ck.ok) return unchanged();
            if (!mask.contains(x + h, y + h)) continue;
            uint8_t* d = out.pixel(x + h, y + h);
            for (int c = 0; c < 3; ++c) {
                const int64_t v = ck(ck(s[c] / den) + factors[c]);
                if (!ck.ok) return unchanged();
                d[c] = clampByte(v);
            }
        }
        rowProgress(y);
    }
    raiseProgress(100);
    return out;
}

} // namespace tl
