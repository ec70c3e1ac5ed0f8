/*
 * Keeps a MemoryDC's dc.image pointing at the bitmap it holds. Selection swaps handles, so the
 * caller gets back the bitmap it put out.
 */
#include "platform/qt/memory_dc.h"

namespace tl {

HBITMAP SelectBitmap(MemoryDC& context, HBITMAP bitmap) {
    if (!bitmap) return {};
    std::swap(context.bitmap, bitmap);
    // dc.image is a raw pointer, and it stays valid only while context.bitmap holds the image.
    context.dc.image = context.bitmap.get();
    return bitmap;
}

bool CreateMemDC(HMEMDC& context) {
    context.reset();
    auto stock = std::make_shared<QImage>(1, 1, QImage::Format_RGB32);
    if (stock->isNull()) return false;
    stock->fill(Qt::black);
    auto made = std::make_unique<MemoryDC>();
    // The empty handle that this puts out is ignored.
    SelectBitmap(*made, std::move(stock));
    context = std::move(made);
    return true;
}

bool DeleteMemDC(HMEMDC& context, HBITMAP& object) {
    if (object) {
        if (context) SelectBitmap(*context, std::move(object)); // what it puts out is dropped
        object.reset();
    }
    if (!context) return false;
    context.reset();
    return true;
}

} // namespace tl
