#pragma once
// A device context that a 32-bit bitmap can be copied onto, the way FreeImage_RenderBitmap
// draws a loaded picture. The core pixel surface and the Qt device context both are one, so the
// engine draws onto either without knowing the toolkit.
#include "platform/core/bitmap.h"

#include <cstdint>

namespace tl {

class BitmapTarget {
public:
    enum class Copy { Done, NoMemoryContext };

    // False when there is nothing to draw on.
    virtual bool isDeviceContext() const = 0;
    // Copies the top-left width x height pixels of the bitmap to (x, y), every colour inverted
    // when asked. Pixels outside the bitmap or the target are left alone.
    virtual Copy copyBitmap(const Bitmap32& bitmap, int32_t x, int32_t y, int32_t width,
                            int32_t height, bool invert) = 0;

protected:
    ~BitmapTarget() = default;
};

} // namespace tl
