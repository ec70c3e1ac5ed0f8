#pragma once
// Brushes, pens and fonts that a device context selects. Handles are shared pointers to
// immutable objects: an empty handle is "no object", and deleting a handle is dropping it.
#include "platform/core/surface.h"

#include <QFont>
#include <cstdint>
#include <memory>
#include <string>

namespace tl {

constexpr int32_t BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                  HS_CROSS = 4, HS_DIAGCROSS = 5;
constexpr int32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                  PS_NULL = 5, PS_INSIDEFRAME = 6;
// Stock objects.
constexpr int32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                  BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8;

struct BrushObject {
    int32_t style = BS_SOLID;
    COLORREF color = 0;
    int32_t hatch = 0;
    PatternBrush pattern; // BS_PATTERN: bit 0 draws the text colour, bit 1 the background
};
using HBRUSH = std::shared_ptr<const BrushObject>;

struct PenObject {
    int32_t style = PS_SOLID;
    int32_t width = 1;
    COLORREF color = 0;
};
using HPEN = std::shared_ptr<const PenObject>;

// The description a font is made from.
struct LogFont {
    int32_t height = 0; // < 0: character height in pixels; > 0: cell height
    int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charset = 0;
    std::string faceName; // at most 31 characters
};
struct FontHandleObject {
    LogFont logFont;
    QFont qfont;
};
using HFONT = std::shared_ptr<const FontHandleObject>;

// Character-cell metrics of a font, in pixels.
struct TextMetrics {
    int32_t height = 0, ascent = 0, descent = 0, internalLeading = 0, weight = 400;
    bool italic = false, underlined = false, struckOut = false;
    uint8_t charset = 0;
    int32_t digitizedAspectY = 96;
};

HBRUSH CreateSolidBrush(COLORREF color);
// Solid, null and hatched brushes; BS_PATTERN needs a bitmap and gives no brush here.
HBRUSH CreateBrushIndirect(int32_t style, COLORREF color, int32_t hatch);
HBRUSH CreatePatternBrush(const PatternBrush& pattern);
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
HBRUSH GetStockBrush(int32_t index);
HPEN GetStockPen(int32_t index);
HFONT CreateFontIndirect(const LogFont& lf);
// The font a new device context starts with.
HFONT GetStockFont();
TextMetrics GetTextMetrics(const HFONT& font);

// The colour a brush paints at surface pixel (x, y), given the context's text and background
// colours; false where it paints nothing (null brush, transparent hatch gaps).
bool brushColorAt(const BrushObject& b, int32_t x, int32_t y, COLORREF text, COLORREF bk,
                  bool opaqueBk, COLORREF& out);

} // namespace tl
