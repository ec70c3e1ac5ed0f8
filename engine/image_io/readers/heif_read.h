#pragma once
// HEIF files of phones (HEVC) and AVIF files (AV1), read by libheif: the primary picture, with
// the rotation, mirroring and crop the file gives it applied as libheif applies them, at 8 bits a
// channel (deeper pictures keep their top 8 bits), alpha dropped. The coded data is decoded by
// libde265 and dav1d on the calling thread (heif_codecs.h), and libheif's own tiles on it too.
// libheif refuses a file cut short, so one is refused with its reason. Its header's bound is the
// HEIF rows' check (formats/heif.cpp).
#include "engine/image_io/readers/image_decode.h"

#include <cstddef>
#include <cstdint>

namespace tl {

// Reads the primary picture into the target's storage: rows top-down, blue, green, red, 0.
// Refused by name: a file libheif cannot parse, one without a primary picture, a primary that
// declares no size (libheif would size it from its coded data) or one over the cap. Coded data
// that makes a picture larger than the one declared is not decoded.
DecodeResult ReadHeif(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
