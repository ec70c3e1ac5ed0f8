#pragma once
// What the readers of uncompressed rows share: the rows read from the file a block at a time and
// handed, one by one, to a conversion into the picture's storage (rows top-down, four bytes a
// pixel), and the conversion of blue, green, red (and a fourth byte) pixels.
#include "platform/core/file_io.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tl {

// Copies a row of `width` pixels of 3 or 4 bytes, blue first, into blue, green, red, 0.
inline void CopyToBgr0(const uint8_t* src, uint8_t* dst, size_t width, size_t srcBytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // Whole words: a pixel's three bytes and whatever follows, the fourth cleared. The last
        // pixel of a 3-byte row is copied by bytes, since its word could reach past the row.
        const size_t words = srcBytes == 4 ? width : width - std::min<size_t>(width, 1);
        for (size_t x = 0; x < words; ++x) {
            uint32_t v;
            std::memcpy(&v, src + x * srcBytes, 4);
            v &= 0x00FFFFFFu; // little-endian: the fourth byte is the top one
            std::memcpy(dst + x * 4, &v, 4);
        }
        for (size_t x = words; x < width; ++x) {
            dst[4 * x] = src[x * srcBytes];
            dst[4 * x + 1] = src[x * srcBytes + 1];
            dst[4 * x + 2] = src[x * srcBytes + 2];
            dst[4 * x + 3] = 0;
        }
    } else {
        for (size_t x = 0; x < width; ++x, src += srcBytes, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 0;
        }
    }
}

// Reads `rows` rows of `pitch` bytes from `start` on, a block of rows at a time, and converts
// each into its row of `out` (`width` pixels a row): the file's first row is the top one when
// `topFirst`, else the bottom one. False when the file ends first.
template <class Convert>
bool ReadRows(int fd, uint64_t start, size_t pitch, uint64_t rows, bool topFirst, size_t width,
              uint8_t* out, const Convert& convert) {
    if (pitch == 0) return false;
    constexpr size_t kBlockBytes = size_t(256) << 10;
    const size_t perBlock = std::max<size_t>(1, kBlockBytes / pitch);
    std::vector<uint8_t> block(std::min<uint64_t>(perBlock, rows) * pitch);
    const size_t stride = width * 4;
    for (uint64_t row = 0; row < rows;) {
        const size_t n = size_t(std::min<uint64_t>(perBlock, rows - row));
        if (readAt(fd, block.data(), n * pitch, start + row * pitch) != n * pitch) return false;
        for (size_t i = 0; i < n; ++i, ++row) {
            const uint64_t y = topFirst ? row : rows - 1 - row;
            convert(block.data() + i * pitch, out + stride * y);
        }
    }
    return true;
}

} // namespace tl
