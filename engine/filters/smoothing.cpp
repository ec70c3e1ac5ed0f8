// Block smoothing (Dissolve, PAINTING: each channel takes the mean of the 3 x 3 block beside
// the pixel whose values vary least) and Stucki error diffusion to black and white (StuckiBW).
#include "engine/bit_filter.h"
#include "engine/filters/simd.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tl {

namespace {

using simd::u16x8;

// Mean (truncated) and absolute deviation of every 3 x 3 block whose top-left pixel lies on one
// row. Each block serves four pixels, so it is measured once. Values are kept per byte of the
// pixel (the fourth byte too, unused) so the loops run straight over the row.
class BlockRows {
public:
    // Blocks with top-left columns x0..x0 + n - 1.
    BlockRows(const PixelArray& px, int32_t x0, int32_t n)
        : px_(px), x0_(x0), bytes_(size_t(std::max(0, n)) * 4) {
        for (Slot& s : slots_) {
            s.mean.resize(bytes_);
            s.dev.resize(bytes_);
        }
    }

    // The blocks whose top row is y, indexed (column - x0) * 4 + channel; any three
    // consecutive rows are held at once.
    const uint16_t* mean(int32_t y) { return slot(y).mean.data(); }
    const uint16_t* dev(int32_t y) { return slot(y).dev.data(); }

private:
    struct Slot {
        int32_t row = 0;
        bool valid = false;
        std::vector<uint16_t> mean, dev;
    };

    Slot& slot(int32_t y) {
        Slot& s = slots_[size_t(((y % 3) + 3) % 3)];
        if (!s.valid || s.row != y) {
            measure(s, y);
            s.row = y;
            s.valid = true;
        }
        return s;
    }

    void measure(Slot& s, int32_t y) const {
        const ptrdiff_t st = px_.stride();
        const uint8_t* rows[3] = {px_.pixel(x0_, y), px_.pixel(x0_, y) + st,
                                  px_.pixel(x0_, y) + 2 * st};
        size_t j = 0;
        for (; j + 8 <= bytes_; j += 8) {
            u16x8 v[9];
            u16x8 sum = {};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) {
                    v[r * 3 + k] = simd::widen(rows[r] + j + 4 * k);
                    sum += v[r * 3 + k];
                }
            const u16x8 mean = simd::div9(sum);
            u16x8 dev = {};
            for (const u16x8& a : v) dev += simd::absDiff(a, mean);
            simd::store(&s.mean[j], mean);
            simd::store(&s.dev[j], dev);
        }
        for (; j < bytes_; ++j) {
            int32_t sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) sum += rows[r][j + 4 * k];
            const int32_t mean = sum / 9;
            int32_t dev = 0;
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) dev += std::abs(rows[r][j + 4 * k] - mean);
            s.mean[j] = uint16_t(mean);
            s.dev[j] = uint16_t(dev);
        }
    }

    const PixelArray& px_;
    int32_t x0_;
    size_t bytes_;
    std::array<Slot, 3> slots_;
};

// Picks the mean of the block that varies least for the pixels x0..x1 of a row and writes it
// to blue, green and red of `d` (pixel x0): block 1 (byte j of the upper row), 2 (j + 8, upper
// row), 3 (j, lower row) and with four blocks 4 (j + 8, lower row). A later block wins only
// with a strictly smaller deviation.
template <int Blocks>
void chooseBlocks(const uint16_t* m1, const uint16_t* d1, const uint16_t* m3, const uint16_t* d3,
                  size_t j, int32_t count, uint8_t* d) {
    // The fourth byte of each pixel keeps its copied value.
    constexpr uint8_t keep[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    const simd::u8x8 keepMask = simd::load<simd::u8x8>(keep);
    int32_t i = 0;
    for (; i + 2 <= count; i += 2, j += 8, d += 8) {
        u16x8 mean = simd::load<u16x8>(m1 + j);
        u16x8 dev = simd::load<u16x8>(d1 + j);
        auto take = [&](const uint16_t* m, const uint16_t* dv) {
            const u16x8 other = simd::load<u16x8>(dv);
            const simd::i16x8 better = other < dev;
            dev = simd::select(better, other, dev);
            mean = simd::select(better, simd::load<u16x8>(m), mean);
        };
        take(m1 + j + 8, d1 + j + 8);
        take(m3 + j, d3 + j);
        if constexpr (Blocks == 4) take(m3 + j + 8, d3 + j + 8);
        const simd::u8x8 old = simd::load<simd::u8x8>(d);
        simd::store(d, (simd::narrow(mean) & ~keepMask) | (old & keepMask));
    }
    for (; i < count; ++i, j += 4, d += 4)
        for (int c = 0; c < 3; ++c) {
            uint16_t mean = m1[j + c], dev = d1[j + c];
            const uint16_t* cand[3][2] = {
                {m1 + j + 8, d1 + j + 8}, {m3 + j, d3 + j}, {m3 + j + 8, d3 + j + 8}};
            for (int k = 0; k < Blocks - 1; ++k)
                if (cand[k][1][c] < dev) {
                    dev = cand[k][1][c];
                    mean = cand[k][0][c];
                }
            d[c] = uint8_t(mean);
        }
}

} // namespace

// Blocks 1 (upper left), 2 (upper right), 3 (lower left) and, with four blocks, 4 (lower
// right), each with the pixel as a corner.
PixelArray cBitFilter::blockSmooth(int blocks) {
    if (Bits_.isNull()) return unchanged();
    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    // Block 1 of the box's first pixel starts two columns to its left.
    const int32_t first = b.xFirst - 2;
    BlockRows rows(Bits_, first, b.xLast - first + 1);
    for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
        mask.forSpans(y, b.xFirst, b.xLast, [&](int32_t x0, int32_t x1) {
            const uint16_t* m1 = rows.mean(y - 2);
            const uint16_t* d1 = rows.dev(y - 2);
            const uint16_t* m3 = rows.mean(y);
            const uint16_t* d3 = rows.dev(y);
            const size_t j = size_t(x0 - 2 - first) * 4;
            if (blocks == 4)
                chooseBlocks<4>(m1, d1, m3, d3, j, x1 - x0 + 1, out.pixel(x0, y));
            else
                chooseBlocks<3>(m1, d1, m3, d3, j, x1 - x0 + 1, out.pixel(x0, y));
        });
        rowProgress(y);
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::Dissolve() {
    return blockSmooth(4);
}

PixelArray cBitFilter::PAINTING() {
    return blockSmooth(3);
}

PixelArray cBitFilter::StuckiBW(int32_t PalWeight) {
    if (Bits_.isNull() || Bits_.width() < 1 || Bits_.height() < 1) return unchanged();
    const int32_t w = Bits_.width();

    std::array<uint8_t, 766> grey{};
    for (int32_t i = 0; i < 766; ++i) grey[size_t(i)] = uint8_t(i / 3);
    // Shares of an error e = -255..255 for the twelve weights: two on the current row (x + 1,
    // x + 2), five on the next and five on the row after (x - 2..x + 2).
    constexpr int32_t kWeights[12] = {8, 4, 2, 4, 8, 4, 2, 1, 2, 4, 2, 1};
    std::vector<int32_t> shares(511 * 12);
    for (int32_t e = -255; e <= 255; ++e)
        for (int k = 0; k < 12; ++k) shares[size_t(e + 255) * 12 + k] = e * kWeights[k] / 42;
    // The error a position can collect is bounded by 255 (the weights sum to 42), so its
    // weighted part comes from a table too. A weight of 0 has nothing to divide by: no error is
    // added, and each pixel is thresholded alone against the mean.
    std::array<int32_t, 511> scaled{};
    if (PalWeight != 0)
        for (int32_t e = -255; e <= 255; ++e) scaled[size_t(e + 255)] = e * 10 / PalWeight;

    // Pass 1: the mean grey of the whole picture, region or not.
    int64_t sum = 0;
    for (int32_t y = 0; y <= LastY; ++y) {
        const uint8_t* s = Bits_.pixel(0, y);
        for (int32_t x = 0; x < w; ++x, s += 4) sum += grey[size_t(s[0] + s[1] + s[2])];
        rowProgress(y);
    }
    raiseProgress(100);
    const int32_t mean = int32_t(sum / (int64_t(w) * (LastY + 1)));

    // Pass 2. The error rows have two spare columns on each side that take the shares falling
    // outside the picture; they are never read back.
    std::vector<int32_t> cur(size_t(w) + 4, 0), next(size_t(w) + 4, 0), after(size_t(w) + 4, 0);
    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
        mask.forSpans(y, b.xFirst, b.xLast, [&](int32_t x0, int32_t x1) {
            const uint8_t* s = Bits_.pixel(x0, y);
            uint8_t* d = out.pixel(x0, y);
            for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4) {
                const size_t i = size_t(x) + 2;
                const int32_t err = cur[i];
                const int32_t add = err >= -255 && err <= 255 ? scaled[size_t(err + 255)]
                                    : PalWeight != 0          ? err * 10 / PalWeight
                                                              : 0;
                const int32_t v = std::clamp(grey[size_t(s[0] + s[1] + s[2])] + add, 0, 255);
                const int32_t o = v >= mean ? 255 : 0;
                d[0] = d[1] = d[2] = uint8_t(o);
                const int32_t* sh = &shares[size_t(v - o + 255) * 12];
                cur[i + 1] += sh[0];
                cur[i + 2] += sh[1];
                for (int k = 0; k < 5; ++k) {
                    next[i - 2 + k] += sh[2 + k];
                    after[i - 2 + k] += sh[7 + k];
                }
            }
        });
        std::swap(cur, next);
        std::swap(next, after);
        std::fill(after.begin(), after.end(), 0);
        rowProgress(y);
    }
    raiseProgress(100);
    return out;
}

} // namespace tl
