#pragma once
// HEIF files of phones (HEVC) and AVIF files (AV1), read by libheif: the primary picture, with
// the rotation, mirroring and crop the file gives it applied as libheif applies them, at 8 bits a
// channel (deeper pictures keep their top 8 bits), alpha dropped. The coded data is decoded by
// libde265 and dav1d on the calling thread (heif_codecs.h), and libheif's own tiles on it too.
// libheif refuses a file cut short, so one is refused with its reason.
#include "engine/image_io/readers/reader_contract.h"

#include <cstddef>
#include <cstdint>

namespace tl {

// The primary picture's size, after its rotation, as the file's boxes declare it, read by
// libheif without decoding. Refused by name: a file libheif cannot parse (cut short within its
// boxes, or no HEIF), and one without a primary picture. HEVC and AV1 data can make a large
// picture from few bytes, so the cap is the only bound on its size.
DeclaredPicture HeifBound(const uint8_t* bytes, size_t size);

// Reads the primary picture into the target's storage: rows top-down, blue, green, red, 0. The
// bound and the cap come first.
PictureRead ReadHeif(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
