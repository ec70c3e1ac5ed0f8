// Uncompressed true-colour Targa straight into the picture's storage, as FreeImage's reader
// gives it with TARGA_LOAD_RGB888: 24-bit pixels as they are, 32-bit ones without their alpha,
// both as a 24-bit bitmap; rows bottom first unless the descriptor says top first, and turned
// round where it says right to left (as our reader of run-length files does).
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/row_reader.h"
#include "platform/core/file_io.h"
#include "platform/core/numeric.h"

#include <algorithm>
#include <cstring>

namespace tl {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kTopFirst = 0x20, kRightToLeft = 0x10;

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Turns a row of four-byte pixels round.
void mirrorRow(uint8_t* row, size_t width) {
    for (size_t l = 0, r = width - 1; l < r; ++l, --r) {
        uint8_t held[4];
        std::memcpy(held, row + 4 * l, 4);
        std::memcpy(row + 4 * l, row + 4 * r, 4);
        std::memcpy(row + 4 * r, held, 4);
    }
}

} // namespace

std::optional<RowsRead> ReadTargaRows(int fd, uint64_t fileSize, const PixelTarget& target) {
    uint8_t h[kHeaderBytes];
    if (fileSize < kHeaderBytes || readAt(fd, h, kHeaderBytes, 0) != kHeaderBytes)
        return std::nullopt;
    const uint32_t depth = h[16];
    // A colour map in a true-colour file is rare, and FreeImage does not pass it over as the
    // format says: such files keep the road.
    if (h[2] != kTrueColour || (depth != 24 && depth != 32) || h[1] != 0) return std::nullopt;
    const uint32_t width = le16(h + 12), height = le16(h + 14);
    if (width == 0 || height == 0) return std::nullopt;
    const uint64_t start = kHeaderBytes + h[0]; // after the image ID
    const size_t pixelBytes = depth / 8, pitch = size_t(width) * pixelBytes;
    // A file that ends inside its pixels keeps its road.
    if (saturatingAdd(start, saturatingMul(pitch, height)) > fileSize) return std::nullopt;
    RowsRead r;
    if (TooLarge(width, height, r.reason)) return r;
    uint8_t* out = target(int32_t(width), int32_t(height));
    if (!out) {
        r.reason = kNoStorage;
        return r;
    }
    const bool mirrored = (h[17] & kRightToLeft) != 0;
    const bool whole = ReadRows(fd, start, pitch, height, (h[17] & kTopFirst) != 0, width, out,
                                [&](const uint8_t* src, uint8_t* dst) {
                                    CopyToBgr0(src, dst, width, pixelBytes);
                                    if (mirrored) mirrorRow(dst, width);
                                });
    if (!whole) return std::nullopt; // the file shrank under us: the road decides
    r.ok = true;
    r.width = int32_t(width);
    r.height = int32_t(height);
    r.bpp = 24;
    return r;
}

} // namespace tl
