/*
 * Draws in software into a device context's RGB32 image: fills, frames, one-pixel and wide lines,
 * rectangles, ellipse outlines, single pixels, blits, 24-bit DIB rows and icons. Each drawing call
 * first checks that the image is usable and keeps to drawBounds(). Pixel work combines the low 24
 * bits through applyRop2 (drawing mode with pen or brush) or applyRop3 (pattern, source and
 * destination), sampling the brush per pixel. Wide solid lines and ellipse outlines go through
 * QPainter, where a composition mode and an adjusted pen colour stand in for the drawing mode.
 * MoveTo and LineTo share the current position kept in the context.
 */
#include "platform/qt/raster.h"

#include "platform/qt/colors.h"
#include "platform/qt/picture_qt.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tl {
namespace {

// Selects the 24 colour bits; each pixel written gets 0xFF in its top byte, so the image stays
// opaque.
constexpr uint32_t kRgbMask = 0xFFFFFFu;

// Pixels are kept as QRgb inside the image; raster operations run on the low 24 bits, which
// hold the same channels whichever order they are in.
inline uint32_t toPix(COLORREF c) {
    return bgrToQRgb(c) & kRgbMask;
}
inline COLORREF fromPix(uint32_t p) {
    return qrgbToBgr(p);
}

// Reading scanlines as QRgb holds only for the 32-bit format that usable() requires.
inline QRgb* rowOf(QImage& img, int32_t y) {
    return reinterpret_cast<QRgb*>(img.scanLine(y));
}
inline const QRgb* rowOf(const QImage& img, int32_t y) {
    return reinterpret_cast<const QRgb*>(img.constScanLine(y));
}

// Bits 4 to 7 of the raster code give the result where the pattern bit is 1, and bits 0 to 3 where
// it is 0 (see applyRop3). Equal halves mean the pattern never matters: 0xCC has halves C and C,
// so no brush is read, while 0xF0 needs one.
inline bool usesPattern(uint32_t rop) {
    const uint32_t code = (rop >> 16) & 0xFF;
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
// Bits 2, 3, 6 and 7 are the cases with the source bit 1; shifted down, they are compared with
// bits 0, 1, 4 and 5, where it is 0. For 0xF0 both sides give 0x30, so no source is needed; for
// 0xCC they give 0x33 and 0x00.
inline bool usesSource(uint32_t rop) {
    const uint32_t code = (rop >> 16) & 0xFF;
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// Every pixel write assumes four-byte QRgb pixels, so a missing image, a null image or any other
// format draws nothing.
bool usable(const DeviceContext& dc) {
    return dc.image && !dc.image->isNull() && dc.image->format() == QImage::Format_RGB32;
}

// The brush's colour at a pixel, as a 24-bit pixel value.
bool patternAt(const DeviceContext& dc, const BrushObject& b, int32_t x, int32_t y, uint32_t& out) {
    COLORREF c;
    // The context's text colour, background colour and opaque background mode are passed to
    // brushColorAt; when it gives no colour, callers leave that pixel as it was.
    if (!brushColorAt(b, x, y, dc.textColor, dc.bkColor, dc.bkMode == OPAQUE, c)) return false;
    out = toPix(c);
    return true;
}

// Writes one pixel in the drawing mode, inside the bounds only.
inline void plotRop2(QImage& img, const Rect& bounds, int32_t rop2, int32_t x, int32_t y,
                     uint32_t pen) {
    if (!PtInRect(bounds, x, y)) return;
    QRgb& d = rowOf(img, y)[x];
    // Only the low 24 bits of the destination take part; the alpha byte is reset to opaque.
    d = 0xFF000000u | applyRop2(rop2, pen, d & kRgbMask);
}

// Fills a rectangle in the drawing mode with the brush.
void fillRop2(DeviceContext& dc, const Rect& r, const BrushObject& brush, int32_t rop2) {
    if (!usable(dc)) return;
    Rect a;
    // A rectangle that does not meet the drawing bounds draws nothing.
    if (!IntersectRect(a, r, dc.drawBounds())) return;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        QRgb* row = rowOf(*dc.image, y);
        for (int32_t x = a.left; x < a.right; ++x) {
            uint32_t p;
            if (!patternAt(dc, brush, x, y, p)) continue;
            row[x] = 0xFF000000u | applyRop2(rop2, p, row[x] & kRgbMask);
        }
    }
}

// On and off lengths of the styled cosmetic pens, in pixels.
const std::vector<int32_t>& dashPattern(int32_t style) {
    // Lengths alternate on and off, starting with on; they are static, so the returned reference
    // outlives the call.
    static const std::vector<int32_t> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return none;
    }
}

// Finds where step i falls in the repeating pattern: with dash {18, 6} the period is 24, so step
// 20 lands 2 pixels into the off run, while step 30 lands at 6 and is on. An empty pattern is a
// solid pen.
bool dashOn(const std::vector<int32_t>& pattern, int64_t i) {
    if (pattern.empty()) return true;
    int64_t total = 0;
    for (int32_t v : pattern) total += v;
    int64_t pos = i % total;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pos < pattern[k]) return k % 2 == 0;
        pos -= pattern[k];
    }
    return true;
}

// A one-pixel line without its end point. Each step of the major axis sets one pixel; the
// minor coordinate is the exact one rounded half up, so the line is the same whichever part of
// it lies inside the image.
void thinLine(DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Called only from LineTo, which has already checked the image and the pen.
    const PenObject& pen = *dc.pen;
    const Rect b = dc.drawBounds();
    if (IsRectEmpty(b)) return;
    const uint32_t penPix = toPix(pen.color);
    const uint32_t bkPix = toPix(dc.bkColor);
    const auto& pattern = dashPattern(pen.style);
    // Differences are taken in 64 bits so that coordinates at the ends of the int32 range do not
    // overflow.
    const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // A line whose ends coincide draws nothing, because its only pixel would be the excluded end
    // point.
    if (major == 0) return;
    // Steps whose major coordinate lies inside the bounds.
    const int64_t start = xMajor ? x0 : y0;
    const int32_t step = xMajor ? sx : sy;
    const int64_t lo = xMajor ? b.left : b.top, hi = (xMajor ? b.right : b.bottom) - 1;
    int64_t iFirst, iLast;
    // Step i lands on start + step * i; solving for lo and hi gives the steps inside the bounds.
    // For example, going left from 10 with bounds 0 to 4 gives i from 6 to 10.
    if (step > 0) {
        iFirst = lo - start;
        iLast = hi - start;
    } else {
        iFirst = start - hi;
        iLast = start - lo;
    }
    iFirst = std::max<int64_t>(iFirst, 0);
    // i stops at major - 1, so the end point is never drawn.
    iLast = std::min<int64_t>(iLast, major - 1);
    for (int64_t i = iFirst; i <= iLast; ++i) {
        // m is i * minor / major rounded half up; with major 4 and minor 1, i = 0, 1, 2, 3 give m
        // = 0, 0, 1, 1.
        const int64_t m = (2 * i * minor + major) / (2 * major);
        const int64_t x = xMajor ? x0 + sx * i : x0 + sx * m;
        const int64_t y = xMajor ? y0 + sy * m : y0 + sy * i;
        // The minor coordinate can still leave the bounds, so each pixel is checked.
        if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) continue;
        // The dash phase counts from the start point, not the first visible pixel, so clipping
        // does not shift the pattern; off pixels get the background colour only in opaque mode.
        if (dashOn(pattern, i))
            plotRop2(*dc.image, b, dc.rop2, int32_t(x), int32_t(y), penPix);
        else if (dc.bkMode == OPAQUE)
            plotRop2(*dc.image, b, dc.rop2, int32_t(x), int32_t(y), bkPix);
    }
}

// Covers the drawing modes QPainter has a raster operation for; any other mode paints with
// SourceOver, so only the colour chosen by penColorFor applies.
QPainter::CompositionMode compositionFor(int32_t rop2) {
    switch (rop2) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Wide pens and curves go through QPainter: no picture pins their pixels, so QPainter's serve.
void preparePainter(QPainter& p, const DeviceContext& dc) {
    const Rect b = dc.drawBounds();
    // Antialiasing is off so that each pixel gets the pen colour whole, as the raster operations
    // require.
    p.setClipRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(compositionFor(dc.rop2));
}

// Folds the modes that ignore the destination into the colour itself: black, white or the inverted
// pen. For example, pixel 0x102030 under R2_NOTCOPYPEN becomes 0xEFDFCF.
QColor penColorFor(const DeviceContext& dc) {
    uint32_t pix = toPix(dc.pen->color);
    switch (dc.rop2) {
    case R2_BLACK:
        pix = 0;
        break;
    case R2_WHITE:
        pix = kRgbMask;
        break;
    case R2_NOTCOPYPEN:
        pix = ~pix & kRgbMask;
        break;
    default:
        break;
    }
    return QColor::fromRgb(0xFF000000u | pix);
}

} // namespace

// The drawing mode minus one is a four-bit truth table over pen and destination: bit 0 for both 0,
// bit 1 for pen 0 and destination 1, bit 2 for pen 1 and destination 0, bit 3 for both 1.
// R2_COPYPEN (13) gives 12, which yields the pen; R2_XORPEN (7) gives 6, which yields XOR.
// Out-of-range modes draw as copy.
uint32_t applyRop2(int32_t rop2, uint32_t pen, uint32_t dst) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
    const uint32_t n = uint32_t(rop2 - 1);
    uint32_t r = 0;
    if (n & 1) r |= ~pen & ~dst;
    if (n & 2) r |= ~pen & dst;
    if (n & 4) r |= pen & ~dst;
    if (n & 8) r |= pen & dst;
    return r & kRgbMask;
}

// Five common codes take a direct path. Any other code uses bits 16 to 23 as a truth table indexed
// by pattern*4 + source*2 + destination, applied bitwise. Code 0x88 sets bits 3 and 7, both with
// source and destination 1, so it gives source AND destination, matching the SRCAND path.
uint32_t applyRop3(uint32_t rop, uint32_t pat, uint32_t src, uint32_t dst) {
    switch (rop) {
    case SRCCOPY:
        return src & kRgbMask;
    case SRCAND:
        return src & dst & kRgbMask;
    case SRCPAINT:
        return (src | dst) & kRgbMask;
    case SRCINVERT:
        return (src ^ dst) & kRgbMask;
    case PATCOPY:
        return pat & kRgbMask;
    default:
        break;
    }
    const uint32_t code = (rop >> 16) & 0xFF;
    uint32_t r = 0;
    for (uint32_t idx = 0; idx < 8; ++idx) {
        if (!((code >> idx) & 1)) continue;
        r |= ((idx & 4) ? pat : ~pat) & ((idx & 2) ? src : ~src) & ((idx & 1) ? dst : ~dst);
    }
    return r & kRgbMask;
}

void FillRect(DeviceContext& dc, const Rect& r, const BrushObject& brush) {
    // Always in copy mode, whatever the context's drawing mode.
    fillRop2(dc, r, brush, R2_COPYPEN);
}

void FrameRect(DeviceContext& dc, const Rect& r, const BrushObject& brush) {
    // The top and bottom strips span the full width and the sides only the rows between, so no
    // corner is filled twice; an empty rectangle draws nothing.
    if (IsRectEmpty(r)) return;
    FillRect(dc, {r.left, r.top, r.right, r.top + 1}, brush);
    FillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect(dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    FillRect(dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void MoveTo(DeviceContext& dc, int32_t x, int32_t y) {
    dc.posX = x;
    dc.posY = y;
}

void LineTo(DeviceContext& dc, int32_t x, int32_t y) {
    const int32_t x0 = dc.posX, y0 = dc.posY;
    // The position moves before any check, so the next LineTo starts here even when this line
    // draws nothing.
    MoveTo(dc, x, y);
    if (!usable(dc) || !dc.pen || dc.pen->style == PS_NULL) return;
    // Pens of width 1 or less, and every styled pen, take the one-pixel path; wide solid pens use
    // QPainter with flat caps, so the line does not extend past its ends.
    if (dc.pen->width <= 1 || dc.pen->style != PS_SOLID) {
        thinLine(dc, x0, y0, x, y);
        return;
    }
    QPainter p(dc.image);
    preparePainter(p, dc);
    p.setPen(QPen(penColorFor(dc), dc.pen->width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPoint(x0, y0), QPoint(x, y));
}

void Rectangle(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!usable(dc)) return;
    // Corners in either order are normalised, so (10, 10, 0, 0) draws like (0, 0, 10, 10).
    Rect r{std::min(left, right), std::min(top, bottom), std::max(left, right),
           std::max(top, bottom)};
    const bool outline = dc.pen && dc.pen->style != PS_NULL;
    if (!outline) {
        // Without an outline the fill stops one pixel short on the right and bottom.
        if (dc.brush) fillRop2(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, *dc.brush, dc.rop2);
        return;
    }
    // The clamp lets a zero or negative width still draw a one-pixel outline.
    const int32_t w = std::clamp(dc.pen->width, 1, 1 << 16);
    if (dc.brush)
        fillRop2(dc, {r.left + w, r.top + w, r.right - w, r.bottom - w}, *dc.brush, dc.rop2);
    // A solid brush in the pen colour sends the outline through the same per-pixel drawing mode as
    // the fill.
    const BrushObject penBrush{BS_SOLID, dc.pen->color, 0, {}};
    // The outline: w pixels wide, inside the rectangle; rows first, then the columns between.
    const int32_t innerTop = std::min(r.top + w, r.bottom),
                  innerBottom = std::max(r.bottom - w, innerTop);
    fillRop2(dc, {r.left, r.top, r.right, innerTop}, penBrush, dc.rop2);
    fillRop2(dc, {r.left, innerBottom, r.right, r.bottom}, penBrush, dc.rop2);
    // The side columns span only the rows between the bands, so each outline pixel is drawn once.
    const int32_t innerLeft = std::min(r.left + w, r.right),
                  innerRight = std::max(r.right - w, innerLeft);
    fillRop2(dc, {r.left, innerTop, innerLeft, innerBottom}, penBrush, dc.rop2);
    fillRop2(dc, {innerRight, innerTop, r.right, innerBottom}, penBrush, dc.rop2);
}

void EllipseOutline(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // R2_NOP returns at once, since compositionFor would otherwise paint the pen with SourceOver.
    if (!usable(dc) || !dc.pen || dc.pen->style == PS_NULL || dc.rop2 == R2_NOP) return;
    const int32_t l = std::min(left, right), t = std::min(top, bottom);
    const int64_t w = std::llabs(int64_t(right) - left), h = std::llabs(int64_t(bottom) - top);
    // Each side must be from 1 to 2^20 pixels, or nothing is drawn.
    if (w < 1 || h < 1 || w > (1 << 20) || h > (1 << 20)) return;
    QPainter p(dc.image);
    preparePainter(p, dc);
    QPen pen(penColorFor(dc), std::max(1, dc.pen->width));
    if (pen.width() == 1) pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The outline runs through the centres of the rectangle's outer pixels.
    p.drawEllipse(QRectF(l + 0.5, t + 0.5, double(w - 1), double(h - 1)));
}

void SetPixel(DeviceContext& dc, int32_t x, int32_t y, COLORREF color) {
    // Writes the colour as is, without the drawing mode, and ignores points outside the drawing
    // bounds.
    if (!usable(dc) || !PtInRect(dc.drawBounds(), x, y)) return;
    rowOf(*dc.image, y)[x] = 0xFF000000u | toPix(color);
}

COLORREF GetPixel(const DeviceContext& dc, int32_t x, int32_t y) {
    // Checks the whole image rather than the drawing bounds; outside it, or without a usable
    // image, the result is 0xFFFFFFFF, which no 24-bit colour equals.
    if (!usable(dc) || !PtInRect(Rect{0, 0, dc.width(), dc.height()}, x, y)) return 0xFFFFFFFFu;
    return fromPix(rowOf(static_cast<const QImage&>(*dc.image), y)[x]);
}

void BitBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
            const QImage* src, int32_t xSrc, int32_t ySrc, uint32_t rop) {
    if (!usable(dst) || w <= 0 || h <= 0) return;
    // A mode that ignores the source works even with no source image.
    const bool needSrc = usesSource(rop);
    const bool needPat = usesPattern(rop);
    if (needSrc && (!src || src->isNull())) return;
    const Rect b = dst.drawBounds();
    // The destination pixels that both lie inside the bounds and have a source pixel.
    int64_t dx0 = std::max<int64_t>(0, int64_t(b.left) - xDest);
    int64_t dy0 = std::max<int64_t>(0, int64_t(b.top) - yDest);
    int64_t dx1 = std::min<int64_t>(w, int64_t(b.right) - xDest);
    int64_t dy1 = std::min<int64_t>(h, int64_t(b.bottom) - yDest);
    if (needSrc) {
        // Offsets whose source pixel would lie outside the source are dropped too; for example,
        // xSrc -2 raises dx0 to at least 2.
        dx0 = std::max<int64_t>(dx0, -int64_t(xSrc));
        dy0 = std::max<int64_t>(dy0, -int64_t(ySrc));
        dx1 = std::min<int64_t>(dx1, int64_t(src->width()) - xSrc);
        dy1 = std::min<int64_t>(dy1, int64_t(src->height()) - ySrc);
    }
    if (dx1 <= dx0 || dy1 <= dy0) return;
    // A blit within one image reads a copy, so an overlapping area copies the source as it was
    // before the blit, not pixels the blit has already written.
    QImage copy;
    const QImage* s = src;
    int64_t sx = xSrc, sy = ySrc;
    if (needSrc) {
        QImage conv;
        if (src->format() != QImage::Format_RGB32) {
            conv = src->convertToFormat(QImage::Format_RGB32);
            s = &conv;
        }
        // Only the used area is copied, taken while conv is still in scope; sx and sy shift so
        // that sx + dx indexes the copy from 0.
        copy = s->copy(int(sx + dx0), int(sy + dy0), int(dx1 - dx0), int(dy1 - dy0));
        s = &copy;
        sx = -dx0;
        sy = -dy0;
    }
    for (int64_t dy = dy0; dy < dy1; ++dy) {
        const int32_t ty = int32_t(yDest + dy);
        QRgb* drow = rowOf(*dst.image, ty);
        const QRgb* srow = needSrc ? rowOf(*s, int32_t(sy + dy)) : nullptr;
        for (int64_t dx = dx0; dx < dx1; ++dx) {
            const int32_t tx = int32_t(xDest + dx);
            uint32_t pat = 0;
            // Where a pattern is needed but there is no brush or no colour, the destination pixel
            // is left alone.
            if (needPat && (!dst.brush || !patternAt(dst, *dst.brush, tx, ty, pat))) continue;
            const uint32_t sp = srow ? srow[sx + dx] : 0;
            drow[tx] = 0xFF000000u | applyRop3(rop, pat, sp, drow[tx]);
        }
    }
}

void StretchBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                const QImage* src, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                uint32_t rop) {
    // Equal sizes go straight to BitBlt, before any check here.
    if (w == wSrc && h == hSrc) {
        BitBlt(dst, xDest, yDest, w, h, src, xSrc, ySrc, rop);
        return;
    }
    if (!usable(dst) || w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0) return;
    if (!src || src->isNull()) return;
    // When the source is the destination, it is read through its own QImage s, so the pixels read
    // are those from before the blit.
    const QImage s = (src == dst.image || src->format() != QImage::Format_RGB32)
                         ? src->convertToFormat(QImage::Format_RGB32)
                         : *src;
    const Rect b = dst.drawBounds();
    const bool needPat = usesPattern(rop);
    const int64_t dy0 = std::max<int64_t>(0, int64_t(b.top) - yDest);
    const int64_t dy1 = std::min<int64_t>(h, int64_t(b.bottom) - yDest);
    const int64_t dx0 = std::max<int64_t>(0, int64_t(b.left) - xDest);
    const int64_t dx1 = std::min<int64_t>(w, int64_t(b.right) - xDest);
    for (int64_t dy = dy0; dy < dy1; ++dy) {
        // Nearest row by truncation: h 4 from hSrc 2 maps dy 0, 1, 2, 3 to ySrc, ySrc, ySrc + 1,
        // ySrc + 1.
        const int64_t syy = ySrc + dy * hSrc / h;
        // Destination pixels whose source lies outside the source image keep their value.
        if (syy < 0 || syy >= s.height()) continue;
        const int32_t ty = int32_t(yDest + dy);
        QRgb* drow = rowOf(*dst.image, ty);
        const QRgb* srow = rowOf(s, int32_t(syy));
        for (int64_t dx = dx0; dx < dx1; ++dx) {
            const int64_t sxx = xSrc + dx * wSrc / w;
            if (sxx < 0 || sxx >= s.width()) continue;
            const int32_t tx = int32_t(xDest + dx);
            uint32_t pat = 0;
            if (needPat && (!dst.brush || !patternAt(dst, *dst.brush, tx, ty, pat))) continue;
            drow[tx] = 0xFF000000u | applyRop3(rop, pat, srow[sxx], drow[tx]);
        }
    }
}

void TransparentBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                    const QImage& src, int32_t xSrc, int32_t ySrc, COLORREF key) {
    if (!usable(dst) || w <= 0 || h <= 0) return;
    const QImage s = src.convertToFormat(QImage::Format_RGB32); // a copy: src may be dst
    // Copies pixel for pixel, without scaling or drawing mode, and skips pixels equal to the key
    // colour.
    const uint32_t keyPix = toPix(key);
    const Rect b = dst.drawBounds();
    const int64_t dy0 = std::max<int64_t>(0, int64_t(b.top) - yDest);
    const int64_t dy1 = std::min<int64_t>(h, int64_t(b.bottom) - yDest);
    const int64_t dx0 = std::max<int64_t>(0, int64_t(b.left) - xDest);
    const int64_t dx1 = std::min<int64_t>(w, int64_t(b.right) - xDest);
    for (int64_t dy = dy0; dy < dy1; ++dy) {
        const int64_t syy = ySrc + dy;
        const bool rowIn = !s.isNull() && syy >= 0 && syy < s.height();
        const QRgb* srow = rowIn ? rowOf(s, int32_t(syy)) : nullptr;
        QRgb* drow = rowOf(*dst.image, int32_t(yDest + dy));
        for (int64_t dx = dx0; dx < dx1; ++dx) {
            const int64_t sxx = xSrc + dx;
            // Pixels past the source edge read as black, so they are drawn black unless the key is
            // black.
            const uint32_t sp = (srow && sxx >= 0 && sxx < s.width()) ? srow[sxx] & kRgbMask : 0;
            if (sp == keyPix) continue;
            drow[xDest + dx] = 0xFF000000u | sp;
        }
    }
}

bool SetDIBits24(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                 const uint8_t* bits, std::size_t size, uint32_t rop) {
    if (w <= 0 || h <= 0 || !bits) return false;
    // Rows are padded to four bytes: w 5 gives 15 bytes, rounded up to 16.
    const int64_t stride = (int64_t(w) * 3 + 3) & ~int64_t(3);
    // A buffer shorter than all h rows is refused with false before anything is drawn.
    if (uint64_t(stride) * uint64_t(h) > size) return false;
    // Valid bits with an unusable destination count as success, though nothing is drawn.
    if (!usable(dst)) return true;
    const Rect b = dst.drawBounds();
    const bool needPat = usesPattern(rop);
    for (int64_t r = 0; r < h; ++r) {
        const int64_t ty = int64_t(yDest) + (h - 1 - r); // the first row is the bottom one
        if (ty < b.top || ty >= b.bottom) continue;
        const uint8_t* srow = bits + r * stride;
        QRgb* drow = rowOf(*dst.image, int32_t(ty));
        for (int64_t x = 0; x < w; ++x) {
            const int64_t tx = int64_t(xDest) + x;
            if (tx < b.left || tx >= b.right) continue;
            const uint8_t* px = srow + x * 3;
            // Each pixel is three bytes, blue first.
            const uint32_t sp = (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
            uint32_t pat = 0;
            if (needPat &&
                (!dst.brush || !patternAt(dst, *dst.brush, int32_t(tx), int32_t(ty), pat)))
                continue;
            drow[tx] = 0xFF000000u | applyRop3(rop, pat, sp, drow[tx]);
        }
    }
    return true;
}

void DrawIcon(DeviceContext& dst, int32_t x, int32_t y, const Bitmap32& icon, int32_t w,
              int32_t h) {
    if (!usable(dst) || icon.empty() || w <= 0 || h <= 0) return;
    // A pixel buffer shorter than stride times height is not read.
    if (icon.pixels.size() < std::size_t(icon.stride()) * icon.height) return;
    const Rect b = dst.drawBounds();
    const int64_t dy0 = std::max<int64_t>(0, int64_t(b.top) - y);
    const int64_t dy1 = std::min<int64_t>(h, int64_t(b.bottom) - y);
    const int64_t dx0 = std::max<int64_t>(0, int64_t(b.left) - x);
    const int64_t dx1 = std::min<int64_t>(w, int64_t(b.right) - x);
    for (int64_t dy = dy0; dy < dy1; ++dy) {
        // Nearest-neighbour scaling: a 16-pixel icon drawn at 32 reads each icon row and column
        // twice.
        const uint8_t* srow = icon.row(int32_t(dy * icon.height / h));
        QRgb* drow = rowOf(*dst.image, int32_t(y + dy));
        for (int64_t dx = dx0; dx < dx1; ++dx) {
            const uint8_t* px = srow + (dx * icon.width / w) * 4;
            const uint32_t colour = (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
            QRgb& d = drow[x + dx];
            // The AND mask keeps or clears the destination, then the colour is XORed on.
            const uint32_t kept = px[3] == kIconMaskSet ? (d & kRgbMask) : 0;
            // A set mask with colour 0 leaves the destination unchanged; a clear mask writes the
            // colour itself.
            d = 0xFF000000u | (kept ^ colour);
        }
    }
}

} // namespace tl
