#pragma once
// Pixel-exact drawing on a device context's image, so pinned pictures come out the same on
// every machine: rectangles exclude their right and bottom edges, lines leave out their end point,
// blits apply ternary raster operations over pattern, source and destination. Everything is cut to
// the image and the clip rectangle; nothing reads or writes outside either image.
#include "platform/core/bitmap.h"
#include "platform/qt/device_context.h"

#include <cstddef>

namespace tl {

// Binary (pen, destination) and ternary (pattern, source, destination) raster operations on
// 24-bit colour values.
uint32_t applyRop2(int32_t rop2, uint32_t pen, uint32_t dst);
uint32_t applyRop3(uint32_t rop, uint32_t pat, uint32_t src, uint32_t dst);

// Paints the rectangle with the brush (pattern copy); nothing when it is empty or inverted.
void FillRect(DeviceContext& dc, const Rect& r, const BrushObject& brush);
// A one-pixel border inside the rectangle; nothing when it is empty or inverted.
void FrameRect(DeviceContext& dc, const Rect& r, const BrushObject& brush);
void MoveTo(DeviceContext& dc, int32_t x, int32_t y);
// A line from the current position to (x, y), end point left out, in the selected pen and
// drawing mode; the end point becomes the current position.
void LineTo(DeviceContext& dc, int32_t x, int32_t y);
// Outline in the pen, inside filled with the brush, both in the drawing mode.
void Rectangle(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The whole outline of the ellipse in the rectangle, filling nothing.
void EllipseOutline(DeviceContext& dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

void SetPixel(DeviceContext& dc, int32_t x, int32_t y, COLORREF color);
// CLR_INVALID (0xFFFFFFFF) outside the image.
COLORREF GetPixel(const DeviceContext& dc, int32_t x, int32_t y);

// Source pixels outside the source image leave their destination pixels as they are.
void BitBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
            const QImage* src, int32_t xSrc, int32_t ySrc, uint32_t rop);
void StretchBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                const QImage* src, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                uint32_t rop);
// Copies the source rectangle leaving every pixel of the key colour transparent. Source pixels
// outside the source image count as black.
void TransparentBlt(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                    const QImage& src, int32_t xSrc, int32_t ySrc, COLORREF key);
// A 24-bit bottom-up buffer, rows padded to 4 bytes, drawn unstretched. Draws nothing and
// returns false when the buffer is shorter than its rows.
bool SetDIBits24(DeviceContext& dst, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                 const uint8_t* bits, std::size_t size, uint32_t rop);
// An icon (colour pixels, AND mask in the fourth byte) stretched to w x h.
void DrawIcon(DeviceContext& dst, int32_t x, int32_t y, const Bitmap32& icon, int32_t w, int32_t h);

} // namespace tl
