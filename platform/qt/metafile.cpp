#include "platform/qt/metafile.h"

#include "platform/core/numeric.h"
#include "platform/qt/deadline_painter.h"

#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace tl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxMetafileBytes = std::size_t(64) << 20;
// Each side of a metafile's own picture; larger ones are no real pictures. The rendering is
// smaller still (kMaxMetafileRenderSide).
constexpr int32_t kMaxPicturePixels = 1 << 20;

std::atomic<int64_t> gBudgetMs{-1}; // -1: kMetafileTimeBudget

Clock::time_point deadlineFromNow() {
    const int64_t ms = gBudgetMs.load();
    return Clock::now() + (ms < 0 ? kMetafileTimeBudget : std::chrono::milliseconds(ms));
}

void say(std::string* reason, const char* text) {
    if (reason) *reason = text;
}

constexpr const char* kTooManyRecords = "The metafile has too many records";
constexpr const char* kTooSlow = "The metafile takes too long to draw";
constexpr const char* kTooComplex = "The metafile is too complex to draw";
// The SVG document of a metafile, which Qt SVG parses in one go: about a second's work.
constexpr std::size_t kMaxSvgBytes = std::size_t(32) << 20;
constexpr const char* kNoFonts =
    "libwmf finds no fonts to draw with (the Debian package fonts-urw-base35 is missing)";

uint16_t u16(const std::vector<uint8_t>& b, std::size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
int16_t i16(const std::vector<uint8_t>& b, std::size_t at) {
    return int16_t(u16(b, at));
}
uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(u16(b, at)) | (uint32_t(u16(b, at + 2)) << 16);
}
int32_t i32(const std::vector<uint8_t>& b, std::size_t at) {
    return int32_t(u32(b, at));
}
void putU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = uint8_t(v >> (8 * k));
}

std::optional<QSize> sizeIn(double w, double h) {
    const auto pw = toInt32(w), ph = toInt32(h);
    if (!pw || !ph || *pw <= 0 || *ph <= 0 || *pw > kMaxPicturePixels || *ph > kMaxPicturePixels)
        return std::nullopt;
    return QSize(*pw, *ph);
}

// The placeable header that gives a WMF its frame and size.
struct Placeable {
    int16_t left, top, right, bottom;
    uint16_t inch;
};
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;

struct WmfLayout {
    std::optional<Placeable> placeable;
    std::size_t headerAt = 0;
    // What the records really take, in 16-bit words: the whole metafile after the placeable
    // header, and the largest record.
    uint32_t sizeWords = 0;
    uint32_t maxRecordWords = 0;
};

// Checks the headers and walks the records up to the end record.
std::optional<WmfLayout> checkWmf(const std::vector<uint8_t>& b, std::string* reason) {
    say(reason, "The file is not a readable metafile");
    if (b.size() > kMaxMetafileBytes || b.size() < 18) return std::nullopt;
    WmfLayout lay;
    if (u32(b, 0) == kPlaceableKey) {
        if (b.size() < kPlaceableSize + 18) return std::nullopt;
        Placeable p{i16(b, 6), i16(b, 8), i16(b, 10), i16(b, 12), u16(b, 14)};
        uint16_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2) sum ^= u16(b, i);
        if (sum != u16(b, 20) || p.inch == 0 || p.right <= p.left || p.bottom <= p.top)
            return std::nullopt;
        lay.placeable = p;
        lay.headerAt = kPlaceableSize;
    }
    const std::size_t h = lay.headerAt;
    const uint16_t type = u16(b, h), headerWords = u16(b, h + 2);
    if ((type != 1 && type != 2) || headerWords != 9) return std::nullopt;
    std::size_t at = h + 18;
    for (std::size_t records = 0;; ++records) {
        if (at + 6 > b.size()) return std::nullopt;
        const uint32_t words = u32(b, at);
        const uint16_t function = u16(b, at + 4);
        if (words < 3 || uint64_t(words) * 2 > b.size() - at) return std::nullopt;
        lay.maxRecordWords = std::max(lay.maxRecordWords, words);
        if (function == 0) {
            lay.sizeWords = uint32_t((at + std::size_t(words) * 2 - h) / 2);
            break;
        }
        if (records >= kMaxMetafileRecords) {
            say(reason, kTooManyRecords);
            return std::nullopt;
        }
        at += std::size_t(words) * 2;
    }
    return lay;
}

// libwmf stops playing when this answers non-zero: the deadline has passed.
int pastDeadline(void* context, float) {
    return Clock::now() >= *static_cast<const Clock::time_point*>(context) ? 1 : 0;
}

// libwmf's state for its SVG device over a copy of the metafile's bytes.
struct WmfApi {
    wmfAPI* api = nullptr;
    std::vector<uint8_t> data; // the library reads from this while the state lives
    bool opened = false;
    Clock::time_point deadline;

    // Creates the state, opens the bytes and scans them for the drawn box.
    wmf_error_t open(const std::vector<uint8_t>& bytes, const WmfLayout& lay, wmfD_Rect& bbox,
                     Clock::time_point until) {
        wmfAPI_Options opts{};
        opts.function = wmf_svg_function;
        if (wmf_api_create(&api,
                           WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                               WMF_OPT_NO_DEBUG,
                           &opts) != wmf_E_None)
            return wmf_E_InsMem;
        deadline = until;
        wmf_status_function(api, &deadline, pastDeadline);
        data = bytes;
        // libwmf takes its buffers' sizes from the header: it gets the sizes the records
        // really have, not whatever the file claims (gigabytes, for a few bytes of records).
        putU32(data, lay.headerAt + 6, lay.sizeWords);
        putU32(data, lay.headerAt + 12, lay.maxRecordWords);
        if (wmf_mem_open(api, data.data(), long(data.size())) != wmf_E_None) return wmf_E_BadFile;
        opened = true;
        return wmf_scan(api, 0, &bbox);
    }
    ~WmfApi() {
        if (api) {
            if (opened) wmf_mem_close(api);
            wmf_api_destroy(api);
        }
    }
};

// libwmf maps every metafile's fonts to font files when it scans, and fails on any metafile,
// text or none, when it finds none of them. A scan of an empty metafile tells that apart from a
// damaged file; it is made only after a failure, so fonts installed meanwhile count.
bool libwmfHasFonts() {
    // Header (type 1, nine words, version 3, size 12 words, no objects) and the end record.
    const std::vector<uint8_t> empty{1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                                     3, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
    const auto lay = checkWmf(empty, nullptr);
    WmfApi w;
    wmfD_Rect bbox{};
    return lay && w.open(empty, *lay, bbox, Clock::time_point::max()) == wmf_E_None;
}

// Why a libwmf call failed.
const char* wmfFailure(wmf_error_t error) {
    if (error == wmf_E_UserExit) return kTooSlow;
    if (!libwmfHasFonts()) return kNoFonts;
    return "libwmf could not read the metafile";
}

// Emf records: type, size; the header first and the end record last.
constexpr uint32_t kEmfSignature = 0x464D4520u; // " EMF"

struct EmfHeader {
    int32_t boundsL, boundsT, boundsR, boundsB;
    int32_t frameL, frameT, frameR, frameB;
};

std::optional<EmfHeader> checkEmf(const std::vector<uint8_t>& b, std::string* reason) {
    say(reason, "The file is not a readable metafile");
    if (b.size() > kMaxMetafileBytes || b.size() < 88) return std::nullopt;
    if (u32(b, 0) != 1 || u32(b, 40) != kEmfSignature) return std::nullopt;
    const uint32_t headerSize = u32(b, 4);
    if (headerSize < 88 || headerSize % 4 || headerSize > b.size()) return std::nullopt;
    EmfHeader hd{i32(b, 8),  i32(b, 12), i32(b, 16), i32(b, 20),
                 i32(b, 24), i32(b, 28), i32(b, 32), i32(b, 36)};
    std::size_t at = 0;
    for (std::size_t records = 0;; ++records) {
        if (at + 8 > b.size()) return std::nullopt;
        const uint32_t type = u32(b, at), size = u32(b, at + 4);
        if (size < 8 || size % 4 || size > b.size() - at) return std::nullopt;
        if (type == 14) break; // EMR_EOF
        if (records >= kMaxMetafileRecords) {
            say(reason, kTooManyRecords);
            return std::nullopt;
        }
        at += size;
    }
    return hd;
}

std::optional<QSize> wmfSize(const WmfLayout& lay, const std::vector<uint8_t>& bytes,
                             Clock::time_point deadline, std::string* reason) {
    if (lay.placeable) {
        const Placeable& p = *lay.placeable;
        const auto size = sizeIn((double(p.right) - p.left) * 96.0 / p.inch,
                                 (double(p.bottom) - p.top) * 96.0 / p.inch);
        if (!size) say(reason, "The metafile's picture size is out of range");
        return size;
    }
    // Without the placeable header the picture is what its records draw.
    WmfApi w;
    wmfD_Rect bbox{};
    if (const wmf_error_t e = w.open(bytes, lay, bbox, deadline); e != wmf_E_None) {
        say(reason, wmfFailure(e));
        return std::nullopt;
    }
    unsigned int pw = 0, ph = 0;
    const auto size =
        wmf_display_size(w.api, &pw, &ph, 96, 96) == wmf_E_None ? sizeIn(pw, ph) : std::nullopt;
    if (!size) say(reason, "The metafile's picture size is out of range");
    return size;
}

// The WMF as an SVG document whose canvas is the metafile's own picture.
std::optional<QByteArray> wmfToSvg(const std::vector<uint8_t>& bytes, Clock::time_point deadline,
                                   std::string* reason) {
    const auto lay = checkWmf(bytes, reason);
    if (!lay) return std::nullopt;
    const auto size = wmfSize(*lay, bytes, deadline, reason);
    if (!size) return std::nullopt;
    WmfApi w;
    wmfD_Rect bbox{};
    if (const wmf_error_t e = w.open(bytes, *lay, bbox, deadline); e != wmf_E_None) {
        say(reason, wmfFailure(e));
        return std::nullopt;
    }
    if (lay->placeable) {
        // The frame of the placeable header, in points, is the picture; not just what is drawn.
        const Placeable& p = *lay->placeable;
        bbox.TL.x = float(p.left * 72.0 / p.inch);
        bbox.TL.y = float(p.top * 72.0 / p.inch);
        bbox.BR.x = float(p.right * 72.0 / p.inch);
        bbox.BR.y = float(p.bottom * 72.0 / p.inch);
    }
    wmf_svg_t* dev = WMF_SVG_GetData(w.api);
    dev->out = wmf_stream_create(w.api, nullptr);
    if (!dev->out) {
        say(reason, "Not enough memory to convert the metafile");
        return std::nullopt;
    }
    char description[] = "metafile";
    dev->Description = description;
    dev->bbox = bbox;
    dev->width = unsigned(size->width());
    dev->height = unsigned(size->height());
    const wmf_error_t played = wmf_play(w.api, 0, &bbox);
    char* mem = nullptr;
    unsigned long len = 0;
    wmf_stream_destroy(w.api, dev->out, &mem, &len);
    dev->out = nullptr;
    QByteArray svg = mem ? QByteArray(mem, qsizetype(len)) : QByteArray();
    if (mem) wmf_free(w.api, mem);
    dev->Description = nullptr;
    if (played != wmf_E_None || svg.isEmpty()) {
        say(reason, wmfFailure(played));
        return std::nullopt;
    }
    return svg;
}

// The EMF as an SVG document. The converter cannot be stopped: the record cap bounds its work.
std::optional<QByteArray> emfToSvg(const std::vector<uint8_t>& bytes, std::string* reason) {
    if (!checkEmf(bytes, reason)) return std::nullopt;
    std::vector<uint8_t> fixed = bytes;
    // The converter trusts the header: it reads the description and the pixel format where the
    // header says, scanning for a terminator when a length is 0. A block that does not lie
    // within the header record is dropped, and the file's size is the real one.
    const uint32_t headerSize = u32(fixed, 4);
    auto keepInsideHeader = [&](std::size_t countAt, std::size_t offsetAt, uint64_t unit) {
        const uint64_t count = u32(fixed, countAt), offset = u32(fixed, offsetAt);
        if (count == 0 || offset < 88 || offset + count * unit > headerSize) {
            putU32(fixed, countAt, 0);
            putU32(fixed, offsetAt, 0);
        }
    };
    keepInsideHeader(60, 64, 2);                        // description, in UTF-16 characters
    if (headerSize >= 100) keepInsideHeader(88, 92, 1); // pixel format
    putU32(fixed, 48, uint32_t(fixed.size()));
    std::vector<char> copy(fixed.begin(), fixed.end());
    char* out = nullptr;
    size_t outLen = 0;
    char ns[] = "";
    generatorOptions opts{};
    opts.nameSpace = ns;
    opts.svgDelimiter = true;
    opts.emfplus = false;
    const int ok = emf2svg(copy.data(), copy.size(), &out, &outLen, &opts);
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out || outLen == 0) {
        say(reason, "libemf2svg could not read the metafile");
        return std::nullopt;
    }
    return QByteArray(out, qsizetype(outLen));
}

std::optional<QByteArray> toSvg(const std::vector<uint8_t>& bytes, PictureKind kind,
                                Clock::time_point deadline, std::string* reason) {
    if (kind == PictureKind::Metafile) return wmfToSvg(bytes, deadline, reason);
    if (kind == PictureKind::EnhMetafile) return emfToSvg(bytes, reason);
    say(reason, "The picture is no metafile");
    return std::nullopt;
}

// A rendering of the SVG document, or nothing when it is no valid document.
std::unique_ptr<QSvgRenderer> svgRenderer(const QByteArray& svg, std::string* reason) {
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid()) {
        say(reason, "The metafile could not be drawn");
        return nullptr;
    }
    // The whole canvas maps onto the target, whatever aspect the document asks for.
    renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
    return renderer;
}

} // namespace

std::optional<QSize> wmfPixelSize(const std::vector<uint8_t>& bytes, std::string* reason) {
    const auto lay = checkWmf(bytes, reason);
    if (!lay) return std::nullopt;
    return wmfSize(*lay, bytes, deadlineFromNow(), reason);
}

std::optional<QSize> emfPixelSize(const std::vector<uint8_t>& bytes, std::string* reason) {
    const auto hd = checkEmf(bytes, reason);
    if (!hd) return std::nullopt;
    // The frame is in hundredths of a millimetre; without one, the bounds are in pixels.
    const auto size =
        hd->frameR > hd->frameL && hd->frameB > hd->frameT
            ? sizeIn((double(hd->frameR) - hd->frameL) * 96.0 / 2540.0,
                     (double(hd->frameB) - hd->frameT) * 96.0 / 2540.0)
            : sizeIn(double(hd->boundsR) - hd->boundsL + 1, double(hd->boundsB) - hd->boundsT + 1);
    if (!size) say(reason, "The metafile's picture size is out of range");
    return size;
}

std::optional<QImage> renderMetafile(const std::vector<uint8_t>& bytes, PictureKind kind,
                                     std::string& reason) {
    // One deadline for every stage. The converters and Qt SVG's parser cannot be stopped
    // part-way: the record cap and the document cap bound them, and the deadline is looked at
    // between the stages, while libwmf plays and while Qt SVG draws.
    const Clock::time_point deadline = deadlineFromNow();
    std::optional<QSize> own;
    if (kind == PictureKind::Metafile) {
        const auto lay = checkWmf(bytes, &reason);
        if (lay) own = wmfSize(*lay, bytes, deadline, &reason);
    } else {
        own = emfPixelSize(bytes, &reason);
    }
    if (!own) return std::nullopt;
    const auto svg = toSvg(bytes, kind, deadline, &reason);
    if (!svg) return std::nullopt;
    if (svg->size() > qsizetype(kMaxSvgBytes)) {
        reason = kTooComplex;
        return std::nullopt;
    }
    if (Clock::now() >= deadline) {
        reason = kTooSlow;
        return std::nullopt;
    }
    const auto renderer = svgRenderer(*svg, &reason);
    if (!renderer) return std::nullopt;
    if (Clock::now() >= deadline) {
        reason = kTooSlow;
        return std::nullopt;
    }
    // A picture larger than the rendering cap keeps its aspect, scaled down to fit.
    QSize size = *own;
    if (size.width() > kMaxMetafileRenderSide || size.height() > kMaxMetafileRenderSide)
        size = size.scaled(kMaxMetafileRenderSide, kMaxMetafileRenderSide, Qt::KeepAspectRatio)
                   .expandedTo(QSize(1, 1));
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull()) {
        reason = "Not enough memory to draw the metafile";
        return std::nullopt;
    }
    canvas.fill(Qt::white);
    DeadlinePaintDevice device(canvas, deadline);
    {
        QPainter p(&device);
        renderer->render(&p, QRectF(0, 0, size.width(), size.height()));
    }
    if (device.expired()) {
        reason = kTooSlow;
        return std::nullopt;
    }
    return canvas;
}

bool playMetafile(QPainter& painter, const Picture& pic, const QRectF& target) {
    const auto svg = toSvg(pic.metafileData, pic.kind, deadlineFromNow(), nullptr);
    const auto renderer = svg ? svgRenderer(*svg, nullptr) : nullptr;
    if (!renderer) return false;
    renderer->render(&painter, target);
    return true;
}

void setMetafileTimeBudgetForTests(std::optional<std::chrono::milliseconds> budget) {
    gBudgetMs.store(budget ? int64_t(budget->count()) : -1);
}

} // namespace tl
