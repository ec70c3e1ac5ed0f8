#pragma once
// Colours at the boundary with Qt. Every engine and ui interface uses 0x00BBGGRR; QRgb is
// 0xAARRGGBB. Convert only through these functions. System colours (0x80000000 | index) are
// resolved through one table from their indices to QPalette roles.
#include <QColor>
#include <QPalette>
#include <QRgb>
#include <cstdint>
#include <optional>

namespace tl {

// 0x00BBGGRR to an opaque QRgb.
constexpr QRgb bgrToQRgb(uint32_t bgr) {
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}
// QRgb to 0x00BBGGRR; alpha is dropped.
constexpr uint32_t qrgbToBgr(QRgb c) {
    return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
}

// System colour indices: the low bits of a system colour (0x80000000 | index).
enum SysColor : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30
};

// The colour of a system colour index in the application's palette, as 0x00BBGGRR;
// nothing for an index the platform did not have.
std::optional<uint32_t> sysColor(int index, const QPalette& palette);
std::optional<uint32_t> sysColor(int index);

// Translates a colour value: 0x00BBGGRR passes as it is, 0x80000000 | index resolves to the
// system colour; anything else (or an unknown index) cannot be translated.
std::optional<uint32_t> translateColor(uint32_t value, const QPalette& palette);
std::optional<uint32_t> translateColor(uint32_t value);

// A translated colour, or black when it cannot be translated.
uint32_t translateColorOrBlack(uint32_t value);

} // namespace tl
