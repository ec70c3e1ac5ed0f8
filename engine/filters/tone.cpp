// Tone and channel operations: every pixel's new blue, green and red come from that pixel's
// own values only.
#include "engine/bit_filter.h"
#include "engine/filters/contrast_spill.h"
#include "engine/filters/grey_measures.h"
#include "engine/filters/point_kernels.h"
#include "platform/core/random.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace tl {
namespace {

using ByteTable = std::array<uint8_t, 256>;

// T[i] = i + level, clamped to 0..255; 64-bit so that no level wraps.
ByteTable levelTable(int32_t level) {
    ByteTable t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = clampByte(int64_t(i) + level);
    return t;
}

// A factor (v + 100) / 100 or v / 100, held in single precision; never overflows.
float singleFactor(int64_t numerator) {
    return toSingle(double(numerator) / 100.0);
}

// A level added with a clamp, as the vector kernels take it: beyond 255 either way every
// channel ends at the same end.
int32_t kernelLevel(int64_t level) {
    return int32_t(std::clamp<int64_t>(level, -255, 255));
}

// One kernel of the active path, or nullptr on the scalar path and where the path has none.
template <class Fn> Fn pointKernel(Fn simd::PointKernels::*kernel) {
    const simd::PointKernels* k = simd::pointKernels();
    return k ? k->*kernel : nullptr;
}

// Hands each run of held pixels, in the result, to a point kernel as fn(pixels, count).
template <class Fn> auto onRuns(Fn fn) {
    return [fn](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        fn(out.pixel(x0, y), x1 - x0 + 1);
    };
}

// The standard loop's result in one pass over the picture, for a kernel that reads the source
// and writes the result itself: kernel(source, result, count) on each run of the box that the
// region holds, every other byte copied, so each byte of the unfilled result is written once.
// rowDone(y) after each row of the box.
//
// Rows the region holds whole lie side by side in memory but for the border pixels between
// them, so a band of such rows goes to the kernel as one run (a kernel's set-up and its ragged
// ends then come once a band, not once a row) and the border pixels it wrote over are copied
// back from the source.
template <class Kernel, class RowDone>
PixelArray runsInto(const PixelArray& src, const RegionMask& mask, const ProcessingBox& box,
                    Kernel&& kernel, RowDone&& rowDone) {
    constexpr int32_t kBandRows = 32;
    const int32_t w = src.width(), h = src.height();
    PixelArray out = PixelArray::unfilled(w, h);
    const bool wholeRows = mask.isRect() && box.xFirst == 0 && box.xLast == w - 1 &&
                           mask.box().left <= 0 && mask.box().right >= w &&
                           int64_t(kBandRows) * (w + 4) <= INT32_MAX;
    const int32_t wholeFirst = std::max(box.yFirst, mask.box().top);
    const int32_t wholeLast = std::min(box.yLast, mask.box().bottom - 1);
    for (int32_t y = -2; y < h + 2; ++y) {
        const uint8_t* s = src.pixel(-2, y);
        uint8_t* d = out.pixel(-2, y);
        if (y < box.yFirst || y > box.yLast) {
            std::memcpy(d, s, size_t(src.stride()));
            continue;
        }
        if (wholeRows && y >= wholeFirst && y <= wholeLast) {
            const int32_t last = std::min(y + kBandRows - 1, wholeLast);
            kernel(src.pixel(0, y), out.pixel(0, y), (last - y) * (w + 4) + w);
            for (int32_t row = y; row <= last; ++row) {
                std::memcpy(out.pixel(-2, row), src.pixel(-2, row), 8);
                std::memcpy(out.pixel(w, row), src.pixel(w, row), 8);
                rowDone(row);
            }
            y = last;
            continue;
        }
        int32_t next = -2; // the first column not written yet
        mask.forSpans(y, box.xFirst, box.xLast, [&](int32_t x0, int32_t x1) {
            std::memcpy(d + 4 * (next + 2), s + 4 * (next + 2), size_t(x0 - next) * 4);
            kernel(s + 4 * (x0 + 2), d + 4 * (x0 + 2), x1 - x0 + 1);
            next = x1 + 1;
        });
        std::memcpy(d + 4 * (next + 2), s + 4 * (next + 2), size_t(w + 2 - next) * 4);
        rowDone(y);
    }
    return out;
}

} // namespace

PixelArray cBitFilter::BRIGHTNESS(int32_t Factor) {
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const int32_t level[3] = {kernelLevel(Factor), kernelLevel(Factor), kernelLevel(Factor)};
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->levels(p, n, level); }));
    }
    const ByteTable t = levelTable(Factor);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = t[s[0]];
        d[1] = t[s[1]];
        d[2] = t[s[2]];
    });
}

PixelArray cBitFilter::ShiftRGB(int32_t rFactor, int32_t gFactor, int32_t bFactor) {
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const int32_t level[3] = {kernelLevel(bFactor), kernelLevel(gFactor), kernelLevel(rFactor)};
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->levels(p, n, level); }));
    }
    const ByteTable tb = levelTable(bFactor), tg = levelTable(gFactor), tr = levelTable(rFactor);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = tb[s[0]];
        d[1] = tg[s[1]];
        d[2] = tr[s[2]];
    });
}

PixelArray cBitFilter::Contrast(int32_t Factor) {
    // No pixels, no mean to stretch around.
    if (Bits_.isNull() || Bits_.width() == 0 || Bits_.height() == 0) return unchanged();

    // Measure the mean grey of the whole picture, whatever the region holds.
    const int32_t w = Bits_.width(), h = Bits_.height();
    const simd::PointKernels* k = simd::pointKernels();
    int64_t sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = Bits_.pixel(0, y);
        uint64_t row = 0;
        if (k)
            row = k->greySum(s, w);
        else
            for (int32_t x = 0; x < w; ++x, s += 4) row += uint32_t(grey::average(s));
        sum += int64_t(row);
        rowProgress(y);
    }
    raiseProgress(100);
    const int64_t mean = sum / (int64_t(w) * h);

    const float f = singleFactor(int64_t(Factor) + 100);
    std::array<int64_t, 256> c{};
    bool inRange = true, kernelRange = true;
    for (int i = 0; i < 256; ++i) {
        const double v = nearest(double(i - mean) * double(f) + double(mean));
        // Extreme factors saturate at the 32-bit range rather than wrap.
        c[size_t(i)] = v >= 2147483647.0    ? 2147483647
                       : v <= -2147483648.0 ? -2147483648
                                            : int64_t(v);
        inRange = inRange && c[size_t(i)] >= 0 && c[size_t(i)] <= 255;
        kernelRange = kernelRange && std::abs(c[size_t(i)]) <= simd::kSpillCurveLimit;
    }
    if (inRange) {
        ByteTable t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(c[size_t(i)]);
        if (const auto lookup = pointKernel(&simd::PointKernels::lookup))
            return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { lookup(p, n, t.data()); }));
        return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            d[0] = t[s[0]];
            d[1] = t[s[1]];
            d[2] = t[s[2]];
        });
    }
    if (k && kernelRange) {
        int32_t entries[256];
        for (int i = 0; i < 256; ++i) entries[i] = int32_t(c[size_t(i)]);
        simd::ContrastCurve curve(entries);
        curve.line = simd::fitLine(entries, int32_t(mean), double(f));
        curve.streamed = Bits_.byteSize() >= kStreamedBytes;
        SetRegionBounds(0);
        PixelArray out = runsInto(
            Bits_, currentMask(), Box,
            [&](const uint8_t* s, uint8_t* d, int32_t n) { k->contrast(s, d, n, curve); },
            [&](int32_t y) { rowProgress(y); });
        raiseProgress(100);
        return out;
    }
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        int64_t b = c[s[0]], g = c[s[1]], r = c[s[2]];
        if ((uint64_t(b) | uint64_t(g) | uint64_t(r)) > 255) contrast::spill(b, g, r);
        d[0] = uint8_t(b);
        d[1] = uint8_t(g);
        d[2] = uint8_t(r);
    });
}

PixelArray cBitFilter::Equalize() {
    if (Bits_.isNull() || Bits_.width() == 0 || Bits_.height() == 0) return unchanged();

    // Histogram of the luma over the whole picture; no progress in this pass.
    const int32_t w = Bits_.width(), h = Bits_.height();
    const grey::WeightTable& luma = grey::equalizeLuma();
    std::array<uint32_t, 256> count{};
    if (const auto levels = pointKernel(&simd::PointKernels::weightedLevels)) {
        std::vector<uint8_t> level(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
            levels(Bits_.pixel(0, y), w, luma.weights, level.data());
            for (uint8_t l : level) ++count[l];
        }
    } else {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = Bits_.pixel(0, y);
            for (int32_t x = 0; x < w; ++x, s += 4) {
                const double l = nearest(luma(s));
                ++count[l >= 255.0 ? 255 : size_t(l)];
            }
        }
    }

    // The median: the first level at which the running total passes half the pixels, or
    // the level before it when that level's own count is mostly above half.
    const int64_t half = int64_t(w) * h / 2;
    int64_t total = 0;
    int32_t i = 0;
    for (; i < 255; ++i) {
        total += count[size_t(i)];
        if (total > half) break;
    }
    if (i == 255) total += count[255];
    const int32_t m = int64_t(count[size_t(i)] / 2) <= total - half ? i - 1 : i;

    // Below the median spread over 0..127, from it upwards over 128..255. A ramp whose
    // divisor is 0 is the one the single value at its end needs: that value stays.
    ByteTable t{};
    const float up = m == 255 ? 0.0f : toSingle(127.0 / double(255 - m));
    const float down = m == 1 ? 0.0f : toSingle(127.0 / double(m - 1));
    for (int32_t c = 0; c < 256; ++c) {
        double v;
        if (c >= m)
            v = m == 255 ? double(c) : nearest(double(c - m) * double(up) + 128.0);
        else
            v = m == 1 ? double(c) : nearest(double(c) * double(down));
        t[size_t(c)] = clampByte(v);
    }
    if (const auto lookup = pointKernel(&simd::PointKernels::lookup))
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { lookup(p, n, t.data()); }));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = t[s[0]];
        d[1] = t[s[1]];
        d[2] = t[s[2]];
    });
}

PixelArray cBitFilter::GammaCorrection(int32_t Factor) {
    const float g = singleFactor(int64_t(Factor) + 100);
    ByteTable t{};
    if (g > 0.0f) {
        const double e = 1.0 / double(g);
        for (int c = 0; c < 256; ++c) t[size_t(c)] = clampByte(255.0 * std::pow(c / 255.0, e));
    }
    if (const auto lookup = pointKernel(&simd::PointKernels::lookup))
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { lookup(p, n, t.data()); }));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = t[s[0]];
        d[1] = t[s[1]];
        d[2] = t[s[2]];
    });
}

PixelArray cBitFilter::GreyScale() {
    const grey::WeightTable& luma = grey::luma();
    if (const auto grey = pointKernel(&simd::PointKernels::weightedGrey))
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { grey(p, n, luma.weights); }));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = d[1] = d[2] = clampByte(luma(s));
    });
}

PixelArray cBitFilter::Invert() {
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const simd::ChannelMap map = {{0, 1, 2}, {255, 255, 255}, {255, 255, 255}};
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->remap(p, n, map); }));
    }
    return standardLoop(0, [](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = uint8_t(255 - s[0]);
        d[1] = uint8_t(255 - s[1]);
        d[2] = uint8_t(255 - s[2]);
    });
}

PixelArray cBitFilter::KillChannel(bool rChannel, bool gChannel, bool bChannel) {
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const simd::ChannelMap map = {{0, 1, 2},
                                      {0, 0, 0},
                                      {uint8_t(bChannel ? 0 : 255), uint8_t(gChannel ? 0 : 255),
                                       uint8_t(rChannel ? 0 : 255)}};
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->remap(p, n, map); }));
    }
    return standardLoop(0, [=](int32_t, int32_t, const uint8_t*, uint8_t* d) {
        if (bChannel) d[0] = 0;
        if (gChannel) d[1] = 0;
        if (rChannel) d[2] = 0;
    });
}

PixelArray cBitFilter::NOISE(int32_t Factor, bool Equalized) {
    // 64-bit so that no factor wraps the span.
    const double span = double(2 * int64_t(Factor) + 1), level = double(Factor);
    if (Equalized) {
        return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            const double offset = span * double(sharedRandom()) - level;
            d[0] = clampByte(double(s[0]) + offset);
            d[1] = clampByte(double(s[1]) + offset);
            d[2] = clampByte(double(s[2]) + offset);
        });
    }
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        // Drawn red, green, blue: the order the sequence is consumed in.
        const double ur = sharedRandom(), ug = sharedRandom(), ub = sharedRandom();
        d[2] = clampByte(double(s[2]) + (span * ur - level));
        d[1] = clampByte(double(s[1]) + (span * ug - level));
        d[0] = clampByte(double(s[0]) + (span * ub - level));
    });
}

PixelArray cBitFilter::Reduction(int32_t Factor) {
    const int64_t n = int64_t(Factor) + 1;
    // A step of 0 or below has no levels to reduce to.
    if (n <= 0) return unchanged();
    ByteTable t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = clampByte(nearest(double(i) / double(n)) * double(n));
    if (const auto lookup = pointKernel(&simd::PointKernels::lookup))
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t count) { lookup(p, count, t.data()); }));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = t[s[0]];
        d[1] = t[s[1]];
        d[2] = t[s[2]];
    });
}

PixelArray cBitFilter::SATURATION(int32_t Factor) {
    const double s = singleFactor(Factor);
    // The new channel depends only on the channel and the pixel's grey average.
    std::vector<uint8_t> table(256 * 256);
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t c = 0; c < 256; ++c)
            table[size_t(a * 256 + c)] = clampByte(double(c) + s * double(c - a));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* p, uint8_t* d) {
        const uint8_t* t = table.data() + grey::average(p) * 256;
        d[0] = t[p[0]];
        d[1] = t[p[1]];
        d[2] = t[p[2]];
    });
}

PixelArray cBitFilter::Scanlines(int32_t Factor) {
    // Clamped at both ends: a negative factor brightens, and must not wrap white to dark.
    ByteTable t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = clampByte(int64_t(i) - Factor);
    const simd::PointKernels* k = simd::pointKernels();
    const int32_t level = kernelLevel(-int64_t(Factor));
    const int32_t levels[3] = {level, level, level};

    // The standard loop with a row step of 2.
    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    const bool any = !Bits_.isNull() && !mask.empty();
    for (int64_t y = b.yFirst; y <= b.yLast; y += 2) {
        const int32_t row = int32_t(y);
        if (any)
            mask.forSpans(row, b.xFirst, b.xLast, [&](int32_t x0, int32_t x1) {
                if (k) {
                    k->levels(out.pixel(x0, row), x1 - x0 + 1, levels);
                    return;
                }
                const uint8_t* s = Bits_.pixel(x0, row);
                uint8_t* d = out.pixel(x0, row);
                for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4) {
                    d[0] = t[s[0]];
                    d[1] = t[s[1]];
                    d[2] = t[s[2]];
                }
            });
        rowProgress(row);
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::SwapRGB(int32_t rBank, int32_t gBank, int32_t bBank, bool rInv, bool gInv,
                               bool bInv, bool rKill, bool gKill, bool bKill) {
    auto valid = [](int32_t bank) { return bank >= 0 && bank <= 2; };
    // A bank outside the three channels names nothing to read.
    if (!valid(rBank) || !valid(gBank) || !valid(bBank)) return unchanged();
    // Per output channel: the value written is (src[bank] ^ flip) & keep.
    const int bank[3] = {bBank, gBank, rBank};
    const uint8_t flip[3] = {uint8_t(bInv ? 255 : 0), uint8_t(gInv ? 255 : 0),
                             uint8_t(rInv ? 255 : 0)};
    const uint8_t keep[3] = {uint8_t(bKill ? 0 : 255), uint8_t(gKill ? 0 : 255),
                             uint8_t(rKill ? 0 : 255)};
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const simd::ChannelMap map = {
            {bank[0], bank[1], bank[2]}, {flip[0], flip[1], flip[2]}, {keep[0], keep[1], keep[2]}};
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->remap(p, n, map); }));
    }
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = uint8_t((s[bank[0]] ^ flip[0]) & keep[0]);
        d[1] = uint8_t((s[bank[1]] ^ flip[1]) & keep[1]);
        d[2] = uint8_t((s[bank[2]] ^ flip[2]) & keep[2]);
    });
}

PixelArray cBitFilter::Threshold(int32_t Factor) {
    if (const simd::PointKernels* k = simd::pointKernels())
        return spanLoop(0, onRuns([&](uint8_t* p, int32_t n) { k->threshold(p, n, Factor); }));
    return standardLoop(0, [=](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = d[1] = d[2] = grey::average(s) > Factor ? 255 : 0;
    });
}

PixelArray cBitFilter::SwapBanks(int32_t Modo) {
    // Source channel of new blue, green, red for each permutation; others keep the pixel.
    static constexpr int kPerm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                        {1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
    const int* p = kPerm[Modo >= 1 && Modo <= 5 ? Modo : 0];
    if (const simd::PointKernels* k = simd::pointKernels()) {
        const simd::ChannelMap map = {{p[0], p[1], p[2]}, {0, 0, 0}, {255, 255, 255}};
        return spanLoop(0, onRuns([&](uint8_t* px, int32_t n) { k->remap(px, n, map); }));
    }
    return standardLoop(0, [=](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const uint8_t b = s[p[0]], g = s[p[1]], r = s[p[2]];
        d[0] = b;
        d[1] = g;
        d[2] = r;
    });
}

} // namespace tl
