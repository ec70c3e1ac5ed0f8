#pragma once
// Two-vertex rectangle gradients, as the colour picker's accelerated squares draw them: each
// channel runs linearly over the 16-bit vertex values and the high byte is the pixel's channel.
#include "platform/qt/device_context.h"

#include <cstdint>

namespace tl {

struct TRIVERTEX {
    int32_t x = 0, y = 0;
    uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
struct GRADIENT_RECT {
    uint32_t UpperLeft = 0, LowerRight = 0;
};
constexpr uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1;

// Fills each rectangle from its upper-left vertex colour at the left (mode H) or top (mode V)
// edge towards its lower-right vertex colour. Returns false, drawing nothing, for a missing
// device context, an unknown mode or a vertex index out of range; a call with nothing to draw
// (the capability probe) returns false without touching anything.
bool GradientFill(DeviceContext* dc, const TRIVERTEX* vertices, uint32_t nVertex,
                  const GRADIENT_RECT* rects, uint32_t nRect, uint32_t mode);

} // namespace tl
