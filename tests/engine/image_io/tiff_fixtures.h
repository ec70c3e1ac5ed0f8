#pragma once
// TIFF files built byte by byte, for the damaged and hostile ones libtiff's writer will not make:
// the directory comes first and the strips or tiles after it, so a file cut short loses pixels
// and keeps its directory, and any tag can be made to lie.
#include "file_kinds_fixtures.h"

#include <map>

namespace tl::test {

// A tag's values, SHORT (3) or LONG (4).
struct TiffTag {
    uint16_t type = 4;
    std::vector<uint32_t> values;
};
using TiffTags = std::map<uint16_t, TiffTag>;

struct TiffParts {
    TiffTags tags;
    std::vector<Bytes> blocks; // the strips or tiles, in the file's order
    // Offsets that lie, by block: the block's bytes stay in the file, unreferenced.
    std::map<size_t, uint32_t> offsetOf;
};

// An uncompressed picture of the layout (value(s, x, y) as for writeTiff), in strips of
// `rowsPerStrip` rows (0: one strip) or in the layout's square tiles.
inline TiffParts tiffParts(uint32_t width, uint32_t height, const TiffLayout& l,
                           const std::function<uint32_t(int, int, int)>& value,
                           uint32_t rowsPerStrip = 0) {
    TiffParts p;
    const uint16_t S = 3, L = 4;
    p.tags[TIFFTAG_IMAGEWIDTH] = {L, {width}};
    p.tags[TIFFTAG_IMAGELENGTH] = {L, {height}};
    p.tags[TIFFTAG_BITSPERSAMPLE] = {S, std::vector<uint32_t>(l.samples, l.bits)};
    p.tags[TIFFTAG_COMPRESSION] = {S, {COMPRESSION_NONE}};
    p.tags[TIFFTAG_PHOTOMETRIC] = {S, {l.photometric}};
    p.tags[TIFFTAG_SAMPLESPERPIXEL] = {S, {l.samples}};
    p.tags[TIFFTAG_PLANARCONFIG] = {S, {l.planar}};
    const uint32_t tw = l.tile ? l.tile : width;
    const uint32_t th = l.tile ? l.tile : rowsPerStrip ? rowsPerStrip : height;
    if (l.tile) {
        p.tags[TIFFTAG_TILEWIDTH] = {L, {tw}};
        p.tags[TIFFTAG_TILELENGTH] = {L, {th}};
    } else {
        p.tags[TIFFTAG_ROWSPERSTRIP] = {L, {th}};
    }
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t ty = 0; ty < height; ty += th)
            for (uint32_t tx = 0; tx < width; tx += tw)
                p.blocks.push_back(tiffBlock(l, width, height, tx, ty, tw,
                                             l.tile ? th : std::min(th, height - ty), plane,
                                             value));
    return p;
}

// A classic little-endian TIFF: header, directory, the values that do not fit in their entries,
// then the blocks. The blocks' offsets and (unless the parts set them) byte counts are filled in.
inline Bytes tiffBytes(const TiffParts& parts) {
    TiffTags tags = parts.tags;
    const bool tiled = tags.count(TIFFTAG_TILEWIDTH) > 0;
    const uint16_t offsetsTag = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
    const uint16_t countsTag = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    const size_t n = parts.blocks.size();
    if (!tags.count(countsTag)) {
        TiffTag counts{4, {}};
        for (const Bytes& b : parts.blocks) counts.values.push_back(uint32_t(b.size()));
        tags[countsTag] = counts;
    }
    const bool setOffsets = !tags.count(offsetsTag);
    if (setOffsets) tags[offsetsTag] = {4, std::vector<uint32_t>(n, 0)};
    auto bytesOf = [](const TiffTag& t) { return t.values.size() * (t.type == 3 ? 2 : 4); };
    uint32_t at = 8 + 2 + 12 * uint32_t(tags.size()) + 4; // past the directory
    for (const auto& [tag, t] : tags)
        if (bytesOf(t) > 4) at += uint32_t(bytesOf(t));
    if (setOffsets)
        for (size_t i = 0; i < n; ++i) {
            tags[offsetsTag].values[i] = at;
            at += uint32_t(parts.blocks[i].size());
        }
    for (const auto& [block, offset] : parts.offsetOf) tags[offsetsTag].values.at(block) = offset;
    auto put = [](Bytes& b, const TiffTag& t) {
        for (uint32_t v : t.values) t.type == 3 ? put16le(b, v) : put32le(b, v);
    };
    Bytes b{'I', 'I', 42, 0};
    put32le(b, 8);
    put16le(b, uint32_t(tags.size()));
    Bytes outside;
    uint32_t outsideAt = 8 + 2 + 12 * uint32_t(tags.size()) + 4;
    for (const auto& [tag, t] : tags) {
        put16le(b, tag);
        put16le(b, t.type);
        put32le(b, uint32_t(t.values.size()));
        if (bytesOf(t) > 4) {
            put32le(b, outsideAt + uint32_t(outside.size()));
            put(outside, t);
        } else {
            Bytes inside;
            put(inside, t);
            inside.resize(4, 0);
            b.insert(b.end(), inside.begin(), inside.end());
        }
    }
    put32le(b, 0); // no next directory
    b.insert(b.end(), outside.begin(), outside.end());
    for (const Bytes& block : parts.blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
}

} // namespace tl::test
