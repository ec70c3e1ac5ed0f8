#include "platform/core/surface.h"

#include <algorithm>

namespace tl {

void PixelSurface::setPixel(int32_t x, int32_t y, COLORREF c) {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
    uint8_t* p = bitmap.row(y) + size_t(x) * 4;
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
    p[3] = 0;
}

COLORREF PixelSurface::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
    const uint8_t* p = bitmap.row(y) + size_t(x) * 4;
    return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
}

bool FrameRgn(PixelSurface& dc, HRGN rgn, const PatternBrush& brush, int32_t w, int32_t h) {
    const Region* r = regionOf(rgn);
    if (!r) return false;
    // The frame is what the region loses when it is shrunk by w and h on every side.
    Region inner = *r;
    for (auto [dx, dy] : {std::pair{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
        Region moved = *r;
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
