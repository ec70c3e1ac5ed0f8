/*
 * Checks a gradient-fill request, then paints each rectangle straight into the device context's
 * 32-bit image, clipped to its draw bounds. Each channel runs from one vertex's colour to the
 * other's along x (mode H) or y (mode V).
 */
#include "platform/qt/gradient_fill.h"

#include <algorithm>

namespace tl {
namespace {

// The high byte of c0 + (c1 - c0) * pos / span, the division truncating toward zero.
inline uint32_t channelAt(int64_t c0, int64_t c1, int64_t pos, int64_t span) {
    // Example: c0 = 0, c1 = 0xFF00, span 4, pos 2 gives 0x7F80, and its high byte 0x7F.
    return uint32_t((c0 + (c1 - c0) * pos / span) >> 8) & 0xFF;
}

void fillOne(DeviceContext& dc, TRIVERTEX a, TRIVERTEX b, bool vertical) {
    // The colours belong to the edges, whichever way round the vertices were given.
    if (vertical ? a.y > b.y : a.x > b.x) std::swap(a, b);
    const int32_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int32_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    Rect area;
    if (!IntersectRect(area, {left, top, right, bottom}, dc.drawBounds())) return;
    const int64_t span = vertical ? int64_t(bottom) - top : int64_t(right) - left;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // The image is known to be Format_RGB32 (checked in GradientFill), so each scan line is an
        // array of QRgb.
        auto* row = reinterpret_cast<QRgb*>(dc.image->scanLine(y));
        for (int32_t x = area.left; x < area.right; ++x) {
            const int64_t pos = vertical ? int64_t(y) - top : int64_t(x) - left;
            const uint32_t r = channelAt(a.Red, b.Red, pos, span);
            const uint32_t g = channelAt(a.Green, b.Green, pos, span);
            const uint32_t bl = channelAt(a.Blue, b.Blue, pos, span);
            // Alpha is forced opaque, and the vertices' Alpha is never read.
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
        }
    }
}

} // namespace

bool GradientFill(DeviceContext* dc, const TRIVERTEX* vertices, uint32_t nVertex,
                  const GRADIENT_RECT* rects, uint32_t nRect, uint32_t mode) {
    // A call with no rectangles (the capability probe) returns false here, before anything is
    // touched.
    if (!dc || !dc->image || dc->image->isNull() || !vertices || !rects || nRect == 0) return false;
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return false;
    if (dc->image->format() != QImage::Format_RGB32) return false;
    // Every index is checked before any rectangle is drawn, so a bad one leaves the image
    // untouched.
    for (uint32_t i = 0; i < nRect; ++i)
        if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex) return false;
    for (uint32_t i = 0; i < nRect; ++i)
        fillOne(*dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                mode == GRADIENT_FILL_RECT_V);
    return true;
}

} // namespace tl
