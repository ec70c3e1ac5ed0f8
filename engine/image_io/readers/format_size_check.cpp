#include "engine/image_io/readers/format_size_check.h"

#include "engine/image_io/readers/bmp_header.h"
#include "platform/core/file_io.h"
#include "platform/core/numeric.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

namespace tl {

namespace {

// Sums and products saturate: a header claiming more than can exist needs more than any file has.
constexpr auto add = saturatingAdd;
constexpr auto mul = saturatingMul;
uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0);
}

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}
uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | uint32_t(p[1]);
}
uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

// The picture's size as a header declares it, and what a walk of its data found wanting.
struct Declared {
    Declared() = default;
    Declared(int64_t w, int64_t h) : width(w), height(h) {}
    int64_t width = 0, height = 0;
    std::string damage;
};

class File {
public:
    File(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const { return size_; }
    // True when all `n` bytes at `offset` were read.
    bool read(uint64_t offset, void* out, size_t n) const {
        return offset <= size_ && n <= size_ - offset && readAt(fd_, out, n, offset) == n;
    }

private:
    int fd_;
    uint64_t size_;
};

// The file's bytes one at a time, read a block at a time: for walking the runs of a format.
class Walker {
public:
    explicit Walker(const File& f) : f_(f) {}
    // False past the end of the file.
    bool byte(uint64_t at, uint8_t& out) {
        if (at < start_ || at >= start_ + held_) {
            start_ = at;
            held_ = std::min<uint64_t>(sizeof buffer_, f_.size() - std::min(at, f_.size()));
            if (held_ == 0 || !f_.read(at, buffer_, size_t(held_))) {
                held_ = 0;
                return false;
            }
        }
        out = buffer_[at - start_];
        return true;
    }
    // `n` bytes from `at`; false past the end of the file.
    bool bytes(uint64_t at, uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!byte(at + i, out[i])) return false;
        return true;
    }
    // A big-endian number of `bytes` (1 or 2) bytes.
    bool number(uint64_t at, uint32_t bytes, uint32_t& out) {
        uint8_t b = 0;
        out = 0;
        for (uint32_t i = 0; i < bytes; ++i) {
            if (!byte(at + i, b)) return false;
            out = out << 8 | b;
        }
        return true;
    }

private:
    const File& f_;
    uint8_t buffer_[4096];
    uint64_t start_ = 0, held_ = 0;
};

// Uncompressed rows from the end of the header on; palettes and gaps are not counted, so the
// figure stays a lower bound whatever the pixel offset says.
uint64_t bmp(const File& f, Declared& d) {
    uint8_t bytes[kBmpHeaderBytes] = {};
    const size_t n = size_t(std::min<uint64_t>(sizeof bytes, f.size()));
    BmpHeader h;
    if (!f.read(0, bytes, n) || !ReadBmpHeader(bytes, n, h)) return h.needs;
    const uint64_t height = uint64_t(h.height < 0 ? -h.height : h.height);
    d = {h.width, int64_t(height)};
    const uint64_t headerEnd = 14 + uint64_t(h.infoSize);
    if (h.compression != 0 && h.compression != 3) return headerEnd; // run-length coded
    if (h.width <= 0 || h.bpp == 0 || h.bpp > 64) return headerEnd;
    const uint64_t pitch = mul(ceilDiv(mul(uint64_t(h.width), h.bpp), 32), 4);
    return add(headerEnd, mul(pitch, height));
}

// Compressed data and what it can expand to. A file whose compressed data holds fewer bytes than
// its picture needs at its codec's largest expansion cannot make that picture: its reader would
// make the rest up, at the whole picture's cost in time and memory. The bytes such a file needs:
// its other bytes, and at least `raw` / `ratio` bytes of data where it holds `held`.
uint64_t withData(uint64_t fileSize, uint64_t held, uint64_t raw, uint64_t ratio) {
    return add(fileSize - std::min(held, fileSize), ceilDiv(raw, ratio));
}

// Deflate writes the most for the least with a match of the longest length, 258 bytes, coded in
// two bits (a length code and a distance code of one bit each, neither with extra bits): at
// most 1032 bytes a byte, and a zlib stream is its deflate data and more.
constexpr uint64_t kDeflateRatio = 1032;

// The PNG family (PNG, JNG, the first picture of an MNG): chunks of a 4-byte length, a type, the
// data and a checksum, walked from `pos` to the picture's IEND.
struct PngChunks {
    bool png = false, jng = false; // an IHDR, or a JHDR, came first
    uint64_t width = 0, height = 0;
    uint32_t depth = 0, colourType = 0, interlace = 0;
    uint64_t idat = 0, jdat = 0;               // the data bytes the file holds
    uint64_t jdatStart = 0, jdatFirstHeld = 0; // the first JDAT's data
};

PngChunks pngChunks(const File& f, uint64_t pos) {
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
        }
        pos = add(data, add(length, 4));
    }
    return c;
}

// The bytes a PNG's rows take before they are compressed: a filter byte and the packed samples
// of every row, of every pass of an interlaced picture. 0 where the reader refuses the header.
uint64_t pngRawBytes(const PngChunks& c) {
    constexpr uint32_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    if (c.colourType > 6 || kChannels[c.colourType] == 0 || c.depth == 0 || c.depth > 16 ||
        (c.depth & (c.depth - 1)) != 0)
        return 0;
    const uint64_t bits = uint64_t(c.depth) * kChannels[c.colourType];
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

uint64_t pngNeeds(const File& f, const PngChunks& c, Declared& d) {
    d = {int64_t(c.width), int64_t(c.height)};
    return withData(f.size(), c.idat, pngRawBytes(c), kDeflateRatio);
}

// JPEG: markers from the start of the image to the frame header, whose size and components give
// the 8 x 8 blocks its scans code. Every block of every component is coded at least once (in
// the one sequential scan, or the first scan of its DC coefficients), in at least one code of a
// Huffman table, so at least a bit: a JPEG of n bytes holds at most 8 n blocks. An arithmetic
// coder decides at least once a block, and takes a bit each time its interval, 0x8000 wide at
// least, has shrunk below that; a decision it guesses right shrinks it by the least probability
// it knows, 1 in 65536, at the least: 32768 decisions a bit, 262144 blocks a byte at most.
constexpr uint64_t kHuffmanBlocksPerByte = 8, kArithmeticBlocksPerByte = 262144;

struct JpegFrame {
    bool found = false;
    uint64_t width = 0, height = 0, blocks = 0, end = 0;
    uint64_t blocksPerByte = kHuffmanBlocksPerByte;
};

// The frame header of the JPEG stream in [pos, end), found as libjpeg finds markers (bytes before
// a 0xFF and the 0xFF fill skipped).
JpegFrame jpegFrame(const File& f, uint64_t pos, uint64_t end) {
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
        if (marker >= 0xC9) j.blocksPerByte = kArithmeticBlocksPerByte;
        return j;
    }
}

uint64_t jpeg(const File& f, Declared& d) {
    const JpegFrame j = jpegFrame(f, 0, f.size());
    if (!j.found) return 0; // the reader decides
    d = {int64_t(j.width), int64_t(j.height)};
    return add(j.end, ceilDiv(j.blocks, j.blocksPerByte));
}

// JNG: a JPEG in the JDAT chunks (and alpha, if any, in others), after a JHDR.
uint64_t jngNeeds(const File& f, const PngChunks& c, Declared& d) {
    d = {int64_t(c.width), int64_t(c.height)};
    const JpegFrame j = jpegFrame(f, c.jdatStart, c.jdatStart + c.jdatFirstHeld);
    if (!j.found) return c.jdat == 0 ? kNeverEnough : 0;
    return withData(f.size(), c.jdat, j.blocks, j.blocksPerByte);
}

// PNG, JNG and MNG alike: the reader of each reads the first picture of the family it meets.
uint64_t pngFamily(const File& f, Declared& d) {
    const PngChunks c = pngChunks(f, 8);
    if (c.png) return pngNeeds(f, c, d);
    if (c.jng) return jngNeeds(f, c, d);
    return 0; // the reader decides
}

// A Windows icon's first picture: a PNG, or a bitmap header (its height counting the mask's
// rows too) with a palette and rows of pixels.
uint64_t icon(const File& f, Declared& d) {
    uint8_t h[40];
    if (!f.read(0, h, 22) || le16(h + 4) == 0) return 0; // the reader decides
    const uint64_t offset = le32(h + 18);
    if (f.read(offset, h, 8) && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) {
        const PngChunks c = pngChunks(f, offset + 8);
        return c.png ? pngNeeds(f, c, d) : 0;
    }
    if (!f.read(offset, h, 40)) return add(offset, 40);
    const int64_t width = int32_t(le32(h + 4)), height = int32_t(le32(h + 8)) / 2;
    const uint64_t bpp = le16(h + 14);
    if (width <= 0 || height <= 0 || bpp == 0 || bpp > 32) return add(offset, 40);
    d = {width, height};
    const uint64_t palette = bpp <= 8 ? uint64_t(4) << bpp : 0;
    const uint64_t pitch = (ceilDiv(uint64_t(width) * bpp, 8) + 3) & ~uint64_t(3);
    return add(add(offset + 40, palette), mul(pitch, uint64_t(height)));
}

// GIF: each picture's LZW codes are at least its least code size plus one bit long, and a code
// stands for at most as many pixels as its table has entries, 4096. Every picture is checked
// (DevIL reads them all); what the data of each lacks is added up.
uint64_t gif(const File& f, Declared& d) {
    uint8_t h[13];
    if (!f.read(0, h, 13) || std::memcmp(h, "GIF", 3) != 0) return 0;
    uint64_t pos = 13;
    if (h[10] & 0x80) pos += uint64_t(3) << ((h[10] & 7) + 1);
    Walker walk(f);
    // Sub-blocks from `pos` to the empty one: their data bytes.
    auto subBlocks = [&](uint64_t& at) {
        uint64_t data = 0;
        uint8_t n = 0;
        while (walk.byte(at, n) && n != 0) {
            data += std::min<uint64_t>(n, f.size() - std::min(at + 1, f.size()));
            at += 1 + uint64_t(n);
        }
        ++at;
        return data;
    };
    uint64_t lacking = 0;
    bool first = true;
    for (uint8_t b = 0; walk.byte(pos, b);) {
        if (b == 0x21) {
            pos += 2;
            subBlocks(pos);
            continue;
        }
        if (b != 0x2C || !walk.bytes(pos, h, 10)) break;
        const uint64_t pixels = mul(le16(h + 5), le16(h + 7));
        if (first) d = {int64_t(le16(h + 5)), int64_t(le16(h + 7))};
        first = false;
        pos += 10;
        if (h[9] & 0x80) pos += uint64_t(3) << ((h[9] & 7) + 1);
        uint8_t codeSize = 0;
        if (!walk.byte(pos++, codeSize)) codeSize = 0;
        const uint64_t data = subBlocks(pos);
        const uint64_t needs = ceilDiv(mul(pixels, uint64_t(codeSize) + 1), 8 * 4096);
        if (needs > data) lacking = add(lacking, needs - data);
    }
    return lacking == 0 ? 0 : add(f.size(), lacking);
}

// XPM, as FreeImage reads it: after the first '{', a quoted "width height colours
// characters-per-pixel", then the colours and the rows, each pixel its characters.
uint64_t xpm(const File& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    uint8_t b = 0;
    auto find = [&](uint8_t c) {
        while (walk.byte(pos, b) && b != c) ++pos;
        return pos++ < f.size();
    };
    if (!find('{') || !find('"')) return 0;
    std::string info;
    while (walk.byte(pos, b) && b != '"' && info.size() < 256) {
        info += char(b);
        ++pos;
    }
    long long width = 0, height = 0, colours = 0, chars = 0;
    if (std::sscanf(info.c_str(), "%lld %lld %lld %lld", &width, &height, &colours, &chars) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || chars <= 0)
        return 0; // the reader refuses it
    d = {width, height};
    return add(pos, mul(mul(uint64_t(width), uint64_t(height)), uint64_t(chars)));
}

// The numbers of a text header: the words of its first bytes, read as FreeImage's PFM reader
// reads them (blanks skipped, digits taken).
class TextHeader {
public:
    explicit TextHeader(const File& f) : n_(size_t(std::min<uint64_t>(sizeof head_, f.size()))) {
        if (!f.read(0, head_, n_)) n_ = 0;
    }
    bool starts(const char* magic) const {
        const size_t m = std::strlen(magic);
        return n_ >= m && std::memcmp(head_, magic, m) == 0;
    }
    // The next number after `pos`, skipping anything else before it.
    bool number(uint64_t& value) {
        while (pos_ < n_ && !(head_[pos_] >= '0' && head_[pos_] <= '9')) ++pos_;
        if (pos_ >= n_) return false;
        value = 0;
        while (pos_ < n_ && head_[pos_] >= '0' && head_[pos_] <= '9' && value < (uint64_t(1) << 40))
            value = value * 10 + uint64_t(head_[pos_++] - '0');
        return true;
    }
    void skip(size_t n) { pos_ += n; }
    size_t pos() const { return pos_; }

private:
    uint8_t head_[4096];
    size_t n_;
    size_t pos_ = 0;
};

// PFM: "PF" (colour) or "Pf" (grey), the width and height, a scale, then 32-bit floats.
uint64_t pfm(const File& f, Declared& d) {
    TextHeader t(f);
    const bool colour = t.starts("PF");
    if (!colour && !t.starts("Pf")) return 0;
    t.skip(2);
    uint64_t width = 0, height = 0;
    if (!t.number(width) || !t.number(height)) return 0;
    d = {int64_t(width), int64_t(height)};
    return add(t.pos(), mul(mul(width, height), colour ? 12 : 4));
}

// Radiance HDR: text lines to an empty one, then "-Y height +X width" (FreeImage also takes
// "+X" first, with the numbers the same way round), then rows of red, green, blue and exponent:
// four bytes a pixel, or, for rows 8 to 32767 pixels wide, four header bytes and each channel in
// runs of at most 127 bytes in two.
uint64_t radiance(const File& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    std::string line;
    auto readLine = [&] {
        line.clear();
        uint8_t b = 0;
        while (walk.byte(pos, b) && b != '\n' && line.size() < 4096) {
            line += char(b);
            ++pos;
        }
        return walk.byte(pos++, b);
    };
    if (!readLine() || line.rfind("#?", 0) != 0) return 0;
    do {
        if (!readLine()) return 0;
    } while (!line.empty());
    if (!readLine()) return 0;
    int height = 0, width = 0;
    const bool standing = std::sscanf(line.c_str(), "-Y %d +X %d", &height, &width) == 2;
    if (!standing && std::sscanf(line.c_str(), "+X %d +Y %d", &height, &width) < 2) return 0;
    if (width <= 0 || height <= 0) return 0;
    auto pixels = [](uint64_t w, uint64_t h) {
        const uint64_t row = w < 8 || w > 0x7FFF ? mul(w, 4) : 4 + 8 * ceilDiv(w, 127);
        return mul(row, h);
    };
    // Readers may take the lying form's numbers the other way round: the fewer bytes of both.
    if (standing) d = {width, height};
    return add(pos, standing ? pixels(uint64_t(width), uint64_t(height))
                             : std::min(pixels(uint64_t(width), uint64_t(height)),
                                        pixels(uint64_t(height), uint64_t(width))));
}

// OpenEXR, scan lines or tiles of one part: a header of attributes (a name, a type, a size, the
// value) to an empty name, a table of 8-byte chunk offsets, then the chunks, each after at
// least 8 bytes of its own (its place and its size), at most as large as its pixels uncompressed.
// What each compression makes of a chunk's pixels at the most: run-length runs of 128 bytes in
// two; zlib as deflate; B44's 32-byte blocks of 4 x 4 halves in 14 bytes (B44A's flat ones in
// 3); PIZ's Huffman codes of at least a bit, with a repeat of at most 255 values of two
// bytes in at least 9 bits (a code and its count): 454 bytes a byte. DWA's are not bounded here.
uint64_t openExr(const File& f, Declared& d) {
    uint8_t h[8];
    if (!f.read(0, h, 8) || le32(h) != 20000630u) return 0;
    const uint32_t flags = le32(h + 4) & ~0xFFu;
    constexpr uint32_t kTiled = 0x200, kLongNames = 0x400, kDeep = 0x800, kParts = 0x1000;
    if (flags & ~(kTiled | kLongNames) || (le32(h + 4) & 0xFF) != 2) return 0; // one flat part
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
    d = {int64_t(width), int64_t(height)};
    constexpr uint64_t kLines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
    // PXR24 narrows 32-bit samples to 24 before zlib: 4/3 more than deflate alone.
    constexpr uint64_t kRatio[] = {1, 64, kDeflateRatio, kDeflateRatio, 454, 1376, 3, 11, 0, 0};
    if (compression > 9) return 0; // the reader refuses it
    const bool tiled = flags & kTiled;
    if (tiled && (tileW == 0 || tileH == 0)) return 0;
    const uint64_t chunks = tiled ? mul(ceilDiv(width, tileW), ceilDiv(height, tileH))
                                  : ceilDiv(height, kLines[compression]);
    const uint64_t ratio = kRatio[compression];
    const uint64_t data = ratio ? ceilDiv(mul(mul(width, height), pixelBytes), ratio) : 0;
    return add(add(pos, mul(chunks, 16)), data);
}

// Sun raster rows, run-length coded: 0x80, a count n and a byte make n + 1 of that byte (0x80 0
// makes one 0x80); any other byte is itself: at most 256 bytes for every 3. FreeImage's reader
// keeps the run it is in from one file to the next, so runs that pass the rows' end would begin the
// next such file with this one's byte: that file is refused. Where the runs end first, the reader
// repeats the last byte it read without a word: the walk says so.
uint64_t sunRasterRuns(const File& f, uint64_t start, uint64_t rows, Declared& d) {
    Walker walk(f);
    uint64_t pos = start, made = 0;
    uint8_t b = 0, n = 0;
    while (made < rows && walk.byte(pos, b)) {
        if (b != 0x80) {
            ++made;
            ++pos;
        } else if (!walk.byte(pos + 1, n)) {
            break;
        } else {
            made += n == 0 ? 1 : uint64_t(n) + 1;
            pos += n == 0 ? 2 : 3;
        }
    }
    if (made > rows) return kNeverEnough;
    if (made < rows) d.damage = "The file ends before its last pixels";
    return add(start, ceilDiv(mul(rows, 3), 256));
}

// X bitmaps, as FreeImage reads them: lines of "#define name_width n" (and _height) up to the
// array's declaration ("static char", "static unsigned char", or the old "static short"), then
// each byte of the rows (padded to whole bytes, and to 16 bits a row in the old form for some
// widths) as a hexadecimal number after an 'x'. The reader looks for each 'x' until it finds one,
// and past the end of the file finds none for ever: a file holding too few is refused.
uint64_t xBitmap(const File& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    long long width = -1, height = -1;
    bool shorts = false, declared = false;
    std::string line;
    while (!declared && pos < f.size()) {
        line.clear();
        uint8_t b = 0;
        while (walk.byte(pos, b) && b != '\n' && line.size() < 2048) {
            line += char(b);
            ++pos;
        }
        ++pos;
        char name[2048];
        long long v = 0;
        if (std::sscanf(line.c_str(), "#define %2047s %lld", name, &v) == 2) {
            v = int32_t(uint32_t(uint64_t(v))); // the reader keeps the number in an int
            const char* suffix = std::strrchr(name, '_');
            suffix = suffix ? suffix + 1 : name;
            if (std::strcmp(suffix, "width") == 0) width = v;
            if (std::strcmp(suffix, "height") == 0) height = v;
        } else if (std::sscanf(line.c_str(), "static short %2047s = {", name) == 1) {
            shorts = declared = true;
        } else if (std::sscanf(line.c_str(), "static char %2047s = {", name) == 1 ||
                   std::sscanf(line.c_str(), "static unsigned char %2047s = {", name) == 1) {
            declared = true;
        }
    }
    if (!declared || width <= 0 || height <= 0) return 0; // the reader refuses it
    d = {width, height};
    const uint64_t padding = shorts && width % 16 >= 1 && width % 16 <= 8 ? 1 : 0;
    const uint64_t bytes = mul(uint64_t(width + 7) / 8 + padding, uint64_t(height));
    const uint64_t numbers = shorts ? ceilDiv(bytes, 2) : bytes;
    uint64_t found = 0;
    uint8_t b = 0;
    for (; found < numbers && walk.byte(pos, b); ++pos) found += b == 'x';
    return found < numbers ? kNeverEnough : 0;
}

// Silicon Graphics pictures as FreeImage reads them: a 512-byte header, then the channels
// uncompressed, or the tables of the run-length rows (rows x channels offsets and lengths).
uint64_t sgiFreeImage(const File& f, Declared& d) {
    constexpr uint64_t kHeader = 512;
    uint8_t h[12];
    if (!f.read(0, h, sizeof h) || be16(h) != 474) return 0; // the reader refuses it
    const uint64_t width = be16(h + 6), height = be16(h + 8), channels = be16(h + 10);
    const uint64_t bpc = h[3];
    d = {int64_t(width), int64_t(height)};
    const uint64_t rows = mul(std::max<uint64_t>(height, 1), std::max<uint64_t>(channels, 1));
    return add(kHeader, h[2] == 1 ? mul(rows, 8) : mul(mul(width, rows), bpc));
}

// DirectDraw surfaces as FreeImage reads them: a 128-byte header, then the picture's pixels,
// uncompressed or in 4 x 4 blocks of DXT1 (8 bytes) or DXT3 and DXT5 (16).
uint64_t ddsFreeImage(const File& f, Declared& d) {
    uint8_t b[128];
    if (!f.read(0, b, sizeof b) || std::memcmp(b, "DDS ", 4) != 0) return 0;
    const uint64_t height = le32(b + 12), width = le32(b + 16);
    d = {int64_t(width), int64_t(height)};
    const uint64_t blocks = mul(ceilDiv(width, 4), ceilDiv(height, 4));
    if (!(le32(b + 80) & 0x4)) return add(128, mul(mul(width, height), le32(b + 88) / 8));
    switch (le32(b + 84)) {
    case 0x31545844: // DXT1
        return add(128, mul(blocks, 8));
    case 0x33545844: // DXT3
    case 0x35545844: // DXT5
        return add(128, mul(blocks, 16));
    default:
        return 0; // the reader refuses it
    }
}

// Valve textures (DevIL reads them): the picture, its largest level last, in a pixel format of
// half a byte a pixel at the least (DXT1).
uint64_t valveTexture(const File& f, Declared&) {
    uint8_t h[20];
    if (!f.read(0, h, sizeof h) || std::memcmp(h, "VTF", 4) != 0) return 0;
    return add(64, ceilDiv(mul(le16(h + 16), le16(h + 18)), 2));
}

// A Koala file is its 10001 bytes, after a load address of 0x6000 when it starts with one.
uint64_t koala(const File& f) {
    uint8_t a[2] = {};
    return f.read(0, a, 2) && a[0] == 0x00 && a[1] == 0x60 ? 10003 : 10001;
}

// The base picture of a Photo CD file: 768 x 512 luminance with half-resolution chroma, at a
// fixed offset.
constexpr uint64_t kPhotoCdBase = 0x30000 + 768 * 512 * 3 / 2;

// ILBM and PBM: the BODY must hold every row the header declares (ByteRun1 packs at most 128
// bytes into 2).
uint64_t iff(const File& f, Declared& d) {
    uint8_t h[12];
    if (!f.read(0, h, 12)) return 12;
    if (std::memcmp(h, "FORM", 4) != 0) return 12;
    const bool chunky = std::memcmp(h + 8, "PBM ", 4) == 0;
    bool haveHeader = false;
    uint64_t width = 0, height = 0, planes = 0, compression = 0;
    uint64_t pos = 12;
    for (int chunks = 0; chunks < 4096 && pos < f.size(); ++chunks) {
        uint8_t c[8];
        if (!f.read(pos, c, 8)) break;
        const uint64_t size = be32(c + 4);
        if (std::memcmp(c, "BMHD", 4) == 0) {
            uint8_t b[20];
            if (!f.read(pos + 8, b, 20)) return add(pos, 28);
            width = be16(b);
            height = be16(b + 2);
            d = {int64_t(width), int64_t(height)};
            planes = b[8] + (b[9] == 1 ? 1 : 0); // a mask plane follows the colour planes
            compression = b[10];
            haveHeader = true;
        } else if (std::memcmp(c, "BODY", 4) == 0) {
            if (!haveHeader) return 0; // the reader refuses it
            const uint64_t row =
                chunky ? (width + 1) & ~uint64_t(1) : mul(planes, (width + 15) / 16 * 2);
            const uint64_t rowBytes = compression == 1 ? ceilDiv(row, 128) * 2 : row;
            return add(pos + 8, mul(rowBytes, height));
        }
        pos = add(add(pos, 8), add(size, size & 1));
    }
    // Without a BODY in the file the reader gives nothing, or a picture of nothing read, or
    // walks on past the end of the file for ever.
    return kNeverEnough;
}

// PNM: a text header of numbers, then rows of bytes (the binary forms) or of numbers (the text
// forms).
uint64_t pnm(const File& f, Declared& d) {
    uint8_t head[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof head, f.size()));
    if (n < 3 || !f.read(0, head, n)) return 3;
    if (head[0] != 'P' || head[1] < '1' || head[1] > '6') return 3;
    const int kind = head[1] - '0';
    size_t pos = 2;
    // Like the reader: anything that is not a digit before a number is skipped, '#' to the end of
    // the line; one character after the number ends it. The reader keeps a number in a 32-bit
    // int that wraps round, so a long run of digits means here what it means to the reader. A
    // number that comes out negative is refused: FreeImage makes it positive for the bitmap but
    // not for the rows it reads, and writes past its buffers.
    bool negative = false;
    auto number = [&](uint64_t& value) {
        while (pos < n && !(head[pos] >= '0' && head[pos] <= '9')) {
            if (head[pos] == '#')
                while (pos < n && head[pos] != '\n') ++pos;
            if (pos < n) ++pos;
        }
        if (pos >= n) return false;
        uint32_t wrapped = 0;
        while (pos < n && head[pos] >= '0' && head[pos] <= '9')
            wrapped = wrapped * 10 + uint32_t(head[pos++] - '0');
        ++pos; // the character that ended it
        negative = negative || int32_t(wrapped) < 0;
        value = wrapped;
        return true;
    };
    uint64_t width = 0, height = 0, maxValue = 1;
    if (!number(width) || !number(height)) return 0; // the reader decides
    if (kind != 1 && kind != 4 && !number(maxValue)) return 0;
    if (negative) return kNeverEnough;
    d = {int64_t(width), int64_t(height)};
    const uint64_t samples = kind == 6 || kind == 3 ? 3 : 1;
    // The text forms hold numbers of any length, a digit each at least (what else they need is
    // the reader's to say).
    if (kind <= 3) return add(pos, mul(mul(width, height), samples));
    const uint64_t bytesPerSample = maxValue > 255 ? 2 : 1;
    const uint64_t data = pos;
    const uint64_t row = kind == 4 ? (width + 7) / 8 : mul(mul(width, samples), bytesPerSample);
    return add(data, mul(row, height));
}

// PNM as DevIL reads it, which is not as FreeImage does: words end at a space, a line end or a
// '#' (a comment to the end of its line); within a word, only letters and digits are kept (a
// tab, a carriage return, a minus sign are dropped, so "12\t3" reads 123); a word's number is
// its leading digits, saturating at 2^63 - 1 and then kept in 32 bits; a word of more than 180
// characters fails. The pixels follow the one character that ended the last word. False where
// the reader fails or the header is longer than read here.
bool devilPnmHeader(const File& f, DevilPnmHeader& out) {
    out = DevilPnmHeader{};
    uint8_t head[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof head, f.size()));
    if (n < 3 || !f.read(0, head, n)) return false;
    if (head[0] != 'P' || head[1] < '1' || head[1] > '6') return false;
    const int kind = head[1] - '0';
    size_t pos = 0;
    // The next word's number. Before the maximum, a word of neither letters nor digits ("*",
    // a tab) is passed over; as the maximum it reads 0.
    auto word = [&](uint64_t& value, bool passEmpty) {
        std::string kept;
        do {
            for (;;) {
                while (pos < n && (head[pos] == ' ' || head[pos] == '\n')) ++pos;
                if (pos >= n || head[pos] != '#') break;
                while (pos < n && head[pos] != '\n') ++pos;
            }
            while (pos < n && head[pos] != ' ' && head[pos] != '\n' && head[pos] != '#') {
                if (std::isalnum(head[pos])) kept += char(head[pos]);
                ++pos;
            }
            if (pos >= n || kept.size() > 180) return false;
            if (head[pos] == '#')
                while (pos < n && head[pos] != '\n') ++pos;
            ++pos; // the character that ended it
        } while (passEmpty && kept.empty());
        uint64_t v = 0;
        for (size_t i = 0; i < kept.size() && kept[i] >= '0' && kept[i] <= '9'; ++i)
            v = v > (uint64_t(INT64_MAX) - 9) / 10 ? uint64_t(INT64_MAX)
                                                   : v * 10 + uint64_t(kept[i] - '0');
        value = uint32_t(v);
        return true;
    };
    uint64_t magic = 0;
    out.kind = kind;
    if (!word(magic, true) || !word(out.width, true) || !word(out.height, true)) return false;
    if (kind != 1 && kind != 4 && !word(out.maxValue, false)) return false;
    out.pixels = pos;
    return true;
}

uint64_t devilPnm(const File& f, Declared& d) {
    DevilPnmHeader h;
    if (!devilPnmHeader(f, h)) return h.kind == 0 ? 3 : 0; // not one, or the reader decides
    d = {int64_t(h.width), int64_t(h.height)};
    const uint64_t samples = h.kind == 6 || h.kind == 3 ? 3 : 1;
    // Numbers as text: a digit each at least.
    if (h.kind <= 3) return add(h.pixels, mul(mul(h.width, h.height), samples));
    const uint64_t row =
        h.kind == 4 ? (h.width + 7) / 8 : mul(mul(h.width, samples), h.maxValue > 255 ? 2 : 1);
    return add(h.pixels, mul(row, h.height));
}

// WBMP: multi-byte numbers, extension headers walked as FreeImage walks them, then rows of bits.
uint64_t wbmp(const File& f, Declared& d) {
    uint8_t h[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof h, f.size()));
    if (!f.read(0, h, n)) return 0;
    const bool whole = n == f.size();
    size_t pos = 0;
    // The reader adds seven bits a byte while the top bit is set. Past the end of the file it
    // keeps the last byte it read, and with it the mark that more follow: it would walk on for
    // ever, so a header the file ends inside is never enough. A header longer than we read is
    // the reader's to walk.
    const uint64_t cutShort = whole ? kNeverEnough : 0;
    auto multiByte = [&](uint32_t& value) {
        value = 0;
        for (; pos < n; ++pos) {
            value = (value << 7) | (h[pos] & 0x7F);
            if (!(h[pos] & 0x80)) {
                ++pos;
                return true;
            }
        }
        return false;
    };
    uint32_t type = 0, info = 0, width = 0, height = 0;
    if (!multiByte(type)) return cutShort;
    if ((type & 0xFFFF) != 0) return 0;
    if (pos >= n) return cutShort;
    if (h[pos++] & 0x80) {
        for (uint8_t ext = 0x80; ext & 0x80;) {
            if (pos >= n) return cutShort;
            ext = h[pos++];
            if ((ext & 0x60) == 0x00 && !multiByte(info)) return cutShort;
            if ((ext & 0x60) == 0x60) pos += size_t((ext & 0x70) >> 4) + (ext & 0x0F);
        }
    }
    if (!multiByte(width) || !multiByte(height)) return cutShort;
    // The reader keeps the sizes as 16-bit values.
    d = {int64_t(width & 0xFFFF), int64_t(height & 0xFFFF)};
    return add(pos, mul(uint64_t(height & 0xFFFF), ((width & 0xFFFF) + 7) / 8));
}

// Dr. Halo CUT: a 6-byte header, then lines, each after a 2-byte length the reader skips, walked
// as FreeImage walks them: a zero code ends a line. The reader never checks that a line is left,
// so runs after the last line ends would be written below its bitmap.
uint64_t cut(const File& f, Declared& d) {
    uint8_t h[6];
    if (!f.read(0, h, 6)) return 6;
    const uint64_t width = le16(h), height = le16(h + 2);
    d = {int64_t(width), int64_t(height)};
    const uint64_t pixels = width * height;
    Walker walk(f);
    uint64_t pos = 8, line = 0, done = 0;
    uint8_t code = 0;
    while (done < pixels && walk.byte(pos++, code)) {
        if (code == 0) {
            ++line;
            pos += 2;
            continue;
        }
        if (line >= height) return kNeverEnough;
        const uint64_t count = code & 0x7F;
        pos += code & 0x80 ? 1 : count;
        done += count;
    }
    // The reader fails where the file ends first, once it has made and cleared the whole
    // picture: it is spared that.
    return done < pixels ? kNeverEnough : 6;
}

uint64_t targa(const File& f, Declared& d) {
    uint8_t h[18];
    if (!f.read(0, h, 18)) return 18;
    const uint64_t pixelBytes = (uint64_t(h[16]) + 7) / 8;
    if (pixelBytes == 0) return 18;
    const uint64_t mapBytes = h[1] == 1 ? le16(h + 5) * ((uint64_t(h[7]) + 7) / 8) : 0;
    const uint64_t start = 18 + uint64_t(h[0]) + mapBytes;
    d = {int64_t(le16(h + 12)), int64_t(le16(h + 14))};
    const uint64_t pixels = mul(le16(h + 12), le16(h + 14));
    switch (h[2]) {
    case 1:
    case 2:
    case 3:
        return add(start, mul(pixels, pixelBytes));
    case 9:
    case 10:
    case 11: { // a packet repeats or lists at most 128 pixels
        // The readers fill what a file cut short lacks without a word: the packets tell.
        Walker walk(f);
        uint64_t pos = start, done = 0;
        uint8_t packet = 0;
        while (done < pixels && walk.byte(pos, packet)) {
            const uint64_t count = (packet & 0x7Fu) + 1;
            pos += 1 + (packet & 0x80 ? pixelBytes : count * pixelBytes);
            if (pos > f.size()) break;
            done += count;
        }
        if (done < pixels) d.damage = "The file ends before its last pixels";
        return add(start, mul(ceilDiv(pixels, 128), 1 + pixelBytes));
    }
    default:
        return 18;
    }
}

uint64_t sunRaster(const File& f, Declared& d) {
    uint8_t h[32];
    if (!f.read(0, h, 32)) return 32;
    if (be32(h) != 0x59a66a95u) return 32;
    const uint64_t width = be32(h + 4), height = be32(h + 8), depth = be32(h + 12);
    d = {int64_t(width), int64_t(height)};
    const uint32_t type = be32(h + 20);
    const uint64_t start = add(32, be32(h + 28));
    if (type == 2) {
        // The bytes the reader takes a row, as it works them out (its row length in 16 bits).
        const uint64_t line = uint16_t(depth == 1 ? ceilDiv(width, 8) : width);
        const uint64_t pixels = depth == 1 || depth == 8     ? line
                                : depth == 24 || depth == 32 ? mul(width, depth / 8)
                                                             : 0;
        if (pixels == 0) return start; // not read
        return sunRasterRuns(f, start, mul(add(pixels, line & 1), height), d);
    }
    if (type != 0 && type != 1 && type != 3) return start; // not read
    const uint64_t row = mul(ceilDiv(mul(width, depth), 16), 2);
    return add(start, mul(row, height));
}

// What a reader fills in without a word where a walk of the data finds the file cut short.
constexpr const char* kEndsEarly = "The file ends before its last pixels";

// One PCX line of `length` bytes from `at`, as the readers unpack it: a byte with its top two
// bits set repeats the next byte its low six bits times (0 meaning 256), any other byte stands
// for itself; a run ends with its line. False where the file ends first.
bool pcxLine(Walker& walk, uint64_t& at, uint64_t length) {
    uint8_t b = 0;
    while (length > 0) {
        if (!walk.byte(at++, b)) return false;
        uint64_t n = 1;
        if ((b & 0xC0) == 0xC0) {
            n = (b & 0x3F) ? b & 0x3F : 256;
            if (!walk.byte(at++, b)) return false;
        }
        length -= std::min(n, length);
    }
    return true;
}

// PCX: a 128-byte header, then the lines, each plane after the other, run-length coded (a run
// holds at most 63 bytes in two) or raw; an 8-bit picture's palette follows them (a marker and
// 768 bytes). FreeImage leaves a cut file's missing bytes as whatever its buffers held, so it
// reads past the end as zeros (image_decode.cpp) and the walk says the file is cut. An 8-bit
// file cut short has lost its palette too: no colour of it is known, and it is refused.
uint64_t pcx(const File& f, Declared& d) {
    uint8_t h[128];
    if (!f.read(0, h, 128)) return 128;
    if (h[0] != 0x0A) return 128;
    const int64_t width = int64_t(le16(h + 8)) - int64_t(le16(h + 4)) + 1;
    const int64_t height = int64_t(le16(h + 10)) - int64_t(le16(h + 6)) + 1;
    // FreeImage refuses a window of no pixels; DevIL wrote far past its picture.
    if (width <= 0 || height <= 0) return kNeverEnough;
    d = {width, height};
    const uint64_t bpp = h[3], planes = h[65], lineBytes = le16(h + 66);
    // Lines narrower than the picture: FreeImage reads the planes' pixels past its line.
    if (lineBytes * 8 < uint64_t(width) * bpp) return kNeverEnough;
    const uint64_t length = lineBytes * planes;
    const uint64_t least = add(128, mul(ceilDiv(mul(length, uint64_t(height)), 63), 2));
    if (f.size() < least) return least;
    Walker walk(f);
    uint64_t at = 128;
    bool whole = true;
    if (h[2] == 1) {
        for (int64_t y = 0; y < height && whole; ++y) whole = pcxLine(walk, at, length);
    } else {
        at = add(at, mul(length, uint64_t(height)));
        whole = at <= f.size();
    }
    if (bpp == 8 && planes == 1) {
        // The colours follow the lines, a marker and 768 bytes: without them FreeImage takes
        // them from wherever 769 bytes before the end falls. A grey picture may do without.
        if (!whole) return add(f.size() + 1, 769);
        uint8_t marker = 0;
        const bool begun = walk.byte(at, marker) && marker == 0x0C;
        if (begun || le16(h + 68) != 2) return std::max(least, add(at, 769));
    }
    if (!whole) d.damage = kEndsEarly;
    return least;
}

// One PackBits row of a PSD, `bytes` long from `at`, as FreeImage unpacks it into a line of
// `lineSize` bytes: a count byte n, then n + 1 bytes (n < 128), one byte repeated 257 - n times
// (n > 128), or nothing (128). FreeImage takes the packets at their word: one that claims more
// bytes than the row holds reads on past it, one that starts past the line's end writes far
// past it, and a row that fills less than its line leaves the rest as the line buffer held it
// (bytes of an earlier row, or of an earlier picture).
bool psdRowFits(Walker& walk, uint64_t at, uint64_t bytes, uint64_t lineSize) {
    uint64_t written = 0;
    uint8_t n = 0;
    while (bytes > 0) {
        if (!walk.byte(at++, n)) return false;
        --bytes;
        if (n == 128) continue;
        const uint64_t takes = n < 128 ? uint64_t(n) + 1 : 1;
        if (written > lineSize || takes > bytes) return false;
        written += n < 128 ? takes : 257 - uint64_t(n);
        at += takes;
        bytes -= takes;
    }
    return written >= lineSize;
}

// PSD and its large form PSB: three length-prefixed sections (the third with an 8-byte length
// in PSB), then raw planes, or PackBits rows whose byte counts are listed first (2 bytes each,
// 4 in PSB), each of which must unpack to its line as FreeImage unpacks it.
uint64_t psd(const File& f, Declared& d) {
    uint8_t h[26];
    if (!f.read(0, h, 26)) return 26;
    const uint32_t version = be16(h + 4);
    if (std::memcmp(h, "8BPS", 4) != 0 || (version != 1 && version != 2)) return 26;
    const bool large = version == 2;
    const uint64_t channels = be16(h + 12), height = be32(h + 14), width = be32(h + 18);
    const uint64_t depth = be16(h + 22);
    d = {int64_t(width), int64_t(height)};
    uint64_t pos = 26;
    for (int section = 0; section < 3; ++section) {
        const size_t lengthBytes = large && section == 2 ? 8 : 4;
        uint8_t len[8];
        if (!f.read(pos, len, lengthBytes)) return add(pos, lengthBytes);
        const uint64_t length =
            lengthBytes == 8 ? uint64_t(be32(len)) << 32 | be32(len + 4) : be32(len);
        pos = add(add(pos, lengthBytes), length);
    }
    uint8_t c[2];
    if (!f.read(pos, c, 2)) return add(pos, 2);
    pos += 2;
    const uint64_t rows = mul(channels, height);
    switch (be16(c)) {
    case 0:
        return add(pos, mul(rows, ceilDiv(mul(width, depth), 8)));
    case 1: {
        const uint64_t countBytes = large ? 4 : 2;
        const uint64_t table = mul(rows, countBytes);
        if (table > (uint64_t(16) << 20)) return add(pos, table); // counts too many to add up
        std::vector<uint8_t> counts(table);
        if (!f.read(pos, counts.data(), counts.size())) return add(pos, table);
        auto count = [&](size_t row) {
            return large ? be32(&counts[row * 4]) : be16(&counts[row * 2]);
        };
        uint64_t sum = 0;
        for (size_t i = 0; i < size_t(rows); ++i) sum += count(i);
        const uint64_t needs = add(add(pos, table), sum);
        const uint64_t lineSize = depth == 1 ? ceilDiv(width, 8) : mul(width, depth / 8);
        if (needs > f.size() || (depth != 1 && depth != 8 && depth != 16)) return needs;
        Walker walk(f);
        uint64_t at = pos + table;
        for (size_t i = 0; i < size_t(rows); ++i) {
            if (!psdRowFits(walk, at, count(i), lineSize)) return kNeverEnough;
            at += count(i);
        }
        return needs;
    }
    default: // FreeImage refuses other packings; DevIL reads them as whatever the width says
        return kNeverEnough;
    }
}

// A Quake II texture: a 100-byte header (a name, the size, the offsets of four mip levels, each
// half the size of the one before), then the levels, one byte a pixel, where the offsets say.
// DevIL fails, and frees twice, on a level of no pixels too.
uint64_t quakeTexture(const File& f, Declared& d) {
    constexpr uint64_t kHeader = 100;
    uint8_t h[56] = {};
    if (!f.read(0, h, sizeof h)) return kHeader;
    const uint32_t width = le32(h + 32), height = le32(h + 36);
    d = {width, height};
    if ((width >> 3) == 0 || (height >> 3) == 0) return kNeverEnough;
    uint64_t needs = kHeader;
    for (int level = 0; level < 4; ++level) {
        const uint64_t end =
            add(le32(h + 40 + 4 * level), mul(uint64_t(width) >> level, uint64_t(height) >> level));
        if (end > needs) needs = end;
    }
    return needs;
}

// One run-length row of a Silicon Graphics picture, from `at`: a count (its low seven bits; 0
// ends the row) of the channel's width, then that many samples when its top bit is set, else
// one sample repeated. The reader writes a run whole, past the row's end and, on the last row,
// past its picture: a row whose runs pass its width is never handed to it.
bool sgiRowFits(Walker& walk, uint64_t at, uint64_t width, uint32_t bpc) {
    uint64_t done = 0;
    uint32_t count = 0;
    while (done < width && walk.number(at, bpc, count)) {
        const uint64_t n = count & 0x7Fu;
        if (n == 0) break;
        at += bpc + (count & 0x80 ? n * bpc : bpc);
        done += n;
    }
    return done <= width;
}

// Silicon Graphics: a 512-byte header (big-endian: magic 474, storage, bytes per channel,
// dimension, then the three sizes), then either the channels one after the other, row by row,
// or run-length rows placed by two tables of rows x channels 32-bit entries, their offsets and
// their lengths, every one of which must lie inside the file.
uint64_t sgi(const File& f, Declared& d) {
    constexpr uint64_t kHeader = 512;
    uint8_t h[12];
    if (!f.read(0, h, sizeof h)) return kHeader;
    if (be16(h) != 474) return kHeader; // not one: the reader says so
    const uint32_t storage = h[2], bpc = h[3];
    const uint64_t width = be16(h + 6), height = be16(h + 8), channels = be16(h + 10);
    d = {int64_t(width), int64_t(height)};
    if (bpc != 1 && bpc != 2) return kHeader; // refused by the reader
    const uint64_t rows = mul(height, channels);
    if (storage == 0) return add(kHeader, mul(mul(width, rows), bpc));
    const uint64_t tables = add(kHeader, mul(rows, 8));
    if (storage != 1 || tables > f.size()) return tables;
    // Far more rows than any picture of at most four channels has, and too many to walk.
    if (rows > (uint64_t(4) << 20)) return kNeverEnough;
    std::vector<uint8_t> t(size_t(rows) * 8);
    if (!f.read(kHeader, t.data(), t.size())) return tables;
    uint64_t needs = tables;
    Walker walk(f);
    for (size_t i = 0; i < size_t(rows); ++i) {
        const uint64_t offset = be32(&t[i * 4]);
        needs = std::max(needs, add(offset, be32(&t[(size_t(rows) + i) * 4])));
        if (!sgiRowFits(walk, offset, width, bpc)) return kNeverEnough;
    }
    return needs;
}

// DirectDraw surface, walked as DevIL reads it. For each face (one, or the cube's faces) and
// each of its levels (the picture, then its mipmaps at half the size down to 1 x 1 x 1) DevIL
// takes a buffer, reads the file into it and decodes the pixels from it; it never compares what
// a pixel format needs with the buffer's size, so a short size has it decode whatever lies
// past the buffer. Every size below is worked out in 32 bits where DevIL works it out so.
namespace surface {

// Header fields, at their offsets in the file.
struct Header {
    uint32_t flags, height, width, linearSize, depth, mipmaps;
    uint32_t formatFlags, fourCC, bits, masks[4], caps1, caps2;
};
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kLinearSize = 0x80000, kPitch = 0x8, kMipmapCount = 0x20000; // flags
constexpr uint32_t kFourCC = 0x4;                                               // formatFlags
constexpr uint32_t kComplex = 0x8;                                              // caps1
constexpr uint32_t kCubemap = 0x200, kFaces = 0xFC00, kVolume = 0x200000;       // caps2

// The pixel formats DevIL tells apart, and what each takes.
struct Format {
    uint32_t blockBytes; // bytes of a 4 x 4 block; 0 for formats stored pixel by pixel
    uint32_t pixelBytes; // bytes of a pixel the decoder reads (0: the header's bit count says)
    uint32_t devilBpp;   // DevIL's bytes a pixel, where it takes them from the format
    uint32_t shrink;     // DevIL's divisor of devilBpp for a block format's mipmaps
    // The decoder writes the level's floats itself (DevIL copies only RGBA of 32-bit floats).
    bool writesFloats = false;
    // The decoder writes a volume's last row of blocks whole, past the picture where its height
    // is not a multiple of 4.
    bool wholeLastBlocks = false;
};
constexpr Format kDxt1{8, 0, 4, 8}, kDxt2To5{16, 0, 4, 4}, kRxgb{16, 0, 3, 3};
constexpr Format kAti1{8, 0, 1, 2, false, true}, kAti2{16, 0, 3, 3, false, true};
constexpr Format kPixels{0, 0, 0, 1}; // colour or luminance, by the header's masks
constexpr Format kRgba16{0, 8, 8, 1};
constexpr Format kR16F{0, 2, 4, 1, true}, kG16R16F{0, 4, 4, 1, true}, kRgba16F{0, 8, 8, 1, true};
constexpr Format kR32F{0, 4, 4, 1, true}, kG32R32F{0, 8, 8, 1, true}, kRgba32F{0, 16, 16, 1};

bool formatOf(const Header& h, Format& f) {
    if (!(h.formatFlags & kFourCC)) {
        f = kPixels;
        return true;
    }
    switch (h.fourCC) {
    case 0x31545844: // DXT1
        f = kDxt1;
        return true;
    case 0x32545844: // DXT2 to DXT5
    case 0x33545844:
    case 0x34545844:
    case 0x35545844:
        f = kDxt2To5;
        return true;
    case 0x31495441: // ATI1
        f = kAti1;
        return true;
    case 0x32495441: // ATI2
        f = kAti2;
        return true;
    case 0x42475852: // RXGB
        f = kRxgb;
        return true;
    case 36:
        f = kRgba16;
        return true;
    case 111:
        f = kR16F;
        return true;
    case 112:
        f = kG16R16F;
        return true;
    case 113:
        f = kRgba16F;
        return true;
    case 114:
        f = kR32F;
        return true;
    case 115:
        f = kG32R32F;
        return true;
    case 116:
        f = kRgba32F;
        return true;
    default:
        return false; // DevIL refuses it
    }
}

// Masks of 10-bit colour with 2-bit alpha: DevIL then makes its mipmaps with 16-bit channels,
// whatever the format.
bool tenBitMasks(const Header& h) {
    const uint32_t* m = h.masks;
    return m[3] == 0xC0000000u && m[1] == 0xFFC00u &&
           ((m[0] == 0x3FF00000u && m[2] == 0x3FFu) || (m[0] == 0x3FFu && m[2] == 0x3FF00000u));
}

// A picture's, or a level's, size.
struct Size {
    uint32_t w, h, d;
};

uint32_t pixelBytes(const Format& f, const Header& h) {
    return f.pixelBytes ? f.pixelBytes : h.bits >> 3;
}

// What the decoder reads from the buffer for a level. Pixel by pixel, DevIL loads four bytes
// at a time whatever the pixel's size, so it reads up to three bytes past the last pixel:
// DevIL's buffers are given room for that (devil_image.cpp).
uint64_t decoderReads(const Format& f, const Header& h, Size s) {
    if (f.blockBytes) return mul(mul(mul(ceilDiv(s.w, 4), ceilDiv(s.h, 4)), s.d), f.blockBytes);
    return mul(mul(mul(s.w, s.h), s.d), pixelBytes(f, h));
}

// The buffer's size when the header's own size is not used.
uint32_t blockSize(const Format& f, const Header& h, uint32_t depth) {
    if (f.blockBytes) return ((h.width + 3) >> 2) * ((h.height + 3) >> 2) * depth * f.blockBytes;
    return h.width * h.height * depth * pixelBytes(f, h);
}

// A volume's size, which DevIL works out anew for every volume, whatever the header says.
uint32_t volumeSize(const Format& f, const Header& h, uint32_t depth) {
    const uint32_t area = std::max(h.width, 1u) * std::max(h.height, 1u);
    const uint32_t level = f.blockBytes
                               ? ((h.width + 3) >> 2) * ((h.height + 3) >> 2) * f.blockBytes
                           : f.pixelBytes ? area * f.devilBpp
                                          : area * (h.bits >> 3);
    return level * depth;
}

// A mipmap's size, where DevIL works it out.
uint32_t mipmapSize(const Format& f, const Header& h, Size s) {
    const uint32_t volume = s.w * s.h * s.d;
    if (f.pixelBytes) return volume * f.devilBpp;
    if (!f.blockBytes) return volume * (h.bits >> 3);
    return ((s.w + 3) & ~3u) * ((s.h + 3) & ~3u) * s.d * f.devilBpp / f.shrink;
}

// The bytes one face takes from the file; kNeverEnough where a level's buffer is smaller than
// what is read into it or decoded from it.
uint64_t faceBytes(const Format& f, const Header& h, Size s, uint32_t flags, uint32_t linearSize,
                   uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        if (level > 0) {
            s = {std::max(s.w / 2, 1u), std::max(s.h / 2, 1u), std::max(s.d / 2, 1u)};
            if (flags & kLinearSize) linearSize = mipmapSize(f, h, s);
        }
        uint64_t reads = linearSize;
        uint32_t buffer = linearSize;
        if (!(flags & kLinearSize)) { // rows of the width times the bit count, read one by one
            const uint32_t row = (s.w * h.bits) >> 3;
            reads = mul(uint64_t(s.h) * s.d, row);
            buffer = s.h * s.d * row;
        }
        if (reads > buffer || decoderReads(f, h, s) > buffer) return kNeverEnough;
        if (f.wholeLastBlocks && s.d > 1 && s.h % 4 != 0) return kNeverEnough;
        total = add(total, reads);
    }
    return total;
}

} // namespace surface

uint64_t dds(const File& f, Declared& d) {
    using namespace surface;
    uint8_t b[kHeaderBytes];
    if (!f.read(0, b, 4) || std::memcmp(b, "DDS ", 4) != 0) return 0; // the reader refuses it
    if (!f.read(0, b, sizeof b)) return kHeaderBytes;
    Header h{};
    h.flags = le32(b + 8);
    h.height = le32(b + 12);
    h.width = le32(b + 16);
    h.linearSize = le32(b + 20);
    h.depth = std::max(le32(b + 24), 1u);
    h.mipmaps = le32(b + 28);
    h.formatFlags = le32(b + 80);
    h.fourCC = le32(b + 84);
    h.bits = le32(b + 88);
    for (int i = 0; i < 4; ++i) h.masks[i] = le32(b + 92 + 4 * i);
    h.caps1 = le32(b + 108);
    h.caps2 = le32(b + 112);
    Format format{};
    if (h.width == 0 || h.height == 0 || !formatOf(h, format)) return 0; // the reader refuses it
    uint32_t flags = h.flags, linearSize = h.linearSize;
    if (!(flags & (kLinearSize | kPitch)) || linearSize == 0) {
        flags |= kLinearSize;
        linearSize = blockSize(format, h, h.depth);
    }
    const bool cube = (h.caps1 & kComplex) && (h.caps2 & kCubemap);
    uint32_t depth = h.depth;
    if (!cube && depth > 1) {
        if (!(h.caps2 & kVolume)) depth = 1; // a depth without the volume flag is ignored
        flags |= kLinearSize;
        linearSize = volumeSize(format, h, depth);
    }
    d = {h.width, int64_t(mul(h.height, depth))};
    // Pixels of fewer than 8 bits take no bytes as DevIL reads them: it would walk every pixel
    // the header declares, however many, over no data.
    if (!format.blockBytes && pixelBytes(format, h) == 0) return kNeverEnough;
    const uint32_t levels = (flags & kMipmapCount) && h.mipmaps > 1 ? h.mipmaps : 1;
    // DevIL walks every level it is told of, in time that grows as their square: a chain longer
    // than halving the picture down to one pixel is not a picture's.
    const uint32_t largest = std::max({h.width, h.height, depth});
    if (levels > uint32_t(std::bit_width(largest))) return kNeverEnough;
    const uint32_t faces = cube ? uint32_t(std::popcount(h.caps2 & kFaces)) : 1;
    // DevIL reads a cube's first face into the picture and each later one into a new image,
    // which it then finds by the face's number along the chain of those read so far: past a
    // missing face it finds none, and decodes into the image it has just freed.
    const uint32_t later = cube ? (h.caps2 & kFaces) >> 11 : 0;
    if ((later & (later + 1)) != 0) return kNeverEnough;
    // Under those masks DevIL makes float mipmaps with 16-bit channels, which hold half of what
    // their decoder writes.
    if (format.writesFloats && tenBitMasks(h) && levels > 1) return kNeverEnough;
    const uint64_t face =
        faceBytes(format, h, {h.width, h.height, depth}, flags, linearSize, levels);
    return add(kHeaderBytes, mul(face, faces));
}

// Alias PIX: width, height, two offsets and the depth, big-endian 16-bit, then runs of a count
// (at most 255 pixels) and one pixel of three bytes. The reader writes every run whole, with no
// look at the picture's end: runs that pass it are never handed to it.
uint64_t aliasPix(const File& f, Declared& d) {
    constexpr uint64_t kHeader = 10, kRun = 4;
    uint8_t h[kHeader];
    if (!f.read(0, h, sizeof h)) return kHeader;
    const uint64_t width = be16(h), height = be16(h + 2), depth = be16(h + 8);
    d = {int64_t(width), int64_t(height)};
    if (depth != 24) return kHeader; // refused by the reader
    const uint64_t pixels = width * height;
    Walker walk(f);
    uint64_t pos = kHeader, done = 0;
    uint8_t count = 0;
    while (done < pixels && pos + kRun <= f.size() && walk.byte(pos, count)) {
        done += count;
        pos += kRun;
    }
    if (done > pixels) return kNeverEnough;
    // The reader fails on a file that ends before its last run (and the decoder with it): the
    // runs still missing are what the file lacks.
    if (done < pixels) return add(pos, mul(ceilDiv(pixels - done, 255), kRun));
    return add(kHeader, mul(ceilDiv(pixels, 255), kRun));
}

} // namespace

// A header reader's figures as FormatNeeds.
template <uint64_t (*Reader)(const File&, Declared&)> FormatNeeds needsOf(int fd, uint64_t size) {
    Declared d;
    const uint64_t bytes = Reader(File(fd, size), d);
    return {bytes, d.width, d.height, std::move(d.damage)};
}

FormatNeeds ReadSgiNeeds(int fd, uint64_t fileSize) {
    return needsOf<sgi>(fd, fileSize);
}

FormatNeeds ReadDdsNeeds(int fd, uint64_t fileSize) {
    return needsOf<dds>(fd, fileSize);
}

FormatNeeds ReadAliasPixNeeds(int fd, uint64_t fileSize) {
    return needsOf<aliasPix>(fd, fileSize);
}

FormatNeeds ReadDevilPnmNeeds(int fd, uint64_t fileSize) {
    return needsOf<devilPnm>(fd, fileSize);
}

FormatNeeds ReadValveTextureNeeds(int fd, uint64_t fileSize) {
    return needsOf<valveTexture>(fd, fileSize);
}

bool ReadDevilPnmHeader(int fd, uint64_t fileSize, DevilPnmHeader& header) {
    return devilPnmHeader(File(fd, fileSize), header);
}

FormatNeeds ReadQuakeTextureNeeds(int fd, uint64_t fileSize) {
    return needsOf<quakeTexture>(fd, fileSize);
}

FormatNeeds ReadFormatNeeds(FREE_IMAGE_FORMAT format, int fd, uint64_t fileSize) {
    const File f(fd, fileSize);
    Declared d;
    const uint64_t bytes = [&]() -> uint64_t {
        switch (format) {
        case FIF_BMP:
            return bmp(f, d);
        case FIF_KOALA:
            return koala(f);
        case FIF_PCD:
            return kPhotoCdBase;
        case FIF_IFF: // also FIF_LBM
            return iff(f, d);
        case FIF_PBM:
        case FIF_PBMRAW:
        case FIF_PGM:
        case FIF_PGMRAW:
        case FIF_PPM:
        case FIF_PPMRAW:
            return pnm(f, d);
        case FIF_WBMP:
            return wbmp(f, d);
        case FIF_CUT:
            return cut(f, d);
        case FIF_TARGA:
            return targa(f, d);
        case FIF_RAS:
            return sunRaster(f, d);
        case FIF_PCX:
            return pcx(f, d);
        case FIF_PSD:
            return psd(f, d);
        case FIF_PNG:
        case FIF_JNG:
        case FIF_MNG:
            return pngFamily(f, d);
        case FIF_JPEG:
            return jpeg(f, d);
        case FIF_ICO:
            return icon(f, d);
        case FIF_GIF:
            return gif(f, d);
        case FIF_XPM:
            return xpm(f, d);
        case FIF_PFM:
            return pfm(f, d);
        case FIF_HDR:
            return radiance(f, d);
        case FIF_EXR:
            return openExr(f, d);
        case FIF_XBM:
            return xBitmap(f, d);
        case FIF_SGI:
            return sgiFreeImage(f, d);
        case FIF_DDS:
            return ddsFreeImage(f, d);
        default:
            return 0;
        }
    }();
    return {bytes, d.width, d.height, std::move(d.damage)};
}

bool TooLarge(int64_t width, int64_t height, std::string& reason) {
    // Header sizes reach 2^32 each, so the product is never formed.
    if (width <= 0 || height <= 0 || width <= kMaxLoadPixels / height) return false;
    reason = LoadReason("The picture is too large (" + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels)");
    return true;
}

bool RefusedByHeader(const FormatNeeds& needs, uint64_t fileSize, std::string& reason) {
    if (TooLarge(needs.width, needs.height, reason)) return true;
    if (needs.bytes == kNeverEnough) {
        reason = LoadReason("The file does not hold what its format needs");
        return true;
    }
    if (fileSize < needs.bytes) {
        reason =
            LoadReason("The file is shorter than its format needs (" + std::to_string(fileSize) +
                       " of at least " + std::to_string(needs.bytes) + " bytes)");
        return true;
    }
    return false;
}

} // namespace tl
