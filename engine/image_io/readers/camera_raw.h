#pragma once
// Camera raw files (DNG and the makers' own: cr2, nef, arw, orf, rw2, raf, pef, srw, ...), read
// by FreeImage through LibRaw and developed as a raw viewer shows them: demosaiced, in the
// camera's white balance, sRGB, 8 bits, full size, upright as LibRaw turns it. Never the preview
// a file embeds. LibRaw reads the header alone first (FreeImage's header-only load), which bounds
// the picture against the cap; the makers' formats have no header of their own to read here.
#include "engine/image_io/readers/freeimage_road.h"

namespace tl {

// LibRaw develops with OpenMP, which would start a thread per core: one thread, the caller's.
void DevelopOnThisThread();

inline constexpr FreeImageRoad kCameraRawRoad{FIF_RAW, RAW_DISPLAY, nullptr, DevelopOnThisThread};

} // namespace tl
