/*
 * Implements the device context's state changes: drawing bounds cut to the clip rectangle, object
 * selection by swapping handles, and a bitmap copy that goes through a temporary memory context.
 */
#include "platform/qt/device_context.h"

#include "platform/qt/memory_dc.h"
#include "platform/qt/raster.h"

namespace tl {

// A new context starts with the white stock brush, the black stock pen and the stock font
// selected, so drawing calls find objects to read without any select first.
DeviceContext::DeviceContext(QImage* target)
    : image(target), brush(GetStockBrush(WHITE_BRUSH)), pen(GetStockPen(BLACK_PEN)),
      font(GetStockFont()) {}

Rect DeviceContext::drawBounds() const {
    Rect r{0, 0, width(), height()};
    // With a clip, the bounds are the intersection: a 100 x 50 image clipped to {80,40,200,90}
    // draws only within {80,40,100,50}.
    if (clip) IntersectRect(r, r, *clip);
    return r;
}

HBRUSH DeviceContext::selectBrush(HBRUSH b) {
    // An empty handle leaves the selection as it is and returns an empty handle, so the caller can
    // tell that nothing changed.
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

BitmapTarget::Copy DeviceContext::copyBitmap(const Bitmap32& bitmap, int32_t x, int32_t y,
                                             int32_t width, int32_t height, bool invert) {
    HMEMDC memory;
    // Without a memory context nothing is drawn, and the result tells the caller why.
    if (!CreateMemDC(memory)) return Copy::NoMemoryContext;
    // The bitmap's rows are read where they are, not copied.
    HBITMAP previous = SelectBitmap(
        *memory, std::make_shared<QImage>(bitmap.pixels.data(), bitmap.width, bitmap.height,
                                          bitmap.stride(), QImage::Format_RGB32));
    BitBlt(*this, x, y, width, height, memory->dc.image, 0, 0, invert ? NOTSRCCOPY : SRCCOPY);
    // The previous bitmap goes back before the memory context is deleted, so it is deleted holding
    // the bitmap it started with rather than the wrapper over the caller's pixels.
    SelectBitmap(*memory, std::move(previous));
    HBITMAP none;
    DeleteMemDC(memory, none);
    return Copy::Done;
}

} // namespace tl
