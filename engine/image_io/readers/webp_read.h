#pragma once
// WebP files, read by libwebp on the calling thread: lossy, lossless and with alpha (dropped, as
// the loader drops it everywhere), and of an animation its first frame, placed on its canvas.
// The bytes are the file's whole content; a file cut short reads as far as libwebp decoded its
// rows, the rest black, with the note, or is refused where no row could be decoded. Its header's
// bound is the WebP row's check (formats/webp.cpp).
#include "engine/image_io/readers/image_decode.h"

#include <cstddef>
#include <cstdint>

namespace tl {

// Reads the file's first picture into the target's storage: rows top-down, blue, green, red, 0,
// every byte written (what lies outside an animation's first frame is black). Refused by name: a
// file that is no WebP, a canvas over the cap, a frame outside its canvas or a picture of another
// size than its frame.
DecodeResult ReadWebp(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
