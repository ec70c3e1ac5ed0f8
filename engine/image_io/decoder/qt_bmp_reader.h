#pragma once
// The decoder program's second reader of BMP files: Qt's, which takes the version 4 and 5
// headers and the run-length files FreeImage refuses. It lives in a module beside the decoder
// (qt_bmp_module.h), loaded on the first BMP that needs it.
#include "engine/image_io/readers/image_decode.h"

namespace tl {

BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
