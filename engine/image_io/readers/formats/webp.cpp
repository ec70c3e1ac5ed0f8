// WebP: lossy (VP8), lossless (VP8L), either with alpha, and animations, of which the first
// frame is read on its canvas; read by libwebp on the calling thread (webp_read.*) from the file
// as it lies.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/mapped_file.h"
#include "engine/image_io/readers/webp_read.h"

#include <cstring>

namespace tl {

using namespace walk;

namespace {

// A key frame's intra modes cost at least three bits a 16 x 16 block in the first partition: the
// luma mode at least 2.4 (of 16 block modes each at least 0.1 bit, or a whole-block mode), the
// chroma mode at least 0.84, with the probabilities every key frame uses and the coder's rounding
// at its worst. libwebp fails a row whose modes read past the partition's end, a few bytes of
// look-ahead aside.
constexpr uint64_t kLeastBitsPerBlock = 3;
constexpr uint64_t kLookAheadBits = 64;
// Chunks walked before the picture's: a file of more is left to libwebp, bounded by its canvas.
constexpr int kMostChunks = 1 << 16;

bool isId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}
uint32_t le24(const uint8_t* p) {
    return le16(p) | uint32_t(p[2]) << 16;
}

// A chunk of a RIFF body: its id, where its data starts, its size as declared.
struct Chunk {
    uint8_t id[4] = {};
    uint64_t data = 0, size = 0;
    uint64_t end() const { return add(add(data, size), size & 1); }
};

bool chunkAt(Walker& walk, uint64_t at, Chunk& c) {
    uint8_t h[8];
    if (!walk.bytes(at, h, 8)) return false;
    std::memcpy(c.id, h, 4);
    c.data = at + 8;
    c.size = le32(h + 4);
    return true;
}

// The picture's own chunk, VP8 or VP8L, of the size `d` declares (a frame's or the canvas's):
// the bytes a file needs for its header to be read, kNeverEnough where its lossy data is too
// short for the picture, 0 where it is neither. `lossy` tells which it was.
uint64_t pictureChunk(Walker& walk, const Chunk& c, const Declared& d, bool& lossy) {
    uint8_t h[10];
    lossy = isId(c.id, "VP8 ");
    if (lossy) {
        // The frame tag (a key frame's bit clear, the first partition's size), the start code
        // and the 14-bit sizes.
        if (!walk.bytes(c.data, h, 10)) return add(c.data, 10);
        const uint32_t tag = le24(h);
        if ((tag & 1) != 0 || h[3] != 0x9D || h[4] != 0x01 || h[5] != 0x2A) return 0;
        const uint64_t partition = tag >> 5;
        const uint64_t width = le16(h + 6) & 0x3FFF, height = le16(h + 8) & 0x3FFF;
        if (int64_t(width) != d.width || int64_t(height) != d.height) return 0; // refused by name
        const uint64_t blocks = ceilDiv(width, 16) * ceilDiv(height, 16);
        if (partition * 8 + kLookAheadBits < blocks * kLeastBitsPerBlock) return kNeverEnough;
        return add(c.data, 10);
    }
    if (isId(c.id, "VP8L")) return add(c.data, 5); // a signature and the sizes
    return 0;
}

} // namespace

// RIFF "WEBP" chunks: a lone VP8 or VP8L, or VP8X (the canvas, whether the file holds alpha and
// whether it is an animation) followed by the picture's chunks (ALPH, then VP8 or VP8L) or the
// frames' (ANMF, each its place, size and picture chunks). Lossy data is bounded by its modes;
// lossless data and an animation's canvas beyond its first frame are not bounded here.
uint64_t WebpCheck(const FileBytes& f, Declared& d) {
    Walker walk(f);
    uint8_t h[16];
    if (!walk.bytes(0, h, 12) || !isId(h, "RIFF") || !isId(h + 8, "WEBP"))
        return 0; // the reader says what it is
    Chunk first;
    if (!chunkAt(walk, 12, first)) return 20;
    bool lossy = false;
    if (isId(first.id, "VP8 ")) {
        if (!walk.bytes(first.data + 6, h, 4)) return add(first.data, 10);
        d = {int64_t(le16(h) & 0x3FFF), int64_t(le16(h + 2) & 0x3FFF), 24};
        return pictureChunk(walk, first, d, lossy);
    }
    if (isId(first.id, "VP8L")) {
        if (!walk.bytes(first.data, h, 5)) return add(first.data, 5);
        if (h[0] != 0x2F) return 0;
        const uint32_t bits = le32(h + 1);
        d = {int64_t(bits & 0x3FFF) + 1, int64_t((bits >> 14) & 0x3FFF) + 1,
             (bits >> 28 & 1) != 0 ? 32 : 24};
        d.bounded = false;
        return add(first.data, 5);
    }
    if (!isId(first.id, "VP8X")) return 0;
    if (!walk.bytes(first.data, h, 10)) return add(first.data, 10);
    const bool alpha = (h[0] & 0x10) != 0, animated = (h[0] & 0x02) != 0;
    d = {int64_t(le24(h + 4)) + 1, int64_t(le24(h + 7)) + 1, alpha ? 32 : 24};
    d.bounded = false; // until the picture's own chunk bounds it
    Chunk c;
    uint64_t at = first.end();
    for (int n = 0; n < kMostChunks && chunkAt(walk, at, c); ++n, at = c.end()) {
        if (!animated && (isId(c.id, "VP8 ") || isId(c.id, "VP8L"))) {
            const uint64_t needs = pictureChunk(walk, c, d, lossy);
            d.bounded = lossy && needs != 0;
            return needs;
        }
        if (animated && isId(c.id, "ANMF")) {
            // The first frame's place and size, then its chunks; only its lossy data is bounded,
            // by its own blocks: the rest of the canvas is black.
            if (!walk.bytes(c.data, h, 16)) return add(c.data, 16);
            Declared frame{int64_t(le24(h + 6)) + 1, int64_t(le24(h + 9)) + 1};
            Chunk inner;
            for (uint64_t in = c.data + 16; in < c.end() && chunkAt(walk, in, inner);
                 in = inner.end())
                if (isId(inner.id, "VP8 ") || isId(inner.id, "VP8L"))
                    return pictureChunk(walk, inner, frame, lossy);
            return 0;
        }
    }
    return 0;
}

void WebpRoad(Decode& d, const Format& format) {
    MappedRoad<ReadWebp>(d, format);
}

} // namespace tl
