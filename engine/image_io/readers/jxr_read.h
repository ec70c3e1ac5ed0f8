#pragma once
// JPEG XR files ("jxr", "wdp", "hdp"), read by jxrlib on the calling thread from the file's
// bytes: every pixel format jxrlib turns into 8-bit grey, RGB or RGBA (deeper integers keep
// their top bits; floating point and half floats are taken from linear light to sRGB and
// clamped, as jxrlib converts them), alpha dropped. Its
// header's bound is the JPEG XR row's check (formats/jpeg_xr.cpp).
#include "engine/image_io/readers/image_decode.h"

#include <cstddef>
#include <cstdint>

namespace tl {

// Reads the picture into the target's storage: rows top-down, blue, green, red, 0. Refused by
// name: a file jxrlib cannot parse, a picture over the cap, a pixel format it converts to none of
// those, and a picture whose data fails to decode.
DecodeResult ReadJpegXr(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
