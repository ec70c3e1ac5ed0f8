#pragma once
// A BMP file's first bytes as every reader of them sees them: "BM", the file header, then the
// information header, whose own size (at byte 14) tells its form: 12 bytes of 16-bit sizes (the
// core form), or 40 and more (version 3; 108 is version 4, 124 version 5) of 32-bit ones; OS/2
// 2.x writes 64 bytes, or fewer of the same fields. Kept apart from any library, so Qt's BMP
// module reads it too.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tl {

struct BmpHeader {
    // How many of the file's first bytes the fields below take; a file shorter than this is
    // refused by every reader.
    uint64_t needs = 26;
    uint32_t infoSize = 0;         // read once the first 18 bytes are there, "BM" or not
    uint32_t dataOffset = 0;       // where the file header says the pixels begin
    int64_t width = 0, height = 0; // height < 0: rows top-down
    uint32_t bpp = 0;
    uint32_t compression = 0; // 0 (none) where the header has no such field
    uint32_t coloursUsed = 0; // 0 where the header has no such field (or the file ends first)
};

// The most bytes ReadBmpHeader looks at.
constexpr size_t kBmpHeaderBytes = 50;

// Compressions as the Windows headers number them; OS/2 2.x gives 3 and 4 other meanings.
constexpr uint32_t kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3;

// Reads the header from the file's first `size` bytes. False when they are not a BMP's ("BM"),
// or end before a field the header's form holds; `needs` then says how many it takes. The count
// of palette colours, which no reader needs to size the picture, is read where the file has it.
inline bool ReadBmpHeader(const uint8_t* p, size_t size, BmpHeader& h) {
    auto le16 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    h = BmpHeader();
    if (size >= 18) h.infoSize = le32(14);
    if (size < 26 || p[0] != 'B' || p[1] != 'M') return false;
    h.dataOffset = le32(10);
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
    if (h.infoSize >= 36 && size >= 50) h.coloursUsed = le32(46);
    return true;
}

// An OS/2 2.x information header: 16 to 64 bytes, but for the Windows forms of 40, 52 and 56
// (version 3, with two or three colour masks).
inline bool IsOs2Bmp(const BmpHeader& h) {
    return h.infoSize >= 16 && h.infoSize <= 64 && h.infoSize != 40 && h.infoSize != 52 &&
           h.infoSize != 56;
}

// The palette's entries as the readers take them: the count the header gives (0 meaning all)
// up to 2^bpp, for pictures of up to 8 bits; four bytes each, three in the core form.
inline uint32_t BmpPaletteEntries(const BmpHeader& h) {
    if (h.bpp == 0 || h.bpp > 8) return 0;
    const uint32_t all = 1u << h.bpp;
    return h.coloursUsed == 0 ? all : std::min(h.coloursUsed, all);
}

// Where the palette begins: after the information header, and the three colour masks that follow
// a version 3 header of bit fields.
inline uint64_t BmpPaletteStart(const BmpHeader& h) {
    const uint64_t masks = h.infoSize == 40 && h.compression == kBmpBitFields ? 12 : 0;
    return 14 + uint64_t(h.infoSize) + masks;
}

// Where the palette would end, every entry it declares in the file.
inline uint64_t BmpPaletteEnd(const BmpHeader& h) {
    return BmpPaletteStart(h) + (h.infoSize == 12 ? 3 : 4) * uint64_t(BmpPaletteEntries(h));
}

// Where the pixels begin as FreeImage finds them (and our walk of the runs): at the offset the
// file header gives, where that lies past the headers, whatever the palette declares (some files
// hold fewer entries than they declare); else after the palette. Qt reads every entry declared
// before it moves on, and only ever forward: max(offset, BmpPaletteEnd).
inline uint64_t BmpPixelsStart(const BmpHeader& h) {
    return h.dataOffset >= BmpPaletteStart(h) ? h.dataOffset : BmpPaletteEnd(h);
}

// The rows of a file of rows (uncompressed, or bit fields) that the file holds whole from
// `start`, counted in the order it stores them: a reader that meets the end of the file leaves
// the rest unset, and a row read in part is taken as missing too.
inline uint64_t BmpRowsHeld(const BmpHeader& h, uint64_t fileSize, uint64_t start) {
    if (h.width <= 0 || h.bpp == 0 || h.bpp > 32) return 0;
    const uint64_t pitch = (uint64_t(h.width) * h.bpp + 31) / 32 * 4;
    const uint64_t rows = uint64_t(h.height < 0 ? -h.height : h.height);
    return fileSize <= start ? 0 : std::min(rows, (fileSize - start) / pitch);
}

} // namespace tl
