#pragma once
// WebP files, read by libwebp on the calling thread: lossy, lossless and with alpha (dropped, as
// the loader drops it everywhere), and of an animation its first frame, placed on its canvas.
// The bytes are the file's whole content; a file cut short reads as far as libwebp decoded its
// rows, the rest black, with the note, or is refused where no row could be decoded.
#include "engine/image_io/readers/reader_contract.h"

#include <cstddef>
#include <cstdint>

namespace tl {

// The picture the header declares (the canvas, or the lone picture's size), read without the
// library. Refused by name: a file that is no WebP, a picture of another size than its canvas or
// a frame outside it, and lossy data too short for the picture (each 16 x 16 block takes at least
// three bits of the first partition, whatever its content).
DeclaredPicture WebpBound(const uint8_t* bytes, size_t size);

// Reads the file's first picture into the target's storage: rows top-down, blue, green, red, 0,
// every byte written (what lies outside an animation's first frame is black). The bound and the
// cap come first.
PictureRead ReadWebp(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
