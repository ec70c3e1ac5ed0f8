#pragma once
// Pictures of floating-point samples, read by FreeImage: OpenEXR ("exr", through the OpenEXR
// library, one part of scan lines or tiles) and Radiance ("hdr", run-length RGBE). Their header
// bounds are the header checks' (format_size_check.h): the declared picture, and the least a
// file's data can be for it. The bridge tone-maps them to 8 bits.
#include "engine/image_io/readers/freeimage_road.h"

namespace tl {

inline constexpr FreeImageRoad kOpenExrRoad{FIF_EXR, 0, HeaderChecksBound<FIF_EXR>, nullptr};
inline constexpr FreeImageRoad kRadianceRoad{FIF_HDR, 0, HeaderChecksBound<FIF_HDR>, nullptr};

} // namespace tl
