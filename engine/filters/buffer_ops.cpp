// Buffer operations: the members that change the engine's own picture in place, most of them
// replacing it by an array of a new size built from a source array.
#include "engine/bit_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tl {
namespace {

// Blue, green and red of a pixel with the fourth byte cleared, as one 32-bit word.
inline uint32_t colourOnly(const uint8_t* s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v & 0x00FFFFFFu;
}

inline void storeWord(uint8_t* d, uint32_t v) {
    std::memcpy(d, &v, 4);
}

// True when a new size can be made at all; a smaller or absurd size leaves the picture alone.
bool usableSize(int32_t w, int32_t h) {
    return w >= 1 && h >= 1 && PixelArray::fits(w, h);
}

// One bilinear sample position along an axis: the floor of the double product and the
// fraction against the product held in single precision.
struct Sample {
    int32_t index;
    float frac;
};

Sample samplePosition(int32_t i, float ratio) {
    const double p = double(i) * double(ratio);
    const double whole = std::floor(p);
    const float single = toSingle(p);
    return {int32_t(whole), toSingle(double(single) - whole)};
}

} // namespace

void cBitFilter::BitsBlack() {
    if (Bits_.isNull()) return;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    for (int32_t y = b.yFirst; y <= b.yLast; ++y)
        mask.forSpans(y, b.xFirst, b.xLast, [&](int32_t x0, int32_t x1) {
            std::memset(Bits_.pixel(x0, y), 0, size_t(x1 - x0 + 1) * 4);
        });
}

void cBitFilter::BitsCrop(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2,
                          int32_t Y2) {
    Rect want{}, r{};
    SetRect(want, X1, Y1, X2, Y2);
    IntersectRect(r, want, ImageRect);
    // The source may be smaller than the current picture: never copy from beyond it.
    Rect source{};
    SetRect(source, 0, 0, srcBits.width(), srcBits.height());
    IntersectRect(r, r, source);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    PixelArray px(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(px.pixel(0, y), srcBits.pixel(r.left, r.top + y), size_t(w) * 4);
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsCropMasked(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2,
                                int32_t Y2) {
    SetRect(ImageRect, 0, 0, srcBits.width(), srcBits.height());
    Rect want{}, r{};
    SetRect(want, X1, Y1, X2, Y2);
    IntersectRect(r, want, ImageRect);
    // The region is tested in the source's coordinates.
    const RegionMask mask = currentMask();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    PixelArray px(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = r.top + y;
        const uint8_t* s = srcBits.pixel(r.left, sy);
        uint8_t* d = px.pixel(0, y);
        for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
            if (mask.contains(r.left + x, sy))
                std::memcpy(d, s, 4);
            else
                d[3] = 255; // marks a pixel the region left out
        }
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsResample(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight) {
    if (srcBits.isNull() || !usableSize(NewWidth, NewHeight)) {
        raiseProgress(100);
        return;
    }
    // The ratios span the source's last index, not its size.
    const float xRatio = toSingle(double(srcBits.width() - 1) / NewWidth);
    const float yRatio = toSingle(double(srcBits.height() - 1) / NewHeight);
    // Built aside and taken at the end, so a source that is Bits itself stays readable.
    PixelArray px(NewWidth, NewHeight);

    std::vector<Sample> cols(static_cast<size_t>(NewWidth));
    int32_t lo = 0, hi = 0; // source columns the blends reach, the right neighbours included
    for (int32_t x = 0; x < NewWidth; ++x) {
        const Sample col = samplePosition(x, xRatio);
        cols[size_t(x)] = col;
        lo = x == 0 ? col.index : std::min(lo, col.index);
        hi = x == 0 ? col.index + 1 : std::max(hi, col.index + 1);
    }

    // The blend down a source column depends only on the row, so each row blends every
    // source column once; a pixel then blends its left and right column values.
    std::vector<int32_t> down(size_t(hi - lo + 1) * 3);
    const ptrdiff_t stride = srcBits.stride();
    Sample last{-1, -1.0f};
    for (int32_t y = 0; y < NewHeight; ++y) {
        const Sample row = samplePosition(y, yRatio);
        if (y == 0 || row.index != last.index || row.frac != last.frac) {
            last = row;
            const double dy = row.frac, dy1 = 1.0 - dy;
            const uint8_t* p0 = srcBits.pixel(lo, row.index);
            const uint8_t* p1 = p0 + stride;
            int32_t* v = down.data();
            // Weights lie in [0, 1], so the conversions cannot fail.
            for (int32_t i = lo; i <= hi; ++i, p0 += 4, p1 += 4, v += 3)
                for (int c = 0; c < 3; ++c) v[c] = toInt32(dy1 * p0[c] + dy * p1[c]).value_or(0);
        }
        uint8_t* d = px.pixel(0, y);
        for (int32_t x = 0; x < NewWidth; ++x, d += 4) {
            const Sample col = cols[size_t(x)];
            const double dx = col.frac, dx1 = 1.0 - dx;
            const int32_t* left = down.data() + ptrdiff_t(col.index - lo) * 3;
            const int32_t* right = left + 3;
            for (int c = 0; c < 3; ++c) {
                const int32_t value =
                    toInt32(dx1 * double(left[c]) + double(right[c]) * dx).value_or(0);
                d[c] = clampByte(value);
            }
        }
        rowProgress(y, NewHeight - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsResize(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight) {
    if (srcBits.isNull() || !usableSize(NewWidth, NewHeight)) {
        raiseProgress(100);
        return;
    }
    const int32_t ws = srcBits.width(), hs = srcBits.height();
    const float xRatio = toSingle(double(ws) / NewWidth);
    const float yRatio = toSingle(double(hs) / NewHeight);
    PixelArray px(NewWidth, NewHeight);

    // Source column of every new column; -1 where the floor has no source column, so the pixel
    // stays black as a skipped statement would leave it.
    std::vector<int32_t> cols(static_cast<size_t>(NewWidth));
    for (int32_t x = 0; x < NewWidth; ++x) {
        const auto sx = floorToInt32(double(x) * double(xRatio));
        cols[size_t(x)] = sx && *sx >= 0 && *sx < ws ? *sx : -1;
    }
    for (int32_t y = 0; y < NewHeight; ++y) {
        const auto sy = floorToInt32(double(y) * double(yRatio));
        if (sy && *sy >= 0 && *sy < hs) {
            const uint8_t* s = srcBits.pixel(0, *sy);
            uint8_t* d = px.pixel(0, y);
            for (int32_t x = 0; x < NewWidth; ++x, d += 4) {
                const int32_t sx = cols[size_t(x)];
                if (sx >= 0) storeWord(d, colourOnly(s + ptrdiff_t(sx) * 4));
            }
        }
        rowProgress(y, NewHeight - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsRotate90(const PixelArray& srcBits) {
    if (srcBits.isNull()) {
        raiseProgress(100);
        return;
    }
    // The size comes from the array given, so a source of another size is still read safely.
    const int32_t w = srcBits.width(), h = srcBits.height();
    PixelArray px(h, w);
    const ptrdiff_t srcStride = srcBits.stride();
    // Bands of source rows: each source column of the band becomes a short run of one
    // destination row, so reads and writes both stay in cache. The progress rule still runs
    // once per source row, in order.
    constexpr int32_t kBand = 16;
    for (int32_t y0 = 0; y0 < h; y0 += kBand) {
        const int32_t n = std::min(h - y0, kBand);
        const uint8_t* s = srcBits.pixel(0, y0);
        for (int32_t x = 0; x < w; ++x, s += 4) {
            uint8_t* d = px.pixel(y0, w - 1 - x);
            const uint8_t* sp = s;
            for (int32_t i = 0; i < n; ++i, sp += srcStride, d += 4) storeWord(d, colourOnly(sp));
        }
        for (int32_t y = y0; y < y0 + n; ++y) rowProgress(y, h - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsTakeFromPicture(const Picture& srcPicture, int32_t srcWidth,
                                     int32_t srcHeight) {
    if (!usableSize(srcWidth, srcHeight)) return;
    BITMAPBITS rec;
    InitBitsHeader(rec, srcWidth, srcHeight);
    // Only a bitmap picture has pixels to read; any other leaves the rows black. Its size is
    // trusted only when its pixels hold every row of it.
    if (srcPicture.kind == PictureKind::Bitmap && srcPicture.bitmap.holdsItsPixels())
        GetDIBits(srcPicture.bitmap, 0, srcHeight, rec.Bits.data(), rec.Header);
    PixelArray px(srcWidth, srcHeight);
    copyRowsIntoBordered(rec.Bits.data(), srcWidth, srcHeight, px);
    adoptBits(std::move(px));
}

} // namespace tl
