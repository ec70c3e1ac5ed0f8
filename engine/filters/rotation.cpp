// Rotation and flip: the picture turned about its centre or mirrored inside its own frame.
#include "engine/bit_filter.h"
#include "engine/filters/mirror_kernels.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace tl {
namespace {

constexpr double kDegToRad = 0.017453288659453392; // the single value of 3.141592 / 180

struct Turn {
    float c, s;
};

Turn turnFor(int32_t degrees) {
    const double angle = double(degrees) * kDegToRad;
    return {toSingle(std::cos(angle)), toSingle(std::sin(angle))};
}

// dx * c and dx * s for every column of the box, so each pixel adds only the row's part.
struct ColumnTerms {
    std::vector<double> c, s;
    ColumnTerms(const ProcessingBox& b, int32_t cx, Turn t) {
        const int32_t n = b.xLast >= b.xFirst ? b.xLast - b.xFirst + 1 : 0;
        c.resize(size_t(n));
        s.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            const double dx = double(b.xFirst + i - cx);
            c[size_t(i)] = dx * double(t.c);
            s[size_t(i)] = dx * double(t.s);
        }
    }
};

} // namespace

PixelArray cBitFilter::ROTATE(int32_t Degrees, bool CleanBack) {
    const Turn t = turnFor(Degrees);
    const int32_t cx = LastX / 2, cy = LastY / 2;
    SetRegionBounds(0);
    const ColumnTerms cols(Box, cx, t);
    const int32_t xFirst = Box.xFirst;
    return sourceLoop<true>(CleanBack, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const double dy = double(y - cy);
        const size_t i = size_t(x - xFirst);
        const auto ox = toInt32(cols.c[i] - dy * double(t.s) + cx);
        const auto oy = toInt32(cols.s[i] + dy * double(t.c) + cy);
        if (!ox || !oy) return false;
        sx = *ox;
        sy = *oy;
        return true;
    });
}

PixelArray cBitFilter::RotateSmooth(int32_t Degrees) {
    PixelArray out = Bits_;
    const Turn t = turnFor(Degrees);
    const int32_t cx = LastX / 2, cy = LastY / 2;
    SetRegionBounds(0);
    const ProcessingBox b = Box;
    if (!Bits_.isNull()) {
        const ColumnTerms cols(b, cx, t);
        const ptrdiff_t stride = Bits_.stride();
        visitBox<true>(b, [&](int32_t y, int32_t x0, int32_t x1) {
            const double dy = double(y - cy);
            const double rowS = dy * double(t.s), rowC = dy * double(t.c);
            uint8_t* d = out.pixel(x0, y);
            for (int32_t x = x0; x <= x1; ++x, d += 4) {
                const size_t i = size_t(x - b.xFirst);
                const float fx = toSingle(cols.c[i] - rowS + cx);
                const float fy = toSingle(cols.s[i] + rowC + cy);
                const auto ixOpt = floorToInt32(fx);
                const auto iyOpt = floorToInt32(fy);
                // A position that does not convert has no source: the pixel keeps its copy.
                if (!ixOpt || !iyOpt) continue;
                const int32_t ix = *ixOpt, iy = *iyOpt;
                // Only the floor is tested, so the right and bottom neighbours may be border.
                if (!PtInRect(ImageRect, ix, iy)) {
                    d[0] = d[1] = d[2] = 0;
                    continue;
                }
                const double u = toSingle(double(fx) - ix), v = toSingle(double(fy) - iy);
                const double u1 = 1.0 - u, v1 = 1.0 - v;
                const uint8_t* p00 = Bits_.pixel(ix, iy);
                const uint8_t* p10 = p00 + 4;
                const uint8_t* p01 = p00 + stride;
                const uint8_t* p11 = p01 + 4;
                for (int c = 0; c < 3; ++c) {
                    // Weights lie in [0, 1], so the conversions cannot fail.
                    const int32_t left = toInt32(v1 * p00[c] + double(p01[c]) * v).value_or(0);
                    const int32_t right = toInt32(v1 * p10[c] + double(p11[c]) * v).value_or(0);
                    const int32_t value =
                        toInt32(double(left) * u1 + double(right) * u).value_or(0);
                    d[c] = clampByte(value);
                }
            }
        });
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::Flip(bool fH, bool fV) {
    if (const simd::MirrorRow row = simd::mirrorRow(); row && !Bits_.isNull()) {
        // Each byte of the result written once: the border rows and columns copied, each
        // picture row made from its source rows.
        const bool streamed = Bits_.byteSize() >= kStreamedBytes;
        const int32_t w = Bits_.width(), h = Bits_.height();
        PixelArray out = PixelArray::unfilled(w, h);
        for (int32_t y : {-2, -1, h, h + 1})
            std::memcpy(out.pixel(-2, y), Bits_.pixel(-2, y), size_t(Bits_.stride()));
        auto flipRow = [&](int32_t y, int32_t sy) {
            std::memcpy(out.pixel(-2, y), Bits_.pixel(-2, y), 8);
            row(Bits_.pixel(0, sy), Bits_.pixel(0, y), out.pixel(0, y), w, fH, streamed);
            std::memcpy(out.pixel(w, y), Bits_.pixel(w, y), 8);
        };
        for (int32_t y = 0; y < h; ++y) {
            // Row y and its mirror row one after the other, so that the second reads both source
            // rows from the cache; the rows of the lower half are done by then and only report.
            const int32_t sy = fV ? h - 1 - y : y;
            if (y <= sy) flipRow(y, sy);
            if (y < sy) flipRow(sy, y);
            rowProgress(y);
        }
        if (streamed) _mm_sfence();
        raiseProgress(100);
        return out;
    }
    PixelArray out = Bits_;
    if (!Bits_.isNull()) {
        const int32_t w = LastX + 1;
        for (int32_t y = 0; y <= LastY; ++y) {
            const uint8_t* s = Bits_.pixel(0, fV ? LastY - y : y);
            uint8_t* d = out.pixel(0, y);
            // Blue, green and red move; the fourth byte stays where it was.
            for (int32_t x = 0; x < w; ++x, d += 4) {
                const uint8_t* p = s + ptrdiff_t(fH ? LastX - x : x) * 4;
                uint32_t sv, dv;
                std::memcpy(&sv, p, 4);
                std::memcpy(&dv, d, 4);
                dv = (dv & 0xFF000000u) | (sv & 0x00FFFFFFu);
                std::memcpy(d, &dv, 4);
            }
            rowProgress(y);
        }
    }
    raiseProgress(100);
    return out;
}

} // namespace tl
