#pragma once
// Frame controls (push buttons, check boxes, radio buttons, scroll arrows, caption buttons)
// drawn by the current Qt style into a rectangle.
#include "platform/qt/device_context.h"

namespace tl {

constexpr uint32_t DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr uint32_t DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTONPUSH = 0x10,
                   DFCS_SCROLLUP = 0x0, DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLLEFT = 0x2,
                   DFCS_SCROLLRIGHT = 0x3, DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1,
                   DFCS_CAPTIONMAX = 0x2, DFCS_CAPTIONRESTORE = 0x3, DFCS_CAPTIONHELP = 0x4,
                   DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400,
                   DFCS_FLAT = 0x4000;

// False for a type or style that draws nothing.
bool DrawFrameControl(DeviceContext& dc, const Rect& rc, uint32_t type, uint32_t style);

} // namespace tl
