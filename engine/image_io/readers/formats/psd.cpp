// Photoshop files (PSD and its large form PSB), read by FreeImage (and by DevIL, by the content).
#include "engine/image_io/readers/formats/formats.h"

#include <cstring>
#include <vector>

namespace tl {

using namespace walk;

namespace {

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

} // namespace

// PSD and its large form PSB: three length-prefixed sections (the third with an 8-byte length
// in PSB), then raw planes, or PackBits rows whose byte counts are listed first (2 bytes each,
// 4 in PSB), each of which must unpack to its line as FreeImage unpacks it.
uint64_t PsdCheck(const FileBytes& f, Declared& d) {
    uint8_t h[26];
    if (!f.read(0, h, 26)) return 26;
    const uint32_t version = be16(h + 4);
    if (std::memcmp(h, "8BPS", 4) != 0 || (version != 1 && version != 2)) return 26;
    const bool large = version == 2;
    const uint64_t channels = be16(h + 12), height = be32(h + 14), width = be32(h + 18);
    const uint64_t depth = be16(h + 22);
    d = {int64_t(width), int64_t(height), int32_t(depth * channels)};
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

} // namespace tl
