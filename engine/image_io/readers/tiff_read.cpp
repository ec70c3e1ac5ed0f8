#include "engine/image_io/readers/tiff_read.h"

#include "engine/image_io/readers/format_size_check.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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

// "module: text", as libtiff words its messages.
std::string formatted(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return (module && *module ? std::string(module) + ": " : std::string()) + text;
}

// FreeImage asks libtiff for every tag of its own lists, and libtiff answers each one it does not
// know with an error: about the question, not the file.
bool aboutTheFile(const char* module) {
    return !module || std::strcmp(module, "TIFFFieldWithTag") != 0;
}

// libtiff's errors are kept (the first one), not printed; its warnings (unknown tags and the
// like) say nothing about the picture.
int keepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->firstError.empty()) s->firstError = formatted(module, format, args);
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

// A picture needs tiles no larger than itself with its sides rounded up to 16, the least tile
// side, and their grid then covers less than four times that. Writers keep their usual tiles
// (256 or 512 a side) for small pictures too, so a grid of up to 1024 x 1024 pixels is always
// taken. A larger one is a bomb: libtiff would allocate, and we would unpack, tiles of whatever
// size the header declares (strips are cut to the picture's height by libtiff itself).
bool tilesTooLarge(uint32_t w, uint32_t h, uint32_t tw, uint32_t th) {
    if (tw == 0 || th == 0) return true;
    auto cover = [](uint64_t side, uint64_t tile) { return (side + tile - 1) / tile * tile; };
    const uint64_t limit = std::max(4 * cover(w, 16) * cover(h, 16), uint64_t(1) << 20);
    const uint64_t across = cover(w, tw), down = cover(h, th);
    return across > limit || down > limit || across > limit / down;
}

struct Blocks {
    bool tiled = false;
    uint32_t width = 0, height = 0; // of one strip or tile
    uint32_t count = 0;             // in the file, every plane's
};

Blocks blocksOf(TIFF* t, uint32_t w, uint32_t h) {
    Blocks b;
    b.tiled = TIFFIsTiled(t) != 0;
    if (b.tiled) {
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &b.width);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &b.height);
        b.count = TIFFNumberOfTiles(t);
    } else {
        b.width = w;
        b.height = h;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &b.height);
        b.count = TIFFNumberOfStrips(t);
    }
    return b;
}

// Why the picture's header rules the file out, or empty: a picture over the cap, or tiles larger
// than the picture needs.
std::string headerRefusal(uint32_t w, uint32_t h, const Blocks& b) {
    std::string reason;
    if (TooLarge(w, h, reason)) return reason;
    if (b.tiled && tilesTooLarge(w, h, b.width, b.height))
        return LoadReason("The tiles (" + std::to_string(b.width) + " x " +
                          std::to_string(b.height) + " pixels) are larger than the picture needs");
    return {};
}

// Blacks out, in the picture as read, the strips or tiles whose bytes the file does not hold (no
// bytes at all, or bytes past its end) and gives their number. libtiff fails a tile of a mapped
// file that lies past its end without a word, and its whole-picture reader then repeats the last
// tile it read there (or the last strip, for a strip it fails with a word). That reader turns
// the picture by its orientation (the transposed ones as their unturned kin); `turned` says
// whether the rows given are so turned.
uint32_t blackOutMissing(TIFF* t, const Blocks& b, uint32_t w, uint32_t h, uint64_t fileSize,
                         bool turned, uint8_t* out) {
    if (b.width == 0 || b.height == 0) return 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (turned) TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    const bool flipX = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
                       orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    const bool flipY = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT ||
                       orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT;
    const uint64_t across = (uint64_t(w) + b.width - 1) / b.width;
    const uint64_t perPlane = across * ((uint64_t(h) + b.height - 1) / b.height);
    uint32_t missing = 0;
    for (uint32_t i = 0; i < b.count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(t, i), bytes = TIFFGetStrileByteCount(t, i);
        if (bytes != 0 && offset <= fileSize && bytes <= fileSize - offset) continue;
        ++missing;
        const uint64_t at = i % perPlane;
        const uint64_t x0 = at % across * b.width, y0 = at / across * b.height;
        const uint64_t x1 = std::min<uint64_t>(x0 + b.width, w);
        const uint64_t y1 = std::min<uint64_t>(y0 + b.height, h);
        const uint64_t left = flipX ? w - x1 : x0;
        for (uint64_t y = y0; y < y1; ++y) {
            const uint64_t row = flipY ? h - 1 - y : y;
            std::memset(out + (row * w + left) * 4, 0, size_t(x1 - x0) * 4);
        }
    }
    return missing;
}

// Grey samples of any width up to 16 bits, read strip by strip or tile by tile and unpacked,
// high bit first (16 bits as words): each keeps its top eight bits (a narrower one is stretched to
// 0..255). A strip or tile that cannot be read is left as it is (black).
bool readGreySamples(TIFF* t, const Blocks& blocks, uint32_t w, uint32_t h, uint16_t bits,
                     bool whiteIsZero, uint8_t* out) {
    const uint32_t range = (1u << bits) - 1;
    auto level = [&](uint32_t v) {
        const uint32_t g = bits > 8 ? v >> (bits - 8) : v * 255 / range;
        return uint8_t(whiteIsZero ? 255 - g : g);
    };
    // One row of `count` samples starting at bit 0 of `row`, into pixels from column x0.
    auto unpack = [&](const uint8_t* row, uint32_t x0, uint32_t count, uint32_t y) {
        uint8_t* dst = out + (size_t(y) * w + x0) * 4;
        for (uint32_t i = 0; i < count && x0 + i < w; ++i, dst += 4) {
            uint32_t v = 0;
            if (bits == 16) { // whole words, which libtiff hands over in this machine's order
                uint16_t word;
                std::memcpy(&word, row + size_t(i) * 2, 2);
                v = word;
            } else {
                uint64_t bit = uint64_t(i) * bits;
                for (uint16_t b = 0; b < bits; ++b, ++bit)
                    v = v << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
            }
            dst[0] = dst[1] = dst[2] = level(v);
        }
    };
    const uint32_t bw = blocks.width, bh = blocks.height;
    const tmsize_t blockBytes = blocks.tiled ? TIFFTileSize(t) : TIFFStripSize(t);
    const tmsize_t rowBytes = blocks.tiled ? TIFFTileRowSize(t) : TIFFScanlineSize(t);
    if (bw == 0 || bh == 0 || blockBytes <= 0 || rowBytes <= 0) return false;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(blockBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t y = 0; y < h; y += bh)
        for (uint32_t x = 0; x < w; x += bw) {
            const tmsize_t read =
                blocks.tiled
                    ? TIFFReadEncodedTile(t, TIFFComputeTile(t, x, y, 0, 0), buffer.data(),
                                          blockBytes)
                    : TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y, 0), buffer.data(), blockBytes);
            if (read < 0) continue; // left black; libtiff's error is the damage notice
            for (uint32_t r = 0; r < bh && y + r < h; ++r)
                unpack(buffer.data() + size_t(r) * size_t(rowBytes), x, bw, y + r);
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
    const Blocks blocks = blocksOf(t.get(), w, h);
    r.reason = headerRefusal(w, h, blocks);
    if (!r.reason.empty()) return r;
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
    // The RGBA reader misplaces every row of 16-bit grey after the first in tiles the picture's
    // edge cuts (its skip past the cut part counts samples as bytes).
    const bool unpackGrey = grey && (!rgba || (bits == 16 && blocks.tiled));
    source.firstError.clear(); // what follows is about the pixels
    uint8_t* out = target(int32_t(w), int32_t(h));
    if (!out) return fail("no room for the picture");
    // What a reader skips past a damaged strip stays black, never an earlier picture.
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    bool read = false;
    if (unpackGrey) {
        read = readGreySamples(t.get(), blocks, w, h, bits,
                               hasPhotometric && photometric == PHOTOMETRIC_MINISWHITE, out);
    } else {
        read = TIFFReadRGBAImageOriented(t.get(), w, h, reinterpret_cast<uint32_t*>(out),
                                         ORIENTATION_TOPLEFT, 0) == 1;
        if (read) rasterToBgr0(out, size_t(w) * size_t(h));
    }
    if (!read) return fail("the pixels could not be read");
    const uint32_t missing = blackOutMissing(t.get(), blocks, w, h, fileSize, !unpackGrey, out);
    r.ok = true;
    r.width = int32_t(w);
    r.height = int32_t(h);
    r.bpp = unpackGrey ? 8 : 32;
    r.damage = source.firstError;
    if (r.damage.empty() && missing > 0)
        r.damage = "The file does not hold " + std::to_string(missing) + " of its " +
                   std::to_string(blocks.count) + (blocks.tiled ? " tiles" : " strips");
    return r;
}

bool TiffRefusedByHeader(int fd, uint64_t fileSize, std::string& reason) {
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    if (!t) return false; // the reader says what is wrong
    uint32_t w = 0, h = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    reason = headerRefusal(w, h, blocksOf(t.get(), w, h));
    return !reason.empty();
}

bool TiffHoldsInks(int fd, uint64_t fileSize) {
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    uint16_t photometric = 0, inks = INKSET_CMYK;
    if (!t || TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_INKSET, &inks);
    return photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK;
}

namespace {

// The capture on this thread, innermost first: libtiff calls its handlers on the thread that
// reads.
thread_local TiffMessages* current = nullptr;

} // namespace

TiffMessages::TiffMessages() : outer_(current) {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
        TIFFSetErrorHandlerExt(onError);
    });
    current = this;
}

TiffMessages::~TiffMessages() {
    current = outer_;
}

void TiffMessages::onError(void*, const char* module, const char* format, va_list args) {
    if (!aboutTheFile(module)) return;
    if (!current) {
        std::fprintf(stderr, "%s.\n", formatted(module, format, args).c_str());
    } else if (current->first_.empty()) {
        current->first_ = formatted(module, format, args);
    }
}

} // namespace tl
