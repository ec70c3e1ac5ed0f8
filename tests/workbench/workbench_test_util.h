#pragma once
// Pictures shared by the workbench tests.
#include "platform/core/bitmap.h"

#include <cstdint>

namespace tl::test {

// Blue = x, green = y, red = 100 + (x + y) % 100: every pixel tells where it came from and
// none is black.
inline Bitmap32 coordinateBitmap(int32_t w, int32_t h) {
    Bitmap32 bmp(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = bmp.row(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(100 + (x + y) % 100);
        }
    return bmp;
}

} // namespace tl::test
