#pragma once
// The picture loader the forms runtime offered: GIF (its first frame), DIB (a BMP file), WMF and
// EMF, told apart by their bytes. Bitmaps come back as bitmap pictures; metafiles keep their
// bytes and carry a rendering in the bitmap, so the engine can take their pixels too. A
// metafile's picture size is that of its rendering: its own size, or scaled down to
// kMaxMetafileRenderSide on the longer side.
#include "platform/qt/picture_qt.h"

#include <QString>
#include <string>
#include <vector>

namespace tl {

// The largest picture file read at all.
constexpr std::size_t kMaxPictureFileBytes = std::size_t(256) << 20;

// No picture when the bytes are none of the four kinds or cannot be read; then the reason, when
// asked for, says why.
PicturePtr LoadPictureFromBytes(const std::vector<uint8_t>& bytes, std::string* reason = nullptr);
// Reads only a regular file (a FIFO or a device is refused at once) of at most
// kMaxPictureFileBytes.
PicturePtr LoadPicture(const QString& path, std::string* reason = nullptr);

} // namespace tl
