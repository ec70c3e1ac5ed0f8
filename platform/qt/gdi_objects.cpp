/*
 * Creates and reads the drawing objects that a device context selects: brushes, pens and fonts
 * held as shared const objects behind handles, plus stock objects built once on first use.
 * brushColorAt resolves a brush's colour for each pixel, and hatched and pattern brushes make that
 * colour depend on position. Fonts keep both the requested LogFont and the QFont built from it,
 * and GetTextMetrics reads them back.
 */
#include "platform/qt/gdi_objects.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>

namespace tl {
namespace {

// One-pixel hatch lines in an 8 x 8 cell; a set bit is a line pixel.
bool hatchBit(int32_t hatch, int32_t x, int32_t y) {
    // Only the low three bits count, so the pattern repeats every 8 pixels. For example, x 11, y 3
    // gives cx 3, cy 3, which lies on a horizontal, vertical, forward-diagonal or cross hatch
    // line.
    const int32_t cx = x & 7, cy = y & 7;
    switch (hatch) {
    case HS_HORIZONTAL:
        return cy == 3;
    case HS_VERTICAL:
        return cx == 3;
    case HS_FDIAGONAL:
        return cx == cy;
    case HS_BDIAGONAL:
        return cx == 7 - cy;
    case HS_CROSS:
        return cx == 3 || cy == 3;
    case HS_DIAGCROSS:
        return cx == cy || cx == 7 - cy;
    default:
        return false;
    }
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    // Colours are masked to their low 24 bits, which drops any high byte.
    return std::make_shared<const BrushObject>(BrushObject{BS_SOLID, color & 0xFFFFFFu, 0, {}});
}

HBRUSH CreateBrushIndirect(int32_t style, COLORREF color, int32_t hatch) {
    switch (style) {
    case BS_SOLID:
        return CreateSolidBrush(color);
    case BS_NULL:
        return std::make_shared<const BrushObject>(BrushObject{BS_NULL, 0, 0, {}});
    case BS_HATCHED:
        // A hatch index outside the six kinds gives an empty handle.
        if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return {};
        return std::make_shared<const BrushObject>(
            BrushObject{BS_HATCHED, color & 0xFFFFFFu, hatch, {}});
    default:
        return {};
    }
}

HBRUSH CreatePatternBrush(const PatternBrush& pattern) {
    return std::make_shared<const BrushObject>(BrushObject{BS_PATTERN, 0, 0, pattern});
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return {};
    return std::make_shared<const PenObject>(PenObject{style, width, color & 0xFFFFFFu});
}

HBRUSH GetStockBrush(int32_t index) {
    static const HBRUSH brushes[] = {
        CreateSolidBrush(0xFFFFFF), CreateSolidBrush(0xC0C0C0), CreateSolidBrush(0x808080),
        CreateSolidBrush(0x404040), CreateSolidBrush(0x000000), CreateBrushIndirect(BS_NULL, 0, 0)};
    // Indices outside WHITE_BRUSH to NULL_BRUSH give an empty handle.
    if (index < WHITE_BRUSH || index > NULL_BRUSH) return {};
    return brushes[index];
}

HPEN GetStockPen(int32_t index) {
    static const HPEN pens[] = {CreatePen(PS_SOLID, 1, 0xFFFFFF), CreatePen(PS_SOLID, 1, 0),
                                CreatePen(PS_NULL, 1, 0)};
    if (index < WHITE_PEN || index > NULL_PEN) return {};
    // The pen table starts at WHITE_PEN, so the index is offset by it.
    return pens[index - WHITE_PEN];
}

HFONT CreateFontIndirect(const LogFont& lf) {
    auto obj = std::make_shared<FontHandleObject>();
    obj->logFont = lf;
    // Face names are cut to 31 characters before the QFont is built.
    if (obj->logFont.faceName.size() > 31) obj->logFont.faceName.resize(31);
    QFont f(QString::fromLatin1(obj->logFont.faceName.c_str()));
    int32_t px = 12;
    // A negative height is the character height in pixels. Zero, and heights whose size is 10000
    // or more, keep the default of 12 pixels.
    if (lf.height < 0 && lf.height > -10000) {
        px = -lf.height;
    } else if (lf.height > 0 && lf.height < 10000) {
        // A cell height: take the character height that gives that cell.
        QFont probe = f;
        probe.setPixelSize(lf.height);
        const int cell = QFontMetrics(probe).height();
        // The cell height is scaled back in proportion, with the product taken in 64 bits.
        // Example: a 20-pixel request whose cell measures 24 gives 20*20/24 = 16 pixels.
        px = cell > 0 ? std::max(1, int(int64_t(lf.height) * lf.height / cell)) : lf.height;
    }
    f.setPixelSize(std::max(1, px));
    f.setWeight(QFont::Weight(std::clamp<int32_t>(lf.weight > 0 ? lf.weight : 400, 1, 1000)));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    obj->qfont = f;
    return obj;
}

HFONT GetStockFont() {
    static const HFONT font = [] {
        const QFont app = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
        LogFont lf;
        lf.faceName = app.family().toLatin1().toStdString();
        // The stock font is built once from the application font, or from a default QFont before
        // an application exists, at 13 pixels when that font has no pixel size.
        lf.height = -(app.pixelSize() > 0 ? app.pixelSize() : 13);
        lf.weight = app.weight();
        return CreateFontIndirect(lf);
    }();
    return font;
}

TextMetrics GetTextMetrics(const HFONT& font) {
    TextMetrics tm;
    if (!font) return tm;
    const QFontMetrics fm(font->qfont);
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.height = tm.ascent + tm.descent;
    // Internal leading is the amount by which ascent plus descent exceeds the pixel size, and is
    // never below 0.
    tm.internalLeading = std::max(0, tm.height - font->qfont.pixelSize());
    tm.weight = font->logFont.weight > 0 ? font->logFont.weight : 400;
    tm.italic = font->logFont.italic;
    tm.underlined = font->logFont.underline;
    tm.struckOut = font->logFont.strikeOut;
    tm.charset = font->logFont.charset;
    return tm;
}

bool brushColorAt(const BrushObject& b, int32_t x, int32_t y, COLORREF text, COLORREF bk,
                  bool opaqueBk, COLORREF& out) {
    switch (b.style) {
    case BS_SOLID:
        out = b.color;
        return true;
    case BS_PATTERN:
        // A set pattern bit takes the background colour, and a clear bit takes the text colour.
        out = b.pattern.bitAt(x & 7, y & 7) ? bk : text;
        return true;
    case BS_HATCHED:
        if (hatchBit(b.hatch, x, y)) {
            out = b.color;
            return true;
        }
        // Gaps in a hatch are painted with the background colour only in opaque mode; otherwise
        // false tells the caller to leave the pixel as it is.
        if (!opaqueBk) return false;
        out = bk;
        return true;
    default:
        // Null and unknown styles give no colour, so the pixel is not painted.
        return false;
    }
}

} // namespace tl
