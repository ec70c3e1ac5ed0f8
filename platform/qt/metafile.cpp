#include "platform/qt/metafile.h"

#include "platform/core/numeric.h"

#include <QSvgRenderer>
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

constexpr std::size_t kMaxMetafileBytes = std::size_t(64) << 20;
constexpr int32_t kMaxPicturePixels = 16384; // each side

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
};

// Checks the headers and walks the records up to the end record.
std::optional<WmfLayout> checkWmf(const std::vector<uint8_t>& b) {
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
    while (true) {
        if (at + 6 > b.size()) return std::nullopt;
        const uint32_t words = u32(b, at);
        const uint16_t function = u16(b, at + 4);
        if (words < 3 || uint64_t(words) * 2 > b.size() - at) return std::nullopt;
        if (function == 0) break;
        at += std::size_t(words) * 2;
    }
    return lay;
}

// libwmf's state for its SVG device over a copy of the metafile's bytes.
struct WmfApi {
    wmfAPI* api = nullptr;
    std::vector<uint8_t> data; // the library reads from this while the state lives
    bool opened = false;

    // Creates the state, opens the bytes and scans them for the drawn box.
    bool open(const std::vector<uint8_t>& bytes, wmfD_Rect& bbox) {
        wmfAPI_Options opts{};
        opts.function = wmf_svg_function;
        if (wmf_api_create(&api,
                           WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                               WMF_OPT_NO_DEBUG,
                           &opts) != wmf_E_None)
            return false;
        data = bytes;
        if (wmf_mem_open(api, data.data(), long(data.size())) != wmf_E_None) return false;
        opened = true;
        return wmf_scan(api, 0, &bbox) == wmf_E_None;
    }
    ~WmfApi() {
        if (api) {
            if (opened) wmf_mem_close(api);
            wmf_api_destroy(api);
        }
    }
};

// Emf records: type, size; the header first and the end record last.
constexpr uint32_t kEmfSignature = 0x464D4520u; // " EMF"

struct EmfHeader {
    int32_t boundsL, boundsT, boundsR, boundsB;
    int32_t frameL, frameT, frameR, frameB;
};

std::optional<EmfHeader> checkEmf(const std::vector<uint8_t>& b) {
    if (b.size() > kMaxMetafileBytes || b.size() < 88) return std::nullopt;
    if (u32(b, 0) != 1 || u32(b, 40) != kEmfSignature) return std::nullopt;
    const uint32_t headerSize = u32(b, 4);
    if (headerSize < 88 || headerSize % 4 || headerSize > b.size()) return std::nullopt;
    EmfHeader hd{i32(b, 8),  i32(b, 12), i32(b, 16), i32(b, 20),
                 i32(b, 24), i32(b, 28), i32(b, 32), i32(b, 36)};
    std::size_t at = 0;
    while (true) {
        if (at + 8 > b.size()) return std::nullopt;
        const uint32_t type = u32(b, at), size = u32(b, at + 4);
        if (size < 8 || size % 4 || size > b.size() - at) return std::nullopt;
        if (type == 14) break; // EMR_EOF
        at += size;
    }
    return hd;
}

} // namespace

std::optional<QSize> wmfPixelSize(const std::vector<uint8_t>& bytes) {
    const auto lay = checkWmf(bytes);
    if (!lay) return std::nullopt;
    if (lay->placeable) {
        const Placeable& p = *lay->placeable;
        return sizeIn((double(p.right) - p.left) * 96.0 / p.inch,
                      (double(p.bottom) - p.top) * 96.0 / p.inch);
    }
    // Without the placeable header the picture is what its records draw.
    WmfApi w;
    wmfD_Rect bbox{};
    if (!w.open(bytes, bbox)) return std::nullopt;
    unsigned int pw = 0, ph = 0;
    if (wmf_display_size(w.api, &pw, &ph, 96, 96) != wmf_E_None) return std::nullopt;
    return sizeIn(pw, ph);
}

std::optional<QByteArray> wmfToSvg(const std::vector<uint8_t>& bytes) {
    const auto lay = checkWmf(bytes);
    const auto size = wmfPixelSize(bytes);
    if (!lay || !size) return std::nullopt;
    WmfApi w;
    wmfD_Rect bbox{};
    if (!w.open(bytes, bbox)) return std::nullopt;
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
    if (!dev->out) return std::nullopt;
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
    if (played != wmf_E_None || svg.isEmpty()) return std::nullopt;
    return svg;
}

std::optional<QSize> emfPixelSize(const std::vector<uint8_t>& bytes) {
    const auto hd = checkEmf(bytes);
    if (!hd) return std::nullopt;
    // The frame is in hundredths of a millimetre; without one, the bounds are in pixels.
    if (hd->frameR > hd->frameL && hd->frameB > hd->frameT)
        return sizeIn((double(hd->frameR) - hd->frameL) * 96.0 / 2540.0,
                      (double(hd->frameB) - hd->frameT) * 96.0 / 2540.0);
    return sizeIn(double(hd->boundsR) - hd->boundsL + 1, double(hd->boundsB) - hd->boundsT + 1);
}

std::optional<QByteArray> emfToSvg(const std::vector<uint8_t>& bytes) {
    if (!checkEmf(bytes)) return std::nullopt;
    std::vector<char> copy(bytes.begin(), bytes.end());
    char* out = nullptr;
    size_t outLen = 0;
    char ns[] = "";
    generatorOptions opts{};
    opts.nameSpace = ns;
    opts.svgDelimiter = true;
    opts.emfplus = false;
    const int ok = emf2svg(copy.data(), copy.size(), &out, &outLen, &opts);
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out || outLen == 0) return std::nullopt;
    return QByteArray(out, qsizetype(outLen));
}

bool playMetafile(QPainter& painter, const Picture& pic, const QRectF& target) {
    std::optional<QByteArray> svg;
    if (pic.kind == PictureKind::Metafile)
        svg = wmfToSvg(pic.metafileData);
    else if (pic.kind == PictureKind::EnhMetafile)
        svg = emfToSvg(pic.metafileData);
    if (!svg) return false;
    QSvgRenderer renderer(*svg);
    if (!renderer.isValid()) return false;
    // The whole canvas maps onto the target, whatever aspect the document asks for.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, target);
    return true;
}

} // namespace tl
