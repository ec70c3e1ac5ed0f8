// JPEG: the frame header's blocks bound the picture; EXIF blocks FreeImage's parser would read
// past are hidden from it (jpeg_exif.*).
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/jpeg_exif.h"

#include <algorithm>
#include <vector>

namespace tl {

using namespace walk;

namespace {

// JPEG: markers from the start of the image to the frame header, whose size and components give
// the 8 x 8 blocks its scans code. Every block of every component is coded at least once (in
// the one sequential scan, or the first scan of its DC coefficients), in at least one code of a
// Huffman table, so at least a bit: a JPEG of n bytes holds at most 8 n blocks. An arithmetic
// coder decides at least once a block, and takes a bit each time its interval, 0x8000 wide at
// least, has shrunk below that; a decision it guesses right shrinks it by the least probability
// it knows, 1 in 65536, at the least: 32768 decisions a bit, 262144 blocks a byte at most.
constexpr uint64_t kHuffmanBlocksPerByte = 8, kArithmeticBlocksPerByte = 262144;

// The scans from `pos` (past the frame header) to the end of the image or `end`, counted up to
// one past kMostJpegScans: each start of scan's header, then its coded data, which ends at the
// first marker (0xFF then a byte other than 0, a restart's or the fill's).
uint64_t countScans(Walker& walk, uint64_t pos, uint64_t end) {
    uint64_t scans = 0;
    uint8_t b[2];
    while (scans <= kMostJpegScans) {
        pos = walk.find(pos, 0xFF);
        while (pos < end && walk.byte(pos, b[0]) && b[0] == 0xFF) ++pos;
        if (pos >= end || !walk.byte(pos++, b[0])) break;
        const uint8_t marker = b[0];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || !walk.bytes(pos, b, 2)) break; // the end of the image
        pos += be16(b);                                      // the marker's segment
        if (marker == 0xDA) ++scans; // its coded data follows, found as markers are
    }
    return scans;
}

} // namespace

bool JpegScansAllowed(const JpegFrame& j, Declared& d) {
    if (j.scans <= kMostJpegScans) return true;
    d.refusal = LoadReason("The JPEG has more than " + std::to_string(kMostJpegScans) +
                           " scans, more than any camera or editor writes");
    return false;
}

// The frame header of the JPEG stream in [pos, end), found as libjpeg finds markers (bytes before
// a 0xFF and the 0xFF fill skipped).
JpegFrame FindJpegFrame(const FileBytes& f, uint64_t pos, uint64_t end) {
    JpegFrame j;
    Walker walk(f);
    uint8_t b[8];
    if (!walk.bytes(pos, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return j;
    pos += 2;
    for (;;) {
        while (pos < end && walk.byte(pos, b[0]) && b[0] != 0xFF) ++pos;
        while (pos < end && walk.byte(pos, b[0]) && b[0] == 0xFF) ++pos;
        if (pos >= end || !walk.byte(pos++, b[0])) return j;
        const uint8_t marker = b[0];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return j;   // no frame first
        if (!walk.bytes(pos, b, 2)) return j;
        const uint64_t length = be16(b);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            pos += length;
            continue;
        }
        if (!walk.bytes(pos + 2, b, 6)) return j;
        const uint64_t height = be16(b + 1), width = be16(b + 3), components = b[5];
        if (components == 0) return j;
        uint32_t h[256], v[256], hMax = 0, vMax = 0;
        for (uint64_t i = 0; i < components; ++i) {
            if (!walk.bytes(pos + 8 + 3 * i, b, 3)) return j;
            h[i] = b[1] >> 4;
            v[i] = b[1] & 15;
            if (h[i] == 0 || v[i] == 0) return j; // libjpeg refuses it
            hMax = std::max(hMax, h[i]);
            vMax = std::max(vMax, v[i]);
        }
        for (uint64_t i = 0; i < components; ++i)
            j.blocks = add(j.blocks, mul(ceilDiv(width * h[i], uint64_t(hMax) * 8),
                                         ceilDiv(height * v[i], uint64_t(vMax) * 8)));
        j.found = true;
        j.width = width;
        j.height = height;
        j.end = pos + length;
        j.bpp = int32_t(b[0] * components);
        j.blocksPerByte = marker >= 0xC9 ? kArithmeticBlocksPerByte : kHuffmanBlocksPerByte;
        j.scans = countScans(walk, j.end, end);
        return j;
    }
}

uint64_t JpegCheck(const FileBytes& f, Declared& d) {
    const JpegFrame j = FindJpegFrame(f, 0, f.size());
    if (!j.found) return 0; // the reader decides
    d = {int64_t(j.width), int64_t(j.height), j.bpp};
    JpegScansAllowed(j, d);
    return add(j.end, ceilDiv(j.blocks, j.blocksPerByte));
}

void JpegPrepare(Decode& d) {
    // FreeImage's EXIF parser reads past a block cut short: such blocks are not handed to it.
    std::vector<uint64_t> damaged = DamagedExifMarkers(d.fd, d.size);
    if (damaged.empty()) return;
    d.exif.emplace(d.file, std::move(damaged));
    d.needs.damage = kDamagedExif;
}

} // namespace tl
