// Uncompressed BMP rows straight into the picture's storage, as FreeImage's reader gives them:
// 24- and 32-bit pixels as blue, green, red (the fourth byte of 32 dropped), 8-bit indices
// through the palette the file holds (the entries it does not hold grey). Rows start where
// FreeImage looks for them (bmp_header.h).
#include "engine/image_io/readers/bmp_header.h"
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/row_reader.h"
#include "platform/core/file_io.h"

#include <array>
#include <cstring>

namespace tl {

namespace {

// Headers of version 3 (40 bytes, no colour masks) and OS/2 1.x (12 bytes); version 4 and 5,
// the bit fields and OS/2 2.x (which FreeImage refuses) keep the road that reads them.
bool headerTaken(const BmpHeader& h) {
    return h.infoSize == 12 || h.infoSize == 40;
}

} // namespace

std::optional<RowsRead> ReadBmpRows(int fd, uint64_t fileSize, const PixelTarget& target) {
    uint8_t bytes[kBmpHeaderBytes];
    BmpHeader h;
    if (!ReadBmpHeader(bytes, readAt(fd, bytes, sizeof bytes, 0), h)) return std::nullopt;
    if (!headerTaken(h) || h.compression != 0 || (h.bpp != 8 && h.bpp != 24 && h.bpp != 32) ||
        h.width <= 0 || h.height == 0 || h.height < -int64_t(INT32_MAX))
        return std::nullopt;
    const uint64_t height = uint64_t(h.height < 0 ? -h.height : h.height);
    // A file cut inside its rows keeps its road, which reads the rows it holds.
    const uint64_t start = BmpPixelsStart(h);
    if (BmpRowsHeld(h, fileSize, start) < height) return std::nullopt;
    // FreeImage starts the palette as a grey ramp: indices past the file's entries are grey.
    std::array<uint32_t, 256> palette{};
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    if (h.bpp == 8) {
        const size_t entryBytes = h.infoSize == 12 ? 3 : 4;
        const size_t entries = BmpPaletteEntries(h);
        std::array<uint8_t, 256 * 4> map{};
        if (readAt(fd, map.data(), entries * entryBytes, BmpPaletteStart(h)) !=
            entries * entryBytes)
            return std::nullopt;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = map.data() + i * entryBytes;
            palette[i] = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16;
        }
    }
    RowsRead r;
    if (TooLarge(h.width, int64_t(height), r.reason)) return r;
    uint8_t* out = target(int32_t(h.width), int32_t(height));
    if (!out) {
        r.reason = kNoStorage;
        return r;
    }
    const size_t width = size_t(h.width);
    const size_t pitch = (width * h.bpp + 31) / 32 * 4;
    const bool topFirst = h.height < 0;
    bool whole = false;
    if (h.bpp == 8) {
        whole = ReadRows(fd, start, pitch, height, topFirst, width, out,
                         [&](const uint8_t* src, uint8_t* dst) {
                             for (size_t x = 0; x < width; ++x)
                                 std::memcpy(dst + 4 * x, &palette[src[x]], 4);
                         });
    } else {
        whole = ReadRows(
            fd, start, pitch, height, topFirst, width, out,
            [&](const uint8_t* src, uint8_t* dst) { CopyToBgr0(src, dst, width, h.bpp / 8); });
    }
    if (!whole) return std::nullopt; // the file shrank under us: the road decides
    r.ok = true;
    r.width = int32_t(h.width);
    r.height = int32_t(height);
    r.bpp = int32_t(h.bpp);
    return r;
}

} // namespace tl
