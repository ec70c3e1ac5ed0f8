#pragma once
// Text on a device context: formatted text in a rectangle, text at a point, and text extents,
// in the context's font, colours and background mode.
#include "platform/qt/device_context.h"

#include <QSize>
#include <QString>

namespace tl {

constexpr uint32_t DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                   DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_END_ELLIPSIS = 0x8000;
constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;

// Returns the height of the text; with DT_CALCRECT only measures, widening or narrowing the
// rectangle's right and bottom edges to the text.
int32_t DrawTextEx(DeviceContext& dc, const QString& text, Rect& rc, uint32_t flags);
// Text with its cell's top-left corner at (x, y); ETO_OPAQUE fills rc with the background
// colour first, ETO_CLIPPED keeps the text inside rc.
bool ExtTextOut(DeviceContext& dc, int32_t x, int32_t y, uint32_t options, const Rect& rc,
                const QString& text);
QSize GetTextExtent(const DeviceContext& dc, const QString& text);

} // namespace tl
