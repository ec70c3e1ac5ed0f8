// Convolution family: any square kernel (MaskFilter) and the fixed 3 x 3 filters SHARPEN,
// SOFTEN, EDGEENHANCE and Blurs.
#include "engine/bit_filter.h"
#include "engine/filters/neighbourhood_util.h"
#include "engine/filters/simd.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

struct Tap {
    ptrdiff_t offset; // bytes from the pixel the sums start from
    int32_t weight;
};

// Weighted sums over taps whose every partial sum fits 16 bits (the sums of a subset of the
// taps lie between the sums of the negative and of the positive weights), stored through a
// quotient table per channel. Two pixels at a time; the lanes add modulo 2^16 and are read
// back as signed values, which is exact within that range.
class TapSums16 {
public:
    // Usable when no weighted sum can leave -32768..32767 and all three quotients are tables.
    static bool fits(const std::vector<Tap>& taps, const Quotients* const q[3]) {
        int64_t lo = 0, hi = 0;
        for (const Tap& t : taps) (t.weight < 0 ? lo : hi) += int64_t(t.weight) * 255;
        return lo >= -32768 && hi <= 32767 && q[0]->tabled() && q[1]->tabled() && q[2]->tabled();
    }
    TapSums16(std::vector<Tap> taps, const Quotients* const q[3]) : taps_(std::move(taps)) {
        for (int c = 0; c < 3; ++c) {
            table_[c] = q[c]->table();
            lo_[c] = int32_t(q[c]->lo());
        }
    }

    // `count` pixels from src on, written to blue, green and red of dst.
    void run(const uint8_t* src, uint8_t* dst, int32_t count) const {
        int32_t i = 0;
        for (; i + 2 <= count; i += 2, src += 8, dst += 8) {
            simd::u16x8 acc = {};
            for (const Tap& t : taps_) acc += simd::widen(src + t.offset) * uint16_t(t.weight);
            const simd::i16x8 v = simd::i16x8(acc);
            for (int c = 0; c < 3; ++c) {
                dst[c] = table_[c][v[c] - lo_[c]];
                dst[c + 4] = table_[c][v[c + 4] - lo_[c]];
            }
        }
        for (; i < count; ++i, src += 4, dst += 4)
            for (int c = 0; c < 3; ++c) {
                int32_t sum = 0;
                for (const Tap& t : taps_) sum += src[t.offset + c] * t.weight;
                dst[c] = table_[c][sum - lo_[c]];
            }
    }

private:
    std::vector<Tap> taps_;
    const uint8_t* table_[3];
    int32_t lo_[3];
};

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
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255) - 4080, std::max<int64_t>(0, a * 255), den,
                          0, Store::Clamp);
        const Quotients* const qs[3] = {&q, &q, &q};
        if (std::vector<Tap> taps = starTaps(st, int32_t(a), -2, -2); TapSums16::fits(taps, qs)) {
            const TapSums16 sums(std::move(taps), qs);
            return spanLoop(1, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
                sums.run(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1);
            });
        }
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
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255), std::max<int64_t>(0, a * 255) + 1020, den,
                          0, Store::Low8);
        const Quotients* const qs[3] = {&q, &q, &q};
        if (std::vector<Tap> taps = starTaps(st, int32_t(a), 1, 0); TapSums16::fits(taps, qs)) {
            const TapSums16 sums(std::move(taps), qs);
            return spanLoop(1, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
                sums.run(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1);
            });
        }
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
        const int32_t a32 = int32_t(a);
        const Quotients q(std::min<int64_t>(0, a * 255) - 2040, std::max<int64_t>(0, a * 255), den,
                          0, Store::Clamp);
        const Quotients* const qs[3] = {&q, &q, &q};
        if (std::vector<Tap> taps = starTaps(st, int32_t(a), -1, -1); TapSums16::fits(taps, qs)) {
            const TapSums16 sums(std::move(taps), qs);
            return spanLoop(0, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
                sums.run(Bits_.pixel(x0, y), out.pixel(x0, y), x1 - x0 + 1);
            });
        }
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
        // No sum, quotient or offset can leave 32 bits.
        const std::array<Quotients, 3> q = {Quotients(lo, hi, den, factors[0], Store::Clamp),
                                            Quotients(lo, hi, den, factors[1], Store::Clamp),
                                            Quotients(lo, hi, den, factors[2], Store::Clamp)};
        const Quotients* const qs[3] = {&q[0], &q[1], &q[2]};
        if (TapSums16::fits(taps, qs)) {
            const TapSums16 sums(taps, qs);
            for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
                mask.forSpans(y + h, b.xFirst + h, b.xLast + h, [&](int32_t x0, int32_t x1) {
                    sums.run(Bits_.pixel(x0 - h, y), out.pixel(x0, y + h), x1 - x0 + 1);
                });
                rowProgress(y);
            }
            raiseProgress(100);
            return out;
        }
        for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
            mask.forSpans(y + h, b.xFirst + h, b.xLast + h, [&](int32_t x0, int32_t x1) {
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
            rowProgress(y);
        }
        raiseProgress(100);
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
