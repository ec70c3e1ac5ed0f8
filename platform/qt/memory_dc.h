#pragma once
// Memory device contexts: a device context that draws into whichever bitmap is selected into
// it. A new one holds a 1 x 1 bitmap of its own, as a context made compatible with the screen
// does. Bitmaps are shared pointers to images: deleting one is dropping the handle.
#include "platform/qt/device_context.h"

#include <QImage>
#include <memory>

namespace tl {

using HBITMAP = std::shared_ptr<QImage>;

struct MemoryDC {
    DeviceContext dc;
    HBITMAP bitmap; // the selected bitmap, which dc draws into
};
using HMEMDC = std::unique_ptr<MemoryDC>;

// Selects the bitmap into the context and returns the one it puts out; an empty handle
// selects nothing and returns an empty one.
HBITMAP SelectBitmap(MemoryDC& context, HBITMAP bitmap);

// Empties the argument, then makes a new memory context in it. Every device context here draws
// 32-bit pixels, so the screen need not be asked for its format: this fails (false, the
// argument empty) only when the context's own bitmap cannot be made.
bool CreateMemDC(HMEMDC& context);

// When the object argument holds a bitmap, it is selected into the context, the bitmap that
// this puts out is deleted and the argument emptied. Then the context is deleted: false when
// there is none; otherwise the argument is emptied and the result true.
bool DeleteMemDC(HMEMDC& context, HBITMAP& object);

} // namespace tl
