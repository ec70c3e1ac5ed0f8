#pragma once
// A device context over a QImage the caller owns: the colours, modes, selected objects, clip
// rectangle and current position that drawing calls read. Pixels are pinned, so the drawing
// calls (raster.h) write the image directly rather than through QPainter.
#include "platform/core/bitmap_target.h"
#include "platform/core/rect.h"
#include "platform/qt/gdi_objects.h"

#include <QImage>
#include <optional>

namespace tl {

constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr int32_t R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
                  R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
                  R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
                  R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int32_t BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;

// Raster operations of blits.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                   SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                   NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                   PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                   DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
                   DSna = 0x00220326;

struct DeviceContext : BitmapTarget {
    explicit DeviceContext(QImage* target = nullptr);

    QImage* image = nullptr; // not owned; Format_RGB32
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int32_t bkMode = OPAQUE;
    int32_t rop2 = R2_COPYPEN;
    int32_t stretchMode = BLACKONWHITE;
    HBRUSH brush;
    HPEN pen;
    HFONT font;
    std::optional<Rect> clip; // none: the whole image
    int32_t posX = 0, posY = 0;

    int32_t width() const { return image ? image->width() : 0; }
    int32_t height() const { return image ? image->height() : 0; }
    // The pixels drawing may touch: the image, cut to the clip rectangle.
    Rect drawBounds() const;
    // Each returns the object it displaced; an empty handle selects nothing.
    HBRUSH selectBrush(HBRUSH b);
    HPEN selectPen(HPEN p);
    HFONT selectFont(HFONT f);

    // A context without an image is no device context.
    bool isDeviceContext() const override { return image && !image->isNull(); }
    // Selects the bitmap into a memory context and blits it from there (SRCCOPY, or NOTSRCCOPY
    // to invert), within the clip rectangle.
    Copy copyBitmap(const Bitmap32& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                    bool invert) override;
};

} // namespace tl
