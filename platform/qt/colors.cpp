/*
 * Resolves system colour indices through a fixed table of palette group and role pairs. It reads
 * the colour from a given palette or from the running application's palette, and converts it to
 * 0x00BBGGRR. translateColor lets plain colours pass without the table and sends system colours
 * through it.
 */
#include "platform/qt/colors.h"

#include <QGuiApplication>

namespace tl {
namespace {

// The palette group and role that one system colour is read from.
struct RoleOf {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Several indices share one role: the active caption, highlight and menu highlight colours all
// read Active Highlight. Index 25, negative indices and anything past 30 have no entry and give
// nothing.
std::optional<RoleOf> roleOf(int index) {
    using P = QPalette;
    switch (index) {
    case COLOR_SCROLLBAR: return RoleOf{P::Active, P::Mid};
    case COLOR_BACKGROUND: return RoleOf{P::Active, P::Dark};
    case COLOR_ACTIVECAPTION: return RoleOf{P::Active, P::Highlight};
    case COLOR_INACTIVECAPTION: return RoleOf{P::Inactive, P::Mid};
    case COLOR_MENU: return RoleOf{P::Active, P::Window};
    case COLOR_WINDOW: return RoleOf{P::Active, P::Base};
    case COLOR_WINDOWFRAME: return RoleOf{P::Active, P::Shadow};
    case COLOR_MENUTEXT: return RoleOf{P::Active, P::WindowText};
    case COLOR_WINDOWTEXT: return RoleOf{P::Active, P::Text};
    case COLOR_CAPTIONTEXT: return RoleOf{P::Active, P::HighlightedText};
    case COLOR_ACTIVEBORDER: return RoleOf{P::Active, P::Button};
    case COLOR_INACTIVEBORDER: return RoleOf{P::Inactive, P::Button};
    case COLOR_APPWORKSPACE: return RoleOf{P::Active, P::Mid};
    case COLOR_HIGHLIGHT: return RoleOf{P::Active, P::Highlight};
    case COLOR_HIGHLIGHTTEXT: return RoleOf{P::Active, P::HighlightedText};
    case COLOR_BTNFACE: return RoleOf{P::Active, P::Button};
    case COLOR_BTNSHADOW: return RoleOf{P::Active, P::Dark};
    case COLOR_GRAYTEXT: return RoleOf{P::Disabled, P::Text};
    case COLOR_BTNTEXT: return RoleOf{P::Active, P::ButtonText};
    case COLOR_INACTIVECAPTIONTEXT: return RoleOf{P::Inactive, P::WindowText};
    case COLOR_BTNHIGHLIGHT: return RoleOf{P::Active, P::Light};
    case COLOR_3DDKSHADOW: return RoleOf{P::Active, P::Shadow};
    case COLOR_3DLIGHT: return RoleOf{P::Active, P::Midlight};
    case COLOR_INFOTEXT: return RoleOf{P::Active, P::ToolTipText};
    case COLOR_INFOBK: return RoleOf{P::Active, P::ToolTipBase};
    case COLOR_HOTLIGHT: return RoleOf{P::Active, P::Link};
    case COLOR_GRADIENTACTIVECAPTION: return RoleOf{P::Active, P::Highlight};
    case COLOR_GRADIENTINACTIVECAPTION: return RoleOf{P::Inactive, P::Mid};
    case COLOR_MENUHILIGHT: return RoleOf{P::Active, P::Highlight};
    case COLOR_MENUBAR: return RoleOf{P::Active, P::Window};
    default: return std::nullopt;
    }
}

QPalette appPalette() {
    // Without an application instance, a default-constructed palette stands in, so the lookups
    // still answer.
    return QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
}

} // namespace

std::optional<uint32_t> sysColor(int index, const QPalette& palette) {
    const auto r = roleOf(index);
    if (!r) return std::nullopt;
    // The alpha of the QRgb is dropped in the conversion.
    return qrgbToBgr(palette.color(r->group, r->role).rgb());
}

std::optional<uint32_t> sysColor(int index) { return sysColor(index, appPalette()); }

std::optional<uint32_t> translateColor(uint32_t value, const QPalette& palette) {
    // A zero top byte marks a plain colour, which passes unchanged. 0x80000005 reads index 5, the
    // window colour, while 0x80000100 and 0x01000000 fail both masks and give nothing.
    if ((value & 0xFF000000u) == 0) return value;
    if ((value & 0xFFFFFF00u) == 0x80000000u) return sysColor(int(value & 0xFFu), palette);
    return std::nullopt;
}

std::optional<uint32_t> translateColor(uint32_t value) {
    return translateColor(value, appPalette());
}

// Black is 0 in 0x00BBGGRR.
uint32_t translateColorOrBlack(uint32_t value) { return translateColor(value).value_or(0); }

} // namespace tl
