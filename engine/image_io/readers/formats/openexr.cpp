// OpenEXR, read by FreeImage through the OpenEXR library: one part of scan lines or tiles, its
// floating-point colours tone-mapped to 8 bits by the bridge.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tl {

using namespace walk;

namespace {

constexpr uint32_t kMagic = 20000630u;
constexpr uint32_t kTiled = 0x200, kLongNames = 0x400, kDeep = 0x800, kParts = 0x1000;

// The header's attributes that shape the chunks, once it has been read to its end.
struct Header {
    uint64_t end = 0; // where the chunk table starts
    int64_t box[4] = {0, 0, -1, -1};
    uint64_t pixelBytes = 0, channels = 0, tileW = 0, tileH = 0;
    uint8_t levels = 0, rounding = 0; // the tiles' level mode and rounding mode
    int compression = -1;
    bool boxFound = false;
};

// The size of a value of the type where the library reads it whatever size is declared; 0 for
// the types read as long as declared (strings, previews, unknown types) or by their content.
uint64_t fixedSize(const std::string& type) {
    static const std::pair<const char*, uint64_t> kSizes[] = {
        {"box2i", 16},    {"box2f", 16},   {"v2i", 8},
        {"v2f", 8},       {"v2d", 16},     {"v3i", 12},
        {"v3f", 12},      {"v3d", 24},     {"int", 4},
        {"float", 4},     {"double", 8},   {"compression", 1},
        {"lineOrder", 1}, {"envmap", 1},   {"deepImageState", 1},
        {"tiledesc", 9},  {"rational", 8}, {"chromaticities", 32},
        {"m33f", 36},     {"m33d", 72},    {"m44f", 64},
        {"m44d", 128},    {"timecode", 8}, {"keycode", 28},
    };
    for (const auto& [name, bytes] : kSizes)
        if (type == name) return bytes;
    return 0;
}

// Reads the attributes (a name, a type, a size, the value) to the empty name that ends them.
// False, with `needs` the bytes a file needs to hold the header, where the file ends within it;
// false with `needs` 0 where an attribute cannot be read.
bool readHeader(const FileBytes& f, Header& hd, uint64_t& needs) {
    Walker walk(f);
    uint64_t pos = 8;
    uint8_t b = 0, h[8];
    // A cut header: FreeImage's stream reads on at the file's end without failing, and the
    // library then read its last name for ever.
    const auto cut = [&](uint64_t at) {
        needs = add(at, 1);
        return false;
    };
    for (int attributes = 0; attributes < 4096; ++attributes) {
        std::string name, type;
        while (walk.byte(pos, b) && b != 0 && name.size() < 256) name += char(b), ++pos;
        if (pos >= f.size()) return cut(pos);
        if (b != 0) return false;
        ++pos;
        if (name.empty()) {
            hd.end = pos;
            return true;
        }
        while (walk.byte(pos, b) && b != 0 && type.size() < 256) type += char(b), ++pos;
        if (pos >= f.size()) return cut(pos);
        if (b != 0) return false;
        ++pos;
        if (!walk.bytes(pos, h, 4)) return cut(pos + 4);
        const uint64_t size = le32(h), value = pos + 4;
        pos = add(value, size);
        if (pos > f.size()) return cut(pos);
        // The library reads a value of a known type as its type's size, not as the size declared:
        // one of another size would have it read the attributes after it from elsewhere than here.
        if (const uint64_t fixed = fixedSize(type); fixed != 0 && fixed != size) return false;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            for (int i = 0; i < 4; ++i) {
                if (!walk.bytes(value + 4 * uint64_t(i), h, 4)) return cut(pos);
                hd.box[i] = int32_t(le32(h));
            }
            hd.boxFound = true;
        } else if (name == "compression" && size == 1) {
            if (!walk.byte(value, b)) return cut(pos);
            hd.compression = b;
        } else if (name == "tiles" && type == "tiledesc" && size == 9) {
            if (!walk.bytes(value, h, 8) || !walk.byte(value + 8, b)) return cut(pos);
            hd.tileW = le32(h);
            hd.tileH = le32(h + 4);
            hd.levels = b & 15;
            hd.rounding = b >> 4 & 1;
        } else if (type == "chlist") {
            // Each channel: its name, its type (0 32-bit integer, 1 half, 2 float), 4 bytes,
            // its sampling across and down, to an empty name. The library reads any list, of
            // whatever name, to its empty name, past its attribute's end and, FreeImage's stream
            // reading on at the file's end, for ever: the list must end with its value. Of the
            // picture's own list, a sampled channel is counted as one sample a pixel at most as
            // big as it.
            const bool own = name == "channels" && hd.channels == 0;
            for (uint64_t at = value;;) {
                std::string channel;
                while (at < pos && walk.byte(at, b) && b != 0 && channel.size() < 256)
                    channel += char(b), ++at;
                if (at >= pos || b != 0) return false;
                ++at;
                if (channel.empty()) {
                    if (at != pos) return false; // the library goes on from the list's end
                    break;
                }
                uint8_t c[16];
                if (pos - at < 16 || !walk.bytes(at, c, 16)) return false;
                at += 16;
                const uint64_t across = le32(c + 8), down = le32(c + 12);
                if (across == 0 || down == 0) return false; // the reader refuses it
                if (!own) continue;
                if (across == 1 && down == 1) hd.pixelBytes += le32(c) == 1 ? 2 : 4;
                ++hd.channels;
            }
        }
    }
    return false;
}

// A level's size: the picture's halved `level` times, rounded down or up, at least 1.
uint64_t levelSize(uint64_t size, uint32_t level, bool up) {
    const uint64_t step = uint64_t(1) << level;
    return std::max<uint64_t>(1, up ? ceilDiv(size, step) : size / step);
}

// The levels of a picture of this size: one, or down to a pixel.
uint32_t levelCount(uint64_t size, bool up) {
    uint32_t n = 1;
    while (n < 32 && levelSize(size, n - 1, up) > 1) ++n;
    return n;
}

// The tiles of the level (across, down).
uint64_t tilesOf(const Header& hd, uint64_t width, uint64_t height, uint32_t lx, uint32_t ly) {
    const bool up = hd.rounding != 0;
    return mul(ceilDiv(levelSize(width, lx, up), hd.tileW),
               ceilDiv(levelSize(height, ly, up), hd.tileH));
}

// The chunks of the part: its blocks of scan lines, or its tiles at every level.
uint64_t chunkCount(const Header& hd, uint64_t width, uint64_t height, bool tiled) {
    constexpr uint64_t kLines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    if (!tiled) return ceilDiv(height, kLines[hd.compression]);
    const bool up = hd.rounding != 0;
    uint64_t n = 0;
    if (hd.levels == 0) return tilesOf(hd, width, height, 0, 0);
    if (hd.levels == 1) { // a mipmap: one chain of halvings of both sides
        const uint32_t levels = levelCount(std::max(width, height), up);
        for (uint32_t l = 0; l < levels; ++l) n = add(n, tilesOf(hd, width, height, l, l));
        return n;
    }
    for (uint32_t ly = 0; ly < levelCount(height, up); ++ly) // a ripmap: every pair of halvings
        for (uint32_t lx = 0; lx < levelCount(width, up); ++lx)
            n = add(n, tilesOf(hd, width, height, lx, ly));
    return n;
}

// Where the chunks end: every offset of the table leads to a chunk (its place, 4 bytes for
// scan lines and 16 for tiles, and the size of its data) after the table; kNeverEnough for an
// offset inside the header or the table (a file being written, or damage). The most any offset
// needs: a file cut inside its data needs the chunks it lacks, whose pixels the library would
// leave unwritten, and is refused as shorter than its format needs.
uint64_t chunksEnd(const FileBytes& f, uint64_t table, uint64_t chunks, bool tiled) {
    Walker offsets(f), chunk(f);
    const uint64_t tableEnd = add(table, mul(chunks, 8));
    if (tableEnd > f.size()) return tableEnd;
    const uint64_t place = tiled ? 16 : 4;
    uint64_t end = tableEnd;
    uint8_t h[8];
    for (uint64_t i = 0; i < chunks; ++i) {
        if (!offsets.bytes(table + 8 * i, h, 8)) return tableEnd;
        const uint64_t at = uint64_t(le32(h + 4)) << 32 | le32(h);
        if (at < tableEnd) return kNeverEnough;
        if (!chunk.bytes(add(at, place), h, 4)) return std::max(end, add(add(at, place), 4));
        end = std::max(end, add(add(at, place + 4), le32(h)));
    }
    return end;
}

// The bytes the chunks that the offset table at `table` places cover together, each counted
// once however many entries point at it; the file's size where an offset lies outside the
// chunks' part of the file, since the reader then finds the chunks one after another instead.
uint64_t chunkBytes(const FileBytes& f, uint64_t table, uint64_t chunks, bool tiled) {
    const uint64_t first = add(table, mul(chunks, 8));
    const uint64_t head = tiled ? 20 : 8; // the chunk's place, then its size
    ByteRanges ranges;
    Walker walk(f);
    uint8_t b[8];
    for (uint64_t i = 0; i < chunks; ++i) {
        if (!walk.bytes(table + 8 * i, b, 8)) return f.size();
        const uint64_t offset = uint64_t(le32(b)) | uint64_t(le32(b + 4)) << 32;
        if (offset < first || !walk.bytes(add(offset, head - 4), b, 4)) return f.size();
        ranges.add(offset, add(head, le32(b)), f.size());
    }
    return ranges.held();
}

} // namespace

// OpenEXR, scan lines or tiles of one part: a header of attributes to an empty name, a table of
// 8-byte chunk offsets, then the chunks, each after its place and its size, at most as large as
// its pixels uncompressed. The file must hold its header, the table and every chunk it names.
// What each compression makes of a chunk's pixels at the most: run-length runs of 128 bytes in
// two; zlib as deflate; B44's 32-byte blocks of 4 x 4 halves in 14 bytes (B44A's flat ones in
// 3); PIZ's Huffman codes of at least a bit, with a repeat of at most 255 values of two
// bytes in at least 9 bits (a code and its count): 454 bytes a byte. DWA's are not bounded here.
// The picture is declared at the depth FreeImage holds it: three 32-bit floats a pixel, four
// with alpha.
uint64_t OpenExrCheck(const FileBytes& f, Declared& d) {
    uint8_t h[8];
    if (!f.read(0, h, 8) || le32(h) != kMagic) return 0;
    const uint32_t flags = le32(h + 4) & ~0xFFu;
    if (flags & ~(kTiled | kLongNames) || (le32(h + 4) & 0xFF) != 2) return kNeverEnough;
    Header hd;
    uint64_t needs = 0;
    if (!readHeader(f, hd, needs)) return needs ? needs : kNeverEnough;
    if (!hd.boxFound || hd.compression < 0 || hd.compression > 9 || hd.channels == 0 ||
        hd.box[2] < hd.box[0] || hd.box[3] < hd.box[1])
        return kNeverEnough; // the library would take its defaults for those it lacks
    const uint64_t width = uint64_t(hd.box[2] - hd.box[0]) + 1;
    const uint64_t height = uint64_t(hd.box[3] - hd.box[1]) + 1;
    d = {int64_t(width), int64_t(height), hd.channels > 3 ? 128 : 96};
    const bool tiled = flags & kTiled;
    if (tiled && (hd.tileW == 0 || hd.tileH == 0 || hd.levels > 2)) return 0;
    const uint64_t chunks = chunkCount(hd, width, height, tiled);
    constexpr uint64_t kRatio[] = {1, 64, kDeflateRatio, kDeflateRatio, 454, 1376, 3, 11, 0, 0};
    // PXR24 narrows 32-bit samples to 24 before zlib: 4/3 more than deflate alone.
    const uint64_t ratio = kRatio[hd.compression];
    d.bounded = ratio != 0; // DWA's expansion is not bounded here
    const uint64_t raw = mul(mul(width, height), hd.pixelBytes);
    const uint64_t least =
        std::max(add(add(hd.end, mul(chunks, 16)), ratio ? ceilDiv(raw, ratio) : 0),
                 chunksEnd(f, hd.end, chunks, tiled));
    if (ratio == 0 || least > f.size()) return least;
    // Each byte of data counted once, however many entries of the table point at it.
    return std::max(least, withData(f.size(), chunkBytes(f, hd.end, chunks, tiled), raw, ratio));
}

// Refused by name: files of several parts or of deep data, which FreeImage does not read.
void OpenExrRoad(Decode& d, const Format& format) {
    uint8_t h[8];
    if (FileBytes(d.fd, d.size).read(0, h, 8) && le32(h) == kMagic &&
        (le32(h + 4) & (kParts | kDeep)) != 0)
        return d.refuse(LoadReason("The OpenEXR file holds several parts or deep data, which "
                                   "are not read"));
    ByFreeImage(d, format);
}

} // namespace tl
