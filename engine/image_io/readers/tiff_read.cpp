#include "engine/image_io/readers/tiff_read.h"

#include "engine/image_io/readers/format_size_check.h"
#include "platform/core/file_io.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

// The file as libtiff reads it: our descriptor, read with pread at a position of our own.
struct Source {
    Source(int descriptor, uint64_t bytes) : fd(descriptor), size(bytes) {}
    int fd;
    uint64_t size;
    uint64_t at = 0;
    std::string firstError;
};

tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<Source*>(h);
    if (n < 0) return -1;
    const size_t done = readAt(s->fd, buffer, size_t(n), s->at);
    s->at += done;
    return tmsize_t(done);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
    s->at = base + offset;
    return s->at;
}
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<Source*>(h)->size;
}
// libtiff reads tiles whole only from a mapped file (unmapped, 4.5 refuses the tiles of narrow
// samples); a file that shrinks meanwhile ends the decoder, not the program.
int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(h);
    if (s->size == 0 || s->size > SIZE_MAX) return 0;
    void* p = mmap(nullptr, size_t(s->size), PROT_READ, MAP_PRIVATE, s->fd, 0);
    if (p == MAP_FAILED) return 0;
    *base = p;
    *size = s->size;
    return 1;
}
void unmapProc(thandle_t, void* base, toff_t size) {
    munmap(base, size_t(size));
}

// libtiff's errors are kept (the first one), not printed; its warnings (unknown tags and the
// like) say nothing about the picture.
int keepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* s = static_cast<Source*>(user);
    if (s->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->firstError = (module && *module ? std::string(module) + ": " : std::string()) + text;
    }
    return 1;
}
int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const {
        if (t) TIFFClose(t);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr open(Source& source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, &source);
    // One buffer for the largest picture a load gives, and no more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxLoadPixels) * 4 + (1 << 20));
    TIFF* t = TIFFClientOpenExt("picture", "r", &source, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(t);
}

// The RGBA raster (red in the low byte of each word) turned into blue, green, red, 0 in place.
void rasterToBgr0(uint8_t* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const uint8_t red = p[0];
        p[0] = p[2];
        p[2] = red;
        p[3] = 0;
    }
}

// Grey samples of any width up to 16 bits, read strip by strip or tile by tile and unpacked,
// high bit first: each keeps its top eight bits (a narrower one is stretched to 0..255).
bool readGreySamples(TIFF* t, uint32_t w, uint32_t h, uint16_t bits, bool whiteIsZero,
                     uint8_t* out) {
    const uint32_t range = (1u << bits) - 1;
    auto level = [&](uint32_t v) {
        const uint32_t g = bits > 8 ? v >> (bits - 8) : v * 255 / range;
        return uint8_t(whiteIsZero ? 255 - g : g);
    };
    // One row of `count` samples starting at bit 0 of `row`, into pixels from column x0.
    auto unpack = [&](const uint8_t* row, uint32_t x0, uint32_t count, uint32_t y) {
        uint8_t* dst = out + (size_t(y) * w + x0) * 4;
        for (uint32_t i = 0; i < count && x0 + i < w; ++i, dst += 4) {
            uint64_t bit = uint64_t(i) * bits;
            uint32_t v = 0;
            for (uint16_t b = 0; b < bits; ++b, ++bit)
                v = v << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
            dst[0] = dst[1] = dst[2] = level(v);
        }
    };
    std::vector<uint8_t> buffer;
    if (TIFFIsTiled(t)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileBytes = TIFFTileSize(t), rowBytes = TIFFTileRowSize(t);
        if (tw == 0 || th == 0 || tileBytes <= 0 || rowBytes <= 0) return false;
        buffer.resize(size_t(tileBytes));
        for (uint32_t ty = 0; ty < h; ty += th)
            for (uint32_t tx = 0; tx < w; tx += tw) {
                if (TIFFReadEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, 0), buffer.data(),
                                        tileBytes) < 0)
                    continue; // left black; libtiff's error is the damage notice
                for (uint32_t r = 0; r < th && ty + r < h; ++r)
                    unpack(buffer.data() + size_t(r) * size_t(rowBytes), tx, tw, ty + r);
            }
        return true;
    }
    uint32_t rowsPerStrip = h;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const tmsize_t stripBytes = TIFFStripSize(t), rowBytes = TIFFScanlineSize(t);
    if (rowsPerStrip == 0 || stripBytes <= 0 || rowBytes <= 0) return false;
    buffer.resize(size_t(stripBytes));
    for (uint32_t y = 0; y < h; y += rowsPerStrip) {
        if (TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y, 0), buffer.data(), stripBytes) < 0)
            continue;
        for (uint32_t r = 0; r < rowsPerStrip && y + r < h; ++r)
            unpack(buffer.data() + size_t(r) * size_t(rowBytes), 0, w, y + r);
    }
    return true;
}

} // namespace

TiffRead ReadTiffWithLibtiff(int fd, uint64_t fileSize, const PixelTarget& target) {
    TiffRead r;
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    auto fail = [&](const std::string& why) {
        r = TiffRead();
        r.reason = LoadReason("libtiff: " + (source.firstError.empty() ? why : source.firstError));
        return r;
    };
    if (!t) return fail("the file could not be read");
    uint32_t w = 0, h = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0) return fail("the picture has no size");
    if (TooLarge(w, h, r.reason)) return r;
    uint16_t bits = 0, samples = 0, photometric = 0;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool hasPhotometric = TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    char message[1024] = "";
    const bool rgba = TIFFRGBAImageOK(t.get(), message) == 1;
    const bool grey = samples == 1 && bits >= 1 && bits <= 16 &&
                      (!hasPhotometric || photometric == PHOTOMETRIC_MINISBLACK ||
                       photometric == PHOTOMETRIC_MINISWHITE);
    if (!rgba && !grey) return fail(message[0] ? message : "the picture's kind is not read");
    source.firstError.clear(); // what follows is about the pixels
    uint8_t* out = target(int32_t(w), int32_t(h));
    if (!out) return fail("no room for the picture");
    // What a reader skips past a damaged strip stays black, never an earlier picture.
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    bool read = false;
    if (rgba) {
        read = TIFFReadRGBAImageOriented(t.get(), w, h, reinterpret_cast<uint32_t*>(out),
                                         ORIENTATION_TOPLEFT, 0) == 1;
        if (read) rasterToBgr0(out, size_t(w) * size_t(h));
    } else {
        read = readGreySamples(t.get(), w, h, bits,
                               hasPhotometric && photometric == PHOTOMETRIC_MINISWHITE, out);
    }
    if (!read) return fail("the pixels could not be read");
    r.ok = true;
    r.width = int32_t(w);
    r.height = int32_t(h);
    r.bpp = rgba ? 32 : 8;
    r.damage = source.firstError;
    return r;
}

bool TiffHoldsInks(int fd, uint64_t fileSize) {
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    uint16_t photometric = 0, inks = INKSET_CMYK;
    if (!t || TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_INKSET, &inks);
    return photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK;
}

} // namespace tl
