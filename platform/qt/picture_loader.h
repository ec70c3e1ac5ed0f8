#pragma once
// The picture loader the forms runtime offered: GIF (its first frame), DIB (a BMP file), WMF and
// EMF, told apart by their bytes. Bitmaps come back as bitmap pictures; metafiles keep their
// bytes and carry a rendering at their own size in the bitmap, so the engine can take their
// pixels too.
#include "platform/qt/picture_qt.h"

#include <QString>
#include <vector>

namespace tl {

// No picture when the bytes are none of the four kinds or cannot be read.
PicturePtr LoadPictureFromBytes(const std::vector<uint8_t>& bytes);
PicturePtr LoadPicture(const QString& path);

} // namespace tl
