#pragma once
// Encodes a picture into an image file's bytes with DevIL, in memory: DevIL's own file writes go
// unchecked, so it writes only through our procedures into a buffer, and the bytes reach the
// disk by the caller's checked road.
#include "platform/core/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

// Extensions bmp, png, tga, tif, ppm, pcx, psd and sgi: the format DevIL writes for that
// extension, from the picture's blue, green and red (no alpha). False with a reason when DevIL
// refuses the picture or an extension is none of these.
bool EncodeWithDevil(const Bitmap32& picture, const std::string& extension,
                     std::vector<uint8_t>& out, std::string& reason);

// True for the extensions EncodeWithDevil writes.
bool IsDevilOutputExtension(const std::string& extension);

} // namespace tl
