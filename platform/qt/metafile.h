#pragma once
// Windows metafiles (WMF, with or without the placeable header) and enhanced metafiles (EMF):
// their own picture size and real rendering. WMF is drawn through libwmf and EMF through
// libemf2svg, both by way of SVG that Qt SVG paints. The bytes are untrusted: the headers and
// the record chain are checked before either library sees them.
#include "platform/core/picture.h"

#include <QByteArray>
#include <QPainter>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace tl {

// The picture size in pixels at 96 dots per inch; nothing when the bytes are not a readable
// metafile of that kind.
std::optional<QSize> wmfPixelSize(const std::vector<uint8_t>& bytes);
std::optional<QSize> emfPixelSize(const std::vector<uint8_t>& bytes);

// The metafile as an SVG document whose canvas is the metafile's own picture.
std::optional<QByteArray> wmfToSvg(const std::vector<uint8_t>& bytes);
std::optional<QByteArray> emfToSvg(const std::vector<uint8_t>& bytes);

// Plays a metafile or enhanced metafile picture into the target rectangle; only what the
// metafile draws changes. False when nothing could be played.
bool playMetafile(QPainter& painter, const Picture& pic, const QRectF& target);

} // namespace tl
