#pragma once
// A 32-bit top-down pixel surface standing in for a device context where the engine draws,
// and the 8 x 8 monochrome pattern brushes it draws with.
#include "platform/core/bitmap.h"
#include "platform/core/bitmap_target.h"
#include "platform/core/gdi_region.h"

#include <array>
#include <cstdint>

namespace tl {

// Colours are 0x00BBGGRR.
using COLORREF = uint32_t;

struct PixelSurface : BitmapTarget {
    Bitmap32 bitmap;
    COLORREF textColor = 0x000000; // drawn where a monochrome pattern bit is 0
    COLORREF bkColor = 0xFFFFFF;   // drawn where it is 1

    PixelSurface() = default;
    PixelSurface(int32_t w, int32_t h) : bitmap(w, h) {}
    void setPixel(int32_t x, int32_t y, COLORREF c);
    COLORREF pixel(int32_t x, int32_t y) const;

    // A surface without pixels is no device context.
    bool isDeviceContext() const override { return !bitmap.empty(); }
    // A plain block copy; inverted pixels get the fourth byte 0.
    Copy copyBitmap(const Bitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height,
                    bool invert) override;
};

// A pattern brush made from an 8 x 8 one-bit bitmap: one row a byte, leftmost pixel in the
// highest bit. The pattern is aligned to the surface origin.
struct PatternBrush {
    std::array<uint8_t, 8> rows{};
    bool bitAt(int32_t x, int32_t y) const { return (rows[y & 7] >> (7 - (x & 7))) & 1; }
};

// Paints the inside edge of the region, w pixels wide and h pixels high, with the brush.
// Returns false for an unknown region.
bool FrameRgn(PixelSurface& dc, HRGN rgn, const PatternBrush& brush, int32_t w, int32_t h);

} // namespace tl
