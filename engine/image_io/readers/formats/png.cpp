// The PNG family: PNG, JNG (a JPEG in PNG's chunks) and MNG, of whose files each reader reads the
// first picture it meets; and a PNG inside another file (an icon's).
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace tl {

using namespace walk;

namespace {

// The PNG family (PNG, JNG, the first picture of an MNG): chunks of a 4-byte length, a type, the
// data and a checksum, walked from `pos` to the picture's IEND.
struct PngChunks {
    bool png = false, jng = false; // an IHDR, or a JHDR, came first
    uint64_t width = 0, height = 0;
    uint32_t depth = 0, colourType = 0, interlace = 0;
    uint64_t idat = 0, jdat = 0;               // the data bytes the file holds
    uint64_t jdatStart = 0, jdatFirstHeld = 0; // the first JDAT's data
    std::vector<uint64_t> text;                // where the text chunks the file holds whole begin
};

// A private ancillary chunk no reader knows: the readers pass over its data without a look.
constexpr uint8_t kUnread[4] = {'t', 'l', 'N', 'r'};

// Text chunks, each renamed to one no reader knows, its checksum with it: libpng inflates
// compressed text (zTXt, iTXt) whole, however little of it FreeImage keeps, and no picture uses
// any text. What the walk costs is a pass over the chunks' bytes.
std::vector<BytePatch> textUnread(const FileBytes& f, const std::vector<uint64_t>& chunks) {
    std::vector<BytePatch> patches;
    uint8_t block[4096];
    for (const uint64_t at : chunks) {
        if (!f.read(at, block, 4)) continue;
        const uint64_t length = be32(block), data = at + 8;
        uLong crc = crc32(crc32(0, nullptr, 0), kUnread, 4);
        for (uint64_t done = 0; done < length;) {
            const size_t n = size_t(std::min<uint64_t>(length - done, sizeof block));
            if (!f.read(data + done, block, n)) return patches; // not held whole: the last one
            crc = crc32(crc, block, uInt(n));
            done += n;
        }
        BytePatch type{at + 4, {}}, check{data + length, {}};
        std::memcpy(type.bytes, kUnread, 4);
        for (int i = 0; i < 4; ++i) check.bytes[i] = uint8_t(crc >> (24 - 8 * i));
        patches.push_back(type);
        patches.push_back(check);
    }
    return patches;
}

PngChunks pngChunks(const FileBytes& f, uint64_t pos) {
    PngChunks c;
    Walker walk(f);
    uint8_t h[13];
    while (walk.bytes(pos, h, 8)) {
        const uint64_t length = be32(h), data = pos + 8;
        const uint64_t held = std::min(length, f.size() - std::min(data, f.size()));
        const bool header = !c.png && !c.jng;
        if (header && (std::memcmp(h + 4, "IHDR", 4) == 0 || std::memcmp(h + 4, "JHDR", 4) == 0)) {
            const bool jng = h[4] == 'J';
            if (!walk.bytes(data, h, 13)) break;
            c.png = !jng;
            c.jng = jng;
            c.width = be32(h);
            c.height = be32(h + 4);
            c.depth = h[8];
            c.colourType = h[9];
            c.interlace = h[12];
        } else if (std::memcmp(h + 4, "IDAT", 4) == 0) {
            c.idat = add(c.idat, held);
        } else if (std::memcmp(h + 4, "JDAT", 4) == 0) {
            if (c.jdat == 0) {
                c.jdatStart = data;
                c.jdatFirstHeld = held;
            }
            c.jdat = add(c.jdat, held);
        } else if (std::memcmp(h + 4, "IEND", 4) == 0) {
            break;
        } else if (std::memcmp(h + 4, "tEXt", 4) == 0 || std::memcmp(h + 4, "zTXt", 4) == 0 ||
                   std::memcmp(h + 4, "iTXt", 4) == 0) {
            c.text.push_back(pos);
        }
        pos = add(data, add(length, 4));
    }
    return c;
}

// The bits of a pixel; 0 where the reader refuses the header.
uint32_t pngBits(const PngChunks& c) {
    constexpr uint32_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    if (c.colourType > 6 || kChannels[c.colourType] == 0 || c.depth == 0 || c.depth > 16 ||
        (c.depth & (c.depth - 1)) != 0)
        return 0;
    return c.depth * kChannels[c.colourType];
}

// The bytes a PNG's rows take before they are compressed: a filter byte and the packed samples
// of every row, of every pass of an interlaced picture. 0 where the reader refuses the header.
uint64_t pngRawBytes(const PngChunks& c) {
    const uint64_t bits = pngBits(c);
    if (bits == 0) return 0;
    auto rows = [&](uint64_t w, uint64_t h) {
        return w == 0 ? 0 : mul(h, add(1, ceilDiv(mul(w, bits), 8)));
    };
    if (c.interlace == 0) return rows(c.width, c.height);
    // Adam7: each pass's first column and row, and its steps.
    constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPass) {
        const uint64_t w = c.width > p[0] ? (c.width - p[0] + p[2] - 1) / p[2] : 0;
        const uint64_t h = c.height > p[1] ? (c.height - p[1] + p[3] - 1) / p[3] : 0;
        total = add(total, rows(w, h));
    }
    return total;
}

uint64_t pngNeeds(const FileBytes& f, const PngChunks& c, Declared& d) {
    d = {int64_t(c.width), int64_t(c.height), int32_t(pngBits(c))};
    d.patches = textUnread(f, c.text);
    return withData(f.size(), c.idat, pngRawBytes(c), kDeflateRatio);
}

// JNG: a JPEG in the JDAT chunks (and alpha, if any, in others), after a JHDR.
uint64_t jngNeeds(const FileBytes& f, const PngChunks& c, Declared& d) {
    d = {int64_t(c.width), int64_t(c.height)};
    const JpegFrame j = FindJpegFrame(f, c.jdatStart, c.jdatStart + c.jdatFirstHeld);
    if (!j.found) return c.jdat == 0 ? kNeverEnough : 0;
    JpegScansAllowed(j, d);
    return withData(f.size(), c.jdat, j.blocks, j.blocksPerByte);
}

} // namespace

// PNG, JNG and MNG alike: the reader of each reads the first picture of the family it meets.
uint64_t PngCheck(const FileBytes& f, Declared& d) {
    const PngChunks c = pngChunks(f, 8);
    if (c.png) return pngNeeds(f, c, d);
    if (c.jng) return jngNeeds(f, c, d);
    return 0; // the reader decides
}

uint64_t EmbeddedPngCheck(const FileBytes& f, uint64_t chunks, Declared& d) {
    const PngChunks c = pngChunks(f, chunks);
    return c.png ? pngNeeds(f, c, d) : 0;
}

} // namespace tl
