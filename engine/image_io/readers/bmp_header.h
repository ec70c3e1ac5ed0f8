#pragma once
// A BMP file's first bytes as every reader of them sees them: "BM", the file header, then the
// information header, whose own size (at byte 14) tells its form: 12 bytes of 16-bit sizes (the
// core form), or 40 and more (version 3; 108 is version 4, 124 version 5) of 32-bit ones. Kept
// apart from any library, so Qt's BMP module reads it too.
#include <cstddef>
#include <cstdint>

namespace tl {

struct BmpHeader {
    // How many of the file's first bytes the fields below take; a file shorter than this is
    // refused by every reader.
    uint64_t needs = 26;
    uint32_t infoSize = 0;         // read once the first 18 bytes are there, "BM" or not
    int64_t width = 0, height = 0; // height < 0: rows top-down
    uint32_t bpp = 0;
    uint32_t compression = 0; // 0 (none) where the header has no such field
};

// The most bytes ReadBmpHeader looks at.
constexpr size_t kBmpHeaderBytes = 34;

// Reads the header from the file's first `size` bytes. False when they are not a BMP's ("BM"),
// or end before a field the header's form holds; `needs` then says how many it takes.
inline bool ReadBmpHeader(const uint8_t* p, size_t size, BmpHeader& h) {
    auto le16 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    h = BmpHeader();
    if (size >= 18) h.infoSize = le32(14);
    if (size < 26 || p[0] != 'B' || p[1] != 'M') return false;
    if (h.infoSize == 12) {
        h.width = le16(18);
        h.height = le16(20);
        h.bpp = le16(24);
        return true;
    }
    h.needs = 30;
    if (h.infoSize < 16 || size < 30) return false;
    h.width = int32_t(le32(18));
    h.height = int32_t(le32(22));
    h.bpp = le16(28);
    if (h.infoSize < 20) return true;
    h.needs = 34;
    if (size < 34) return false;
    h.compression = le32(30);
    return true;
}

} // namespace tl
