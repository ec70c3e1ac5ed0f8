// Kodak Photo CD, read by FreeImage at its base size (768 x 512), its rows put top first.
#include "engine/image_io/readers/formats/formats.h"

#include <unistd.h>

namespace tl {

// The base picture: 768 x 512 luminance with half-resolution chroma, at a fixed offset. The
// reader makes a picture of what it never read where the file is shorter.
uint64_t PhotoCdCheck(const walk::FileBytes&, Declared&) {
    return 0x30000 + 768 * 512 * 3 / 2;
}

// Photo CD keeps its rows top first. FreeImage puts them bottom first, unless the byte at 0x48
// (of a sector that is no part of the picture, 0xFF in the files Photo CD players read) happens
// to hold 8 in its low six bits: then it leaves them in order.
bool PhotoCdFixUp(Decode& d, FIBITMAP* dib) {
    uint8_t b = 0;
    if (pread(d.fd, &b, 1, 0x48) != 1 || (b & 63) != 8) FreeImage_FlipVertical(dib);
    return false;
}

} // namespace tl
