#pragma once
// JPEG 2000 files, read by FreeImage through OpenJPEG: a JP2 file (boxes around a codestream,
// "jp2") or a bare codestream ("j2k", "j2c"). Its header bound is the codestream's size segment.
#include "engine/image_io/readers/freeimage_road.h"

namespace tl {

// The picture the codestream's size segment declares (the reference grid less its origin).
// Refused by name: no codestream where the format puts it, a grid of no picture, and pictures of
// components FreeImage does not turn into colour (other than one, three or four, or sampled
// more coarsely than the picture), whose every sample OpenJPEG would decode for nothing. JPEG
// 2000 data can make a large picture from few bytes, so the cap is the only bound on its size.
DeclaredPicture Jpeg2000Bound(int fd, uint64_t fileSize);

inline constexpr FreeImageRoad kJp2Road{FIF_JP2, 0, Jpeg2000Bound, nullptr};
inline constexpr FreeImageRoad kJ2kRoad{FIF_J2K, 0, Jpeg2000Bound, nullptr};

} // namespace tl
