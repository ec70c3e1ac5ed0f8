#include "engine/image_io/readers/tiff_read.h"

#include "engine/image_io/readers/header_check.h"
#include "platform/core/file_io.h"
#include "platform/core/numeric.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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

using walk::add;
using walk::mul;

struct Blocks {
    bool tiled = false;
    uint32_t width = 0, height = 0; // of one strip or tile (a strip's rows cut to the picture's)
    uint32_t count = 0;             // in the file, every plane's
    uint64_t across = 0;            // strips or tiles side by side
    uint64_t perPlane = 0;          // of one plane
    uint16_t compression = COMPRESSION_NONE;
    // The bytes one uncompressed strip or tile holds, and the last strip of a plane (whose rows
    // end with the picture's).
    uint64_t bytes = 0, lastBytes = 0;
    uint64_t rowBytes = 0; // of one row of a strip or tile, uncompressed
};

Blocks blocksOf(TIFF* t, uint32_t w, uint32_t h) {
    Blocks b;
    b.tiled = TIFFIsTiled(t) != 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &b.compression);
    if (b.tiled) {
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &b.width);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &b.height);
        b.count = TIFFNumberOfTiles(t);
    } else {
        uint32_t rows = h;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
        b.width = w;
        b.height = rows == 0 || rows > h ? h : rows;
        b.count = TIFFNumberOfStrips(t);
    }
    if (b.width == 0 || b.height == 0 || w == 0 || h == 0) return b;
    b.across = (uint64_t(w) + b.width - 1) / b.width;
    const uint64_t down = (uint64_t(h) + b.height - 1) / b.height;
    b.perPlane = b.across * down;
    if (b.tiled && tilesTooLarge(w, h, b.width, b.height)) return b; // refused; sized no further
    b.bytes = b.tiled ? TIFFTileSize64(t) : TIFFVStripSize64(t, b.height);
    b.rowBytes = b.tiled ? TIFFTileRowSize64(t) : TIFFScanlineSize64(t);
    b.lastBytes =
        b.tiled ? b.bytes : TIFFVStripSize64(t, uint32_t(h - (down - 1) * uint64_t(b.height)));
    return b;
}

// The bytes block i needs uncompressed.
uint64_t bytesOf(const Blocks& b, uint32_t i) {
    return b.tiled || b.perPlane == 0 || i % b.perPlane != b.perPlane - 1 ? b.bytes : b.lastBytes;
}

// The picture's data uncompressed, every plane's strips or tiles.
uint64_t pictureBytes(const Blocks& b) {
    if (b.perPlane == 0) return 0;
    if (b.tiled) return mul(b.count, b.bytes);
    return mul(b.count / b.perPlane, add(mul(b.perPlane - 1, b.bytes), b.lastBytes));
}

// Whether the file holds block i: bytes that all lie within it, and for uncompressed data as many
// as the block needs. libtiff fails every other, and its readers then repeat the last block read.
bool held(TIFF* t, const Blocks& b, uint32_t i, uint64_t fileSize) {
    const uint64_t offset = TIFFGetStrileOffset(t, i), bytes = TIFFGetStrileByteCount(t, i);
    if (bytes == 0 || offset > fileSize || bytes > fileSize - offset) return false;
    return b.compression != COMPRESSION_NONE || bytes >= bytesOf(b, i);
}

// The most bytes of picture that one byte of data can give under the compression, where its
// coding bounds it. JBIG, WebP and LERC describe a blank block in a few bytes whatever its size:
// they are taken up to 65,536 bytes a byte, as blank fax rows are up to 16,384.
uint64_t largestExpansion(uint16_t compression, const Blocks& b) {
    switch (compression) {
    case COMPRESSION_PACKBITS:
        return 64; // a run of 128 bytes in two
    case COMPRESSION_LZW:
        return 3641; // a code of at least 9 bits gives at most 4,096 bytes (the table's size)
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032; // deflate's limit: 258 bytes in two bits
    case COMPRESSION_PIXARLOG:
        return 2064; // deflate of 16-bit values, given as up to 4 bytes each
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 1024; // a bit at least for each 8 x 8 block of a component, of up to 2 bytes a
                     // sample
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_NEXT:
        // A bit at least for every row; a blank row can take no more, whatever its width, so
        // rows of up to 131,072 pixels are taken at that (pages are narrower by far).
        return std::min<uint64_t>(mul(8, b.rowBytes), 16384);
    case COMPRESSION_THUNDERSCAN:
        return 32; // a run of 63 pixels of 4 bits in a byte
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24:
        return 256; // a run of 129 bytes of a pixel's four in two, given as 12 bytes a pixel
    case COMPRESSION_LZMA:
        return 8192; // the range coder's likeliest bit costs a fiftieth of a bit; a match 273 bytes
    case COMPRESSION_ZSTD:
        return 32768; // a block of one repeated byte: 128 KiB in four bytes
    default:
        return 65536;
    }
}

// The least size of a file whose data could give the picture its header declares (0 when it
// holds enough). Uncompressed, every byte of it; compressed, enough that the data the strips and
// tiles hold, at the compression's largest expansion, could fill the picture. So what a file
// costs to read is bounded by what it holds: a small file declaring a large picture is refused
// before any library allocates it.
// Each byte of the file counts once, however many strips or tiles point at it: the reader
// decodes shared bytes once for each.
uint64_t leastFileSize(TIFF* t, const Blocks& b, uint64_t fileSize) {
    const uint64_t picture = pictureBytes(b);
    if (b.compression == COMPRESSION_NONE) return picture; // no more than the file's size
    const uint64_t most = largestExpansion(b.compression, b);
    uint64_t data = 0; // what the file holds of the strips and tiles
    if (b.compression == COMPRESSION_OJPEG) {
        data = fileSize; // its data may lie anywhere the JPEG tags say
    } else {
        walk::ByteRanges ranges;
        for (uint32_t i = 0; i < b.count; ++i)
            ranges.add(TIFFGetStrileOffset(t, i), TIFFGetStrileByteCount(t, i), fileSize);
        data = ranges.held();
    }
    const uint64_t needed = picture / most + (picture % most != 0);
    return needed <= data ? 0 : add(fileSize - std::min(data, fileSize), needed);
}

// Why the picture's header rules the file out, or empty: a picture over the cap, tiles larger
// than the picture needs, or a file too short for the data its picture needs.
std::string headerRefusal(TIFF* t, uint32_t w, uint32_t h, const Blocks& b, uint64_t fileSize) {
    std::string reason;
    if (TooLarge(w, h, reason)) return reason;
    if (b.tiled && tilesTooLarge(w, h, b.width, b.height))
        return LoadReason("The tiles (" + std::to_string(b.width) + " x " +
                          std::to_string(b.height) + " pixels) are larger than the picture needs");
    // No reader decodes it (they all go through libtiff), whatever FreeImage would allocate.
    if (!TIFFIsCODECConfigured(b.compression))
        return LoadReason("The file's compression (" + std::to_string(b.compression) +
                          ") is not read");
    FormatNeeds needs;
    needs.bytes = leastFileSize(t, b, fileSize);
    RefusedByHeader(needs, fileSize, reason);
    return reason;
}

// How libtiff's whole-picture reader turns a picture by its orientation (the transposed ones as
// their unturned kin); our unpacker turns it the same way.
struct Flips {
    bool x = false, y = false;
};

Flips flipsOf(TIFF* t) {
    uint16_t o = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &o);
    Flips f;
    f.x = o == ORIENTATION_TOPRIGHT || o == ORIENTATION_RIGHTTOP || o == ORIENTATION_BOTRIGHT ||
          o == ORIENTATION_RIGHTBOT;
    f.y = o == ORIENTATION_BOTRIGHT || o == ORIENTATION_RIGHTBOT || o == ORIENTATION_BOTLEFT ||
          o == ORIENTATION_LEFTBOT;
    return f;
}

// Blacks out, in the picture as read, the strips or tiles the file does not hold (of the first
// `planes` planes: those the picture is made of) and gives the number of all it does not hold.
// libtiff fails a tile of a mapped file that lies past its end without a word, and its readers
// then repeat the last block they read there. `flips` says how the rows given are turned.
uint32_t blackOutMissing(TIFF* t, const Blocks& b, uint32_t w, uint32_t h, uint64_t fileSize,
                         Flips flips, uint32_t planes, uint8_t* out) {
    if (b.perPlane == 0) return 0;
    uint32_t missing = 0;
    for (uint32_t i = 0; i < b.count; ++i) {
        if (held(t, b, i, fileSize)) continue;
        ++missing;
        if (i / b.perPlane >= planes) continue;
        const uint64_t at = i % b.perPlane;
        const uint64_t x0 = at % b.across * b.width, y0 = at / b.across * b.height;
        if (x0 >= w || y0 >= h) continue;
        const uint64_t x1 = std::min<uint64_t>(x0 + b.width, w);
        const uint64_t y1 = std::min<uint64_t>(y0 + b.height, h);
        const uint64_t left = flips.x ? w - x1 : x0;
        for (uint64_t y = y0; y < y1; ++y) {
            const uint64_t row = flips.y ? h - 1 - y : y;
            std::memset(out + (row * w + left) * 4, 0, size_t(x1 - x0) * 4);
        }
    }
    return missing;
}

// What a picture read with damage says: the strips or tiles the file does not hold, in our own
// words; else what libtiff said of the data it could not decode.
std::string damageNote(uint32_t missing, const Blocks& b, const std::string& libtiffSaid) {
    if (missing == 0) return libtiffSaid;
    return "The file does not hold " + std::to_string(missing) + " of its " +
           std::to_string(b.count) + (b.tiled ? " tiles" : " strips");
}

// How the samples of a picture of light are laid out, for our unpacker: grey of 1 to 16 bits
// (white as zero or as the top), or red, green and blue of 8 or 16 bits; any further samples
// (alpha, associated or not, or anything else) are passed over.
struct Samples {
    uint16_t bits = 0;
    uint16_t perPixel = 0; // every sample of a pixel, extra ones included
    uint16_t colours = 1;  // 1 grey, 3 red, green, blue
    bool apart = false;    // each sample in a plane of its own
    bool whiteIsZero = false;
};

// Reads the picture strip by strip or tile by tile and unpacks its samples, high bit first (16
// bits as words): each keeps its top eight bits (a narrower one is stretched to 0..255). A
// strip or tile that cannot be read is left black.
bool unpackSamples(TIFF* t, const Blocks& blocks, uint32_t w, uint32_t h, const Samples& s,
                   uint8_t* out) {
    const uint16_t bits = s.bits;
    const uint32_t range = (1u << bits) - 1;
    // Grey of a narrow sample, white as zero or not, as a byte.
    std::vector<uint8_t> level(size_t(range) + 1);
    if (bits <= 8)
        for (uint32_t v = 0; v <= range; ++v)
            level[v] = uint8_t((s.whiteIsZero ? range - v : v) * 255 / range);
    const uint32_t bw = blocks.width, bh = blocks.height;
    const tmsize_t blockBytes = blocks.tiled ? TIFFTileSize(t) : TIFFStripSize(t);
    const tmsize_t rowBytes = blocks.tiled ? TIFFTileRowSize(t) : TIFFScanlineSize(t);
    if (bw == 0 || bh == 0 || blockBytes <= 0 || rowBytes <= 0) return false;
    const uint32_t step = s.apart ? 1 : s.perPixel; // samples from one pixel to the next
    // A row holds bw pixels of `step` samples: checked, so that no read passes its end.
    if (uint64_t(bw) * step * bits > uint64_t(rowBytes) * 8) return false;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(blockBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // One row of `count` pixels starting at bit 0 of `row`, sample `first` of each, into
    // channel `channel` (0 blue, 1 green, 2 red; grey into all three) from column x0.
    auto unpack = [&](const uint8_t* row, uint32_t x0, uint32_t count, uint32_t y, uint32_t first,
                      int channel) {
        const uint32_t n = std::min(count, w - x0);
        uint8_t* dst = out + (size_t(y) * w + x0) * 4;
        const bool grey = channel < 0;
        if (bits == 8) {
            const uint8_t* src = row + first;
            for (uint32_t i = 0; i < n; ++i, dst += 4, src += step) {
                const uint8_t v = s.whiteIsZero ? uint8_t(255 - *src) : *src;
                if (grey)
                    dst[0] = dst[1] = dst[2] = v;
                else
                    dst[channel] = v;
            }
        } else if (bits == 16) { // whole words, which libtiff hands over in this machine's order
            const uint8_t* src = row + size_t(first) * 2;
            for (uint32_t i = 0; i < n; ++i, dst += 4, src += size_t(step) * 2) {
                uint16_t word;
                std::memcpy(&word, src, 2);
                const uint8_t v = uint8_t((s.whiteIsZero ? 65535u - word : word) >> 8);
                if (grey)
                    dst[0] = dst[1] = dst[2] = v;
                else
                    dst[channel] = v;
            }
        } else { // grey only
            uint64_t bit = uint64_t(first) * bits;
            for (uint32_t i = 0; i < n; ++i, dst += 4, bit += uint64_t(step) * bits) {
                uint32_t v = 0;
                for (uint64_t b = bit; b < bit + bits; ++b)
                    v = v << 1 | ((row[b >> 3] >> (7 - (b & 7))) & 1u);
                dst[0] = dst[1] = dst[2] =
                    bits < 8 ? level[v] : uint8_t((s.whiteIsZero ? range - v : v) >> (bits - 8));
            }
        }
    };
    const uint16_t planes = s.apart ? s.colours : 1;
    for (uint16_t plane = 0; plane < planes; ++plane)
        for (uint32_t y = 0; y < h; y += bh)
            for (uint32_t x = 0; x < w; x += bw) {
                // Rows a decoder leaves unset (a fax strip ending early) stay black, never the
                // last block's.
                std::memset(buffer.data(), 0, buffer.size());
                const tmsize_t read =
                    blocks.tiled ? TIFFReadEncodedTile(t, TIFFComputeTile(t, x, y, 0, plane),
                                                       buffer.data(), blockBytes)
                                 : TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y, plane),
                                                        buffer.data(), blockBytes);
                if (read < 0) continue; // left black; the damage note says so
                for (uint32_t r = 0; r < bh && y + r < h; ++r) {
                    const uint8_t* row = buffer.data() + size_t(r) * size_t(rowBytes);
                    if (s.colours == 1)
                        unpack(row, x, bw, y + r, 0, -1);
                    else if (s.apart)
                        unpack(row, x, bw, y + r, 0, 2 - plane);
                    else
                        for (uint32_t c = 0; c < 3; ++c) unpack(row, x, bw, y + r, c, int(2 - c));
                }
            }
    return true;
}

// Turns the picture as libtiff's whole-picture reader would, in place.
void turn(uint8_t* out, uint32_t w, uint32_t h, Flips flips) {
    const size_t rowBytes = size_t(w) * 4;
    if (flips.y)
        for (uint32_t y = 0; y < h / 2; ++y)
            std::swap_ranges(out + y * rowBytes, out + (y + 1) * rowBytes,
                             out + (h - 1 - y) * rowBytes);
    if (flips.x)
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out + y * rowBytes);
            std::reverse(row, row + w);
        }
}

// libtiff's whole-picture reader gives up when the first strip or tile it reads fails (one the
// file does not hold), having nothing yet to carry on with: then each strip or tile is read on
// its own, into the place the whole picture's reading gives it, and those that fail stay black.
bool readRgbaByBlocks(TIFF* t, const Blocks& b, uint32_t w, uint32_t h, uint8_t* out) {
    char message[1024] = "";
    TIFFRGBAImage image;
    if (b.width == 0 || b.height == 0 || TIFFRGBAImageBegin(&image, t, 0, message) != 1)
        return false;
    image.req_orientation = ORIENTATION_TOPLEFT;
    const Flips flips = flipsOf(t);
    std::vector<uint32_t> cell;
    try {
        cell.resize(size_t(b.width) * b.height);
    } catch (const std::bad_alloc&) {
        TIFFRGBAImageEnd(&image);
        return false;
    }
    for (uint32_t y0 = 0; y0 < h; y0 += b.height)
        for (uint32_t x0 = 0; x0 < w; x0 += b.width) {
            const uint32_t cw = std::min(b.width, w - x0), ch = std::min(b.height, h - y0);
            image.row_offset = int(y0);
            image.col_offset = int(x0);
            if (TIFFRGBAImageGet(&image, cell.data(), cw, ch) != 1) continue;
            const uint32_t left = flips.x ? w - x0 - cw : x0;
            const uint32_t top = flips.y ? h - y0 - ch : y0;
            for (uint32_t r = 0; r < ch; ++r)
                std::memcpy(out + (size_t(top + r) * w + left) * 4, cell.data() + size_t(r) * cw,
                            size_t(cw) * 4);
        }
    TIFFRGBAImageEnd(&image);
    return true;
}

} // namespace

namespace {

// The picture's size, and why no reader may read it (empty when none).
struct Header {
    uint32_t w = 0, h = 0;
    Blocks blocks;
    std::string refusal;
};

Header headerOf(TIFF* t, uint64_t fileSize) {
    Header r;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &r.w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &r.h);
    r.blocks = blocksOf(t, r.w, r.h);
    r.refusal = headerRefusal(t, r.w, r.h, r.blocks, fileSize);
    return r;
}

// The samples of a picture of light our unpacker reads as its tags say (grey of 1 to 16 bits,
// red, green and blue of 8 or 16, planes together or apart, with further samples or not); null
// for the others (palettes, inks, YCbCr, samples other than unsigned integers...).
std::optional<Samples> samplesOf(TIFF* t) {
    uint16_t bits = 0, perPixel = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    if (format != SAMPLEFORMAT_UINT || perPixel == 0) return std::nullopt;
    Samples s;
    s.bits = bits;
    s.perPixel = perPixel;
    s.apart = planar == PLANARCONFIG_SEPARATE;
    if (!hasPhotometric || photometric == PHOTOMETRIC_MINISBLACK ||
        photometric == PHOTOMETRIC_MINISWHITE) {
        if (bits < 1 || bits > 16) return std::nullopt;
        s.whiteIsZero = hasPhotometric && photometric == PHOTOMETRIC_MINISWHITE;
        return s;
    }
    if (photometric == PHOTOMETRIC_RGB && perPixel >= 3 && (bits == 8 || bits == 16)) {
        s.colours = 3;
        return s;
    }
    return std::nullopt;
}

// FreeImage misreads 16-bit grey with white as zero (as its negative) and 16-bit grey with
// further samples (as colour noise).
bool freeImageMisreads(TIFF* t) {
    const std::optional<Samples> s = samplesOf(t);
    return s && s->colours == 1 && s->bits == 16 && (s->whiteIsZero || s->perPixel > 1);
}

// FreeImage fails on a tiled file that lacks a tile, and a library that failed ends the decoder:
// such a file goes to our road directly, which reads what the file holds.
bool missingTile(TIFF* t, const Header& header, uint64_t fileSize) {
    if (!header.blocks.tiled) return false;
    for (uint32_t i = 0; i < header.blocks.count; ++i)
        if (!held(t, header.blocks, i, fileSize)) return true;
    return false;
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
    const Header header = headerOf(t.get(), fileSize);
    const uint32_t w = header.w, h = header.h;
    if (w == 0 || h == 0) return fail("the picture has no size");
    r.reason = header.refusal;
    if (!r.reason.empty()) return r;
    const Blocks& blocks = header.blocks;
    const std::optional<Samples> samples = samplesOf(t.get());
    char message[1024] = "";
    if (!samples && TIFFRGBAImageOK(t.get(), message) != 1)
        return fail(message[0] ? message : "the picture's kind is not read");
    source.firstError.clear(); // what follows is about the pixels
    uint8_t* out = target(int32_t(w), int32_t(h));
    if (!out) return fail("no room for the picture");
    // What a reader skips past a damaged strip stays black, never an earlier picture.
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    const Flips flips = flipsOf(t.get());
    bool read = false;
    if (samples) {
        read = unpackSamples(t.get(), blocks, w, h, *samples, out);
        if (read) turn(out, w, h, flips);
    } else {
        read = TIFFReadRGBAImageOriented(t.get(), w, h, reinterpret_cast<uint32_t*>(out),
                                         ORIENTATION_TOPLEFT, 0) == 1;
        if (!read) {
            std::memset(out, 0, size_t(w) * size_t(h) * 4);
            read = readRgbaByBlocks(t.get(), blocks, w, h, out);
        }
        if (read) rasterToBgr0(out, size_t(w) * size_t(h));
    }
    if (!read) return fail("the pixels could not be read");
    const uint32_t planes = samples && samples->apart ? samples->colours : UINT32_MAX;
    const uint32_t missing = blackOutMissing(t.get(), blocks, w, h, fileSize, flips, planes, out);
    r.ok = true;
    r.width = int32_t(w);
    r.height = int32_t(h);
    r.bpp = samples && samples->colours == 1 ? 8 : 32;
    r.damage = damageNote(missing, blocks, source.firstError);
    return r;
}

TiffHeader CheckTiffHeader(int fd, uint64_t fileSize) {
    TiffHeader c;
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    if (!t) return c; // the reader says what is wrong
    const Header header = headerOf(t.get(), fileSize);
    c.read = true;
    c.width = header.w;
    c.height = header.h;
    uint16_t bits = 0, samples = 0;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    c.bpp = int32_t(bits) * samples;
    c.refusal = header.refusal;
    c.libtiffReads =
        c.refusal.empty() && (freeImageMisreads(t.get()) || missingTile(t.get(), header, fileSize));
    return c;
}

std::string TiffDamage(int fd, uint64_t fileSize, uint8_t* pixels, int32_t width, int32_t height,
                       const std::string& libtiffSaid) {
    Source source(fd, fileSize);
    const TiffPtr t = open(source);
    if (!t) return libtiffSaid;
    const Header header = headerOf(t.get(), fileSize);
    if (int64_t(header.w) != width || int64_t(header.h) != height || !header.refusal.empty())
        return libtiffSaid;
    // FreeImage reads the rows as they lie, whatever the orientation.
    const uint32_t missing = blackOutMissing(t.get(), header.blocks, header.w, header.h, fileSize,
                                             Flips(), UINT32_MAX, pixels);
    return damageNote(missing, header.blocks, libtiffSaid);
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
