// Block smoothing (Dissolve, PAINTING: each channel takes the mean of the 3 x 3 block beside
// the pixel whose values vary least) and Stucki error diffusion to black and white (StuckiBW).
#include "engine/bit_filter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tl {

namespace {

// Mean (truncated) and absolute deviation of every 3 x 3 block whose top-left pixel lies on one
// row, for the three colour channels. Each block serves four pixels, so it is measured once.
class BlockRows {
public:
    // Blocks with top-left columns x0..x1.
    BlockRows(const PixelArray& px, int32_t x0, int32_t x1)
        : px_(px), x0_(x0), n_(std::max(0, x1 - x0 + 1)) {
        for (Slot& s : slots_) {
            s.mean.resize(size_t(n_) * 3);
            s.dev.resize(size_t(n_) * 3);
        }
    }

    // The blocks whose top row is y; any three consecutive rows are held at once.
    const uint8_t* mean(int32_t y) { return slot(y).mean.data(); }
    const uint16_t* dev(int32_t y) { return slot(y).dev.data(); }
    int32_t firstColumn() const { return x0_; }

private:
    struct Slot {
        int32_t row = 0;
        bool valid = false;
        std::vector<uint8_t> mean;
        std::vector<uint16_t> dev;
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
        const uint8_t* r0 = px_.pixel(x0_, y);
        for (int32_t i = 0; i < n_; ++i, r0 += 4) {
            const uint8_t* r1 = r0 + st;
            const uint8_t* r2 = r1 + st;
            for (int c = 0; c < 3; ++c) {
                const int32_t v[9] = {r0[c],     r0[c + 4], r0[c + 8], r1[c],    r1[c + 4],
                                      r1[c + 8], r2[c],     r2[c + 4], r2[c + 8]};
                int32_t sum = 0;
                for (int32_t a : v) sum += a;
                const int32_t m = sum / 9;
                int32_t dev = 0;
                for (int32_t a : v) dev += std::abs(a - m);
                s.mean[size_t(i) * 3 + c] = uint8_t(m);
                s.dev[size_t(i) * 3 + c] = uint16_t(dev);
            }
        }
    }

    const PixelArray& px_;
    int32_t x0_, n_;
    std::array<Slot, 3> slots_;
};

} // namespace

// Blocks 1 (upper left), 2 (upper right), 3 (lower left) and, with four blocks, 4 (lower
// right), each with the pixel as a corner. A later block wins only with a strictly smaller
// deviation.
PixelArray cBitFilter::blockSmooth(int blocks) {
    if (Bits_.isNull()) return unchanged();
    const Rect box = currentMask().box();
    BlockRows rows(Bits_, box.left - 2, box.right - 1);
    const int32_t x0 = rows.firstColumn();
    int32_t row = 0;
    bool started = false;
    const uint8_t *m1 = nullptr, *m3 = nullptr;
    const uint16_t *d1 = nullptr, *d3 = nullptr;
    return standardLoop(0, [&](int32_t x, int32_t y, const uint8_t*, uint8_t* d) {
        if (!started || y != row) {
            m1 = rows.mean(y - 2);
            d1 = rows.dev(y - 2);
            m3 = rows.mean(y);
            d3 = rows.dev(y);
            row = y;
            started = true;
        }
        const size_t left = size_t(x - 2 - x0) * 3, right = size_t(x - x0) * 3;
        for (int c = 0; c < 3; ++c) {
            uint8_t mean = m1[left + c];
            uint16_t dev = d1[left + c];
            if (d1[right + c] < dev) {
                dev = d1[right + c];
                mean = m1[right + c];
            }
            if (d3[left + c] < dev) {
                dev = d3[left + c];
                mean = m3[left + c];
            }
            if (blocks == 4 && d3[right + c] < dev) mean = m3[right + c];
            d[c] = mean;
        }
    });
}

PixelArray cBitFilter::Dissolve() {
    return blockSmooth(4);
}

PixelArray cBitFilter::PAINTING() {
    return blockSmooth(3);
}

PixelArray cBitFilter::StuckiBW(int32_t PalWeight) {
    // A weight of 0 leaves nothing to divide the error by: the picture is left as it is.
    if (Bits_.isNull() || PalWeight == 0 || Bits_.width() < 1 || Bits_.height() < 1)
        return unchanged();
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
    // weighted part comes from a table too.
    std::array<int32_t, 511> scaled{};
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
                const int32_t add =
                    err >= -255 && err <= 255 ? scaled[size_t(err + 255)] : err * 10 / PalWeight;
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
