#pragma once
// Windows metafiles (WMF, with or without the placeable header) and enhanced metafiles (EMF):
// their own picture size and real rendering. WMF is drawn through libwmf and EMF through
// libemf2svg, both by way of SVG that Qt SVG paints. The bytes are untrusted: the headers and
// the record chain are checked before either library sees them, and rendering is bounded in
// size, in records and in time.
#include "platform/core/picture.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tl {

// The longer side of a loaded metafile's rendering; a larger picture is scaled down to it.
constexpr int32_t kMaxMetafileRenderSide = 8192;
// A metafile of more records than this is refused.
constexpr std::size_t kMaxMetafileRecords = 250000;
// What reading, converting and drawing one metafile may take.
constexpr std::chrono::milliseconds kMetafileTimeBudget{10000};

// The picture size in pixels at 96 dots per inch; nothing when the bytes are not a readable
// metafile of that kind (then reason says why, when given).
std::optional<QSize> wmfPixelSize(const std::vector<uint8_t>& bytes, std::string* reason = nullptr);
std::optional<QSize> emfPixelSize(const std::vector<uint8_t>& bytes, std::string* reason = nullptr);

// The metafile (kind Metafile or EnhMetafile) drawn on white at its own size, scaled down so
// that its longer side is at most kMaxMetafileRenderSide. Nothing, with the reason, when it is
// unreadable, has too many records, makes too large a drawing for Qt SVG, or takes longer than
// the time budget.
std::optional<QImage> renderMetafile(const std::vector<uint8_t>& bytes, PictureKind kind,
                                     std::string& reason);

// Plays a metafile or enhanced metafile picture into the target rectangle; only what the
// metafile draws changes. False when nothing could be played.
bool playMetafile(QPainter& painter, const Picture& pic, const QRectF& target);

// For tests: the time budget of the calls above; kMetafileTimeBudget when not set.
void setMetafileTimeBudgetForTests(std::optional<std::chrono::milliseconds> budget);

} // namespace tl
