#pragma once
// Qt's BMP reader, the decoder program's second reader of BMP files: it takes the version 4 and
// 5 headers and the run-length files that FreeImage refuses.
#include "engine/image_io/image_decode.h"

namespace tl {

// Keeps Qt from looking for image plug-ins: the BMP reader is built in, and a search of the
// plug-in folders would cost every decoder's first BMP.
void PrepareQtBmpReader();

BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
