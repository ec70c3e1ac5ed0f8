/*
 * Reads a TIFF or BigTIFF header through the descriptor, follows it to the first directory and
 * scans that directory's entries for tag 34675. For each match it gives the file offset of the
 * tag's 0x73 byte. An unknown header or a short read before the scan gives an empty list; a failed
 * read during the scan keeps the matches found so far.
 */
#include "engine/image_io/readers/tiff_icc.h"

#include "engine/image_io/readers/header_check.h"

namespace tl {

using namespace walk;

std::vector<uint64_t> IccProfileTagBytes(int fd, uint64_t fileSize) {
    const FileBytes f(fd, fileSize);
    uint8_t h[16];
    if (!f.read(0, h, 8)) return {};
    const bool little = h[0] == 'I' && h[1] == 'I', big = h[0] == 'M' && h[1] == 'M';
    if (!little && !big) return {};
    const auto u16 = [&](const uint8_t* p) { return little ? le16(p) : be16(p); };
    const auto u32 = [&](const uint8_t* p) { return little ? le32(p) : be32(p); };
    const uint32_t version = u16(h + 2);
    uint64_t directory = 0, entries = 0, entryBytes = 12, countBytes = 2;
    if (version == 42) {
        directory = u32(h + 4);
    } else if (version == 43) { // BigTIFF: 8-byte offsets and counts
        if (!f.read(8, h + 8, 8)) return {};
        // The 64-bit offset is built from two 32-bit halves, the low half stored first when
        // little-endian.
        directory = little ? uint64_t(le32(h + 12)) << 32 | le32(h + 8)
                           : uint64_t(be32(h + 8)) << 32 | be32(h + 12);
        entryBytes = 20;
        countBytes = 8;
    } else {
        return {};
    }
    if (!f.read(directory, h, size_t(countBytes))) return {};
    entries = countBytes == 2 ? u16(h)
                              : (little ? uint64_t(le32(h + 4)) << 32 | le32(h)
                                        : uint64_t(be32(h)) << 32 | be32(h + 4));
    std::vector<uint64_t> found;
    Walker walk(f);
    for (uint64_t i = 0; i < entries && i < 65536; ++i) {
        // Entries follow the count field; in a classic file whose directory is at 8, entry 1
        // starts at 8 + 2 + 12 = 22.
        const uint64_t at = add(directory + countBytes, mul(i, entryBytes));
        uint8_t tag[2];
        if (!walk.bytes(at, tag, 2)) break;
        // 34675 is 0x8773, so its 0x73 byte is the first of the pair in "II" files and the second
        // in "MM" files.
        if (u16(tag) == 34675) found.push_back(at + (little ? 0 : 1));
    }
    return found;
}

} // namespace tl
