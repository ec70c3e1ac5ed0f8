// OpenEXR, which FreeImage reads where its detection finds one.
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <string>

namespace tl {

using namespace walk;

// OpenEXR, scan lines or tiles of one part: a header of attributes (a name, a type, a size, the
// value) to an empty name, a table of 8-byte chunk offsets, then the chunks, each after at
// least 8 bytes of its own (its place and its size), at most as large as its pixels uncompressed.
// What each compression makes of a chunk's pixels at the most: run-length runs of 128 bytes in
// two; zlib as deflate; B44's 32-byte blocks of 4 x 4 halves in 14 bytes (B44A's flat ones in
// 3); PIZ's Huffman codes of at least a bit, with a repeat of at most 255 values of two
// bytes in at least 9 bits (a code and its count): 454 bytes a byte. DWA's are not bounded here.
namespace {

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

uint64_t OpenExrCheck(const FileBytes& f, Declared& d) {
    uint8_t h[8];
    if (!f.read(0, h, 8) || le32(h) != 20000630u) return 0;
    const uint32_t flags = le32(h + 4) & ~0xFFu;
    constexpr uint32_t kTiled = 0x200, kLongNames = 0x400, kDeep = 0x800, kParts = 0x1000;
    if (flags & ~(kTiled | kLongNames) || (le32(h + 4) & 0xFF) != 2) { // one flat part
        d.bounded = false;
        return 0;
    }
    (void)kDeep;
    (void)kParts;
    Walker walk(f);
    uint64_t pos = 8;
    int64_t box[4] = {0, 0, -1, -1};
    uint64_t pixelBytes = 0, channels = 0, tileW = 0, tileH = 0;
    int compression = -1;
    bool boxFound = false;
    for (int attributes = 0; attributes < 1024; ++attributes) {
        std::string name, type;
        uint8_t b = 0;
        while (walk.byte(pos++, b) && b != 0 && name.size() < 256) name += char(b);
        if (b != 0) return 0;
        if (name.empty()) break;
        while (walk.byte(pos++, b) && b != 0 && type.size() < 256) type += char(b);
        if (b != 0 || !walk.bytes(pos, h, 4)) return 0;
        const uint64_t size = le32(h), value = pos + 4;
        pos = add(value, size);
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            for (int i = 0; i < 4; ++i) {
                if (!walk.bytes(value + 4 * uint64_t(i), h, 4)) return 0;
                box[i] = int32_t(le32(h));
            }
            boxFound = true;
        } else if (name == "compression" && size == 1) {
            if (!walk.byte(value, b)) return 0;
            compression = b;
        } else if (name == "tiles" && type == "tiledesc" && size == 9) {
            if (!walk.bytes(value, h, 8)) return 0;
            tileW = le32(h);
            tileH = le32(h + 4);
        } else if (name == "channels" && type == "chlist" && channels == 0) {
            // Each channel: its name, its type (0 32-bit integer, 1 half, 2 float), 4 bytes,
            // its sampling across and down. A sampled channel is counted as one sample a pixel
            // at most as big as it.
            uint64_t at = value;
            while (at < pos) { // within the attribute's value
                std::string channel;
                while (walk.byte(at++, b) && b != 0 && channel.size() < 256) channel += char(b);
                if (b != 0) return 0;
                if (channel.empty()) break;
                uint8_t c[16];
                if (!walk.bytes(at, c, 16)) return 0;
                at += 16;
                const uint64_t across = le32(c + 8), down = le32(c + 12);
                if (across == 0 || down == 0) return 0; // the reader refuses it
                if (across == 1 && down == 1) pixelBytes += le32(c) == 1 ? 2 : 4;
                ++channels;
            }
        }
    }
    if (!boxFound || compression < 0 || channels == 0 || box[2] < box[0] || box[3] < box[1])
        return 0;
    const uint64_t width = uint64_t(box[2] - box[0]) + 1, height = uint64_t(box[3] - box[1]) + 1;
    d = {int64_t(width), int64_t(height), int32_t(8 * pixelBytes)};
    constexpr uint64_t kLines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    // PXR24 narrows 32-bit samples to 24 before zlib: 4/3 more than deflate alone.
    constexpr uint64_t kRatio[] = {1, 64, kDeflateRatio, kDeflateRatio, 454, 1376, 3, 11, 0, 0};
    if (compression > 9) return 0; // the reader refuses it
    const bool tiled = flags & kTiled;
    if (tiled && (tileW == 0 || tileH == 0)) return 0;
    const uint64_t chunks = tiled ? mul(ceilDiv(width, tileW), ceilDiv(height, tileH))
                                  : ceilDiv(height, kLines[compression]);
    const uint64_t ratio = kRatio[compression];
    d.bounded = ratio != 0; // DWA's expansion is not bounded here
    const uint64_t raw = mul(mul(width, height), pixelBytes);
    const uint64_t least = add(add(pos, mul(chunks, 16)), ratio ? ceilDiv(raw, ratio) : 0);
    if (ratio == 0 || least > f.size()) return least;
    return std::max(least, withData(f.size(), chunkBytes(f, pos, chunks, tiled), raw, ratio));
}

} // namespace tl
