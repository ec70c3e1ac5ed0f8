#include "platform/qt/device_context.h"

namespace tl {

DeviceContext::DeviceContext(QImage* target)
    : image(target), brush(GetStockBrush(WHITE_BRUSH)), pen(GetStockPen(BLACK_PEN)),
      font(GetStockFont()) {}

Rect DeviceContext::drawBounds() const {
    Rect r{0, 0, width(), height()};
    if (clip) IntersectRect(r, r, *clip);
    return r;
}

HBRUSH DeviceContext::selectBrush(HBRUSH b) {
    if (!b) return {};
    std::swap(brush, b);
    return b;
}

HPEN DeviceContext::selectPen(HPEN p) {
    if (!p) return {};
    std::swap(pen, p);
    return p;
}

HFONT DeviceContext::selectFont(HFONT f) {
    if (!f) return {};
    std::swap(font, f);
    return f;
}

} // namespace tl
