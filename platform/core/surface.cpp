/*
 * Draws on a 32-bit pixel bitmap: single pixels with bounds checks, block copies from another
 * bitmap clipped on every side and optionally inverted, and region frames traced band by band and
 * painted pixel by pixel through a pattern brush. Colours arrive as 0x00BBGGRR and are stored as
 * the bytes B, G, R, 0.
 */
#include "platform/core/surface.h"

#include <algorithm>
#include <cstring>

namespace tl {

// Writes outside the bitmap are ignored. The colour 0x00112233 is stored as the bytes 0x11, 0x22,
// 0x33, 0.
void PixelSurface::setPixel(int32_t x, int32_t y, COLORREF c) {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
    uint8_t* p = bitmap.row(y) + size_t(x) * 4;
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
    p[3] = 0;
}

COLORREF PixelSurface::pixel(int32_t x, int32_t y) const {
    // A read outside the bitmap gives 0, which is black.
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
    const uint8_t* p = bitmap.row(y) + size_t(x) * 4;
    return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
}

BitmapTarget::Copy PixelSurface::copyBitmap(const Bitmap32& source, int32_t x, int32_t y,
                                            int32_t width, int32_t height, bool invert) {
    // The copy is clipped to the destination, the requested size and the source, in 64 bits so
    // that x + width cannot overflow. For example, x = -3 with width 10 and an 8-wide source gives
    // x0 0 and x1 5, so five pixels are copied from source column 3.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 =
        std::min<int64_t>({int64_t(x) + width, int64_t(x) + source.width, bitmap.width});
    const int64_t y1 =
        std::min<int64_t>({int64_t(y) + height, int64_t(y) + source.height, bitmap.height});
    if (x0 >= x1 || y0 >= y1) return Copy::Done;
    const size_t bytes = size_t(x1 - x0) * 4;
    for (int64_t row = y0; row < y1; ++row) {
        const uint8_t* src = source.row(int32_t(row - y)) + size_t(x0 - x) * 4;
        uint8_t* dst = bitmap.row(int32_t(row)) + size_t(x0) * 4;
        if (!invert) {
            std::memcpy(dst, src, bytes);
        } else {
            for (size_t i = 0; i < bytes; i += 4) {
                dst[i] = uint8_t(~src[i]);
                dst[i + 1] = uint8_t(~src[i + 1]);
                dst[i + 2] = uint8_t(~src[i + 2]);
                dst[i + 3] = 0;
            }
        }
    }
    return Copy::Done;
}

bool FrameRgn(PixelSurface& dc, HRGN rgn, const PatternBrush& brush, int32_t w, int32_t h) {
    const Region* r = regionOf(rgn);
    if (!r) return false;
    // The frame is what the region loses when it is shrunk by w and h on every side.
    Region inner = *r;
    // inner keeps each pixel whose neighbours w to the left and right and h above and below all
    // lie in the region. A 10 x 10 square with w = h = 1 keeps its middle 8 x 8, which leaves a
    // frame of 36 pixels.
    for (auto [dx, dy] : {std::pair{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
        Region moved = *r;
        // A shift that would leave the coordinate space fails the whole call before anything is
        // painted.
        if (!moved.offset(dx, dy)) return false;
        inner = Region::combine(inner, moved, RegionOp::And);
    }
    const Region frame = Region::combine(*r, inner, RegionOp::Diff);
    for (const RegionBand& b : frame.bands()) {
        const int32_t y0 = std::max(b.top, 0), y1 = std::min(b.bottom, dc.bitmap.height);
        for (int32_t y = y0; y < y1; ++y)
            for (size_t i = 0; i + 1 < b.spans.size(); i += 2) {
                const int32_t x0 = std::max(b.spans[i], 0);
                const int32_t x1 = std::min(b.spans[i + 1], dc.bitmap.width);
                for (int32_t x = x0; x < x1; ++x)
                    dc.setPixel(x, y, brush.bitAt(x, y) ? dc.bkColor : dc.textColor);
            }
    }
    return true;
}

} // namespace tl
