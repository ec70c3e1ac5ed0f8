#pragma once
// Pictures of floating-point samples, read by FreeImage: OpenEXR ("exr", through the OpenEXR
// library, one part of scan lines or tiles) and Radiance ("hdr", run-length RGBE). Their header
// bounds are the header checks' (header_check.h): the declared picture, and the least a
// file's data can be for it. The bridge tone-maps them to 8 bits.
#include "engine/image_io/readers/freeimage_road.h"

namespace tl {

// OpenEXR's bound also wants the header read to its end: FreeImage's stream for OpenEXR reads
// on at the file's end without failing, so a header cut short (or of a kind the header checks do
// not walk: several parts, deep data) has the library read its last name for ever.
DeclaredPicture OpenExrBound(int fd, uint64_t fileSize);

inline constexpr FreeImageRoad kOpenExrRoad{FIF_EXR, 0, OpenExrBound, nullptr};
inline constexpr FreeImageRoad kRadianceRoad{FIF_HDR, 0, HeaderChecksBound<FIF_HDR>, nullptr};

} // namespace tl
