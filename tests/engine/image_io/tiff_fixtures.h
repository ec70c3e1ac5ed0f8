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

using TiffValue = std::function<uint32_t(int, int, int)>;

// Grey levels 1 to w x h, one a pixel, below the bits a wider sample keeps (`extra` of them)
// something else, which a reader must drop.
inline uint32_t greyLevel(int w, int x, int y) {
    return uint32_t(1 + x + w * y);
}
inline TiffValue greySamples(int w, int extraBits) {
    return [=](int, int x, int y) {
        return greyLevel(w, x, y) << extraBits | uint32_t(x * 7 + y) % (1u << extraBits);
    };
}

inline TiffLayout greyLayout(uint16_t bits, uint32_t tile = 0,
                             uint16_t planar = uint16_t(PLANARCONFIG_CONTIG)) {
    TiffLayout l;
    l.samples = 1;
    l.bits = bits;
    l.photometric = PHOTOMETRIC_MINISBLACK;
    l.tile = tile;
    l.planar = planar;
    return l;
}

// Colours with every pixel its own: red by column, green by row.
inline uint32_t colourAt(int x, int y) {
    return rgb(uint32_t(1 + 5 * x), uint32_t(1 + 7 * y), 99);
}
inline const TiffValue colourSamples = [](int s, int x, int y) {
    return colourAt(x, y) >> (16 - 8 * s) & 0xFF;
};

inline TiffLayout colourLayout(uint32_t tile = 0, uint16_t planar = uint16_t(PLANARCONFIG_CONTIG)) {
    TiffLayout l;
    l.tile = tile;
    l.planar = planar;
    return l;
}

// The parts with every block coded by libtiff's own encoder of the compression (through a
// scratch file), the tags kept: a file of compressed strips or tiles with its directory first.
inline TiffParts compressed(TiffParts p, uint16_t compression, const std::string& scratch) {
    auto value = [&](uint16_t tag) { return p.tags.at(tag).values.at(0); };
    const bool tiled = p.tags.count(TIFFTAG_TILEWIDTH) > 0;
    TIFF* t = TIFFOpen(scratch.c_str(), "w");
    if (!t) return p;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, value(TIFFTAG_IMAGEWIDTH));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, value(TIFFTAG_IMAGELENGTH));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(value(TIFFTAG_BITSPERSAMPLE)));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(value(TIFFTAG_SAMPLESPERPIXEL)));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(value(TIFFTAG_PHOTOMETRIC)));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(value(TIFFTAG_PLANARCONFIG)));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (p.tags.count(TIFFTAG_EXTRASAMPLES)) {
        std::vector<uint16_t> extra;
        for (uint32_t v : p.tags[TIFFTAG_EXTRASAMPLES].values) extra.push_back(uint16_t(v));
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    }
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, value(TIFFTAG_TILEWIDTH));
        TIFFSetField(t, TIFFTAG_TILELENGTH, value(TIFFTAG_TILELENGTH));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, value(TIFFTAG_ROWSPERSTRIP));
    }
    for (size_t i = 0; i < p.blocks.size(); ++i) {
        Bytes& b = p.blocks[i];
        if (tiled)
            TIFFWriteEncodedTile(t, uint32_t(i), b.data(), tmsize_t(b.size()));
        else
            TIFFWriteEncodedStrip(t, uint32_t(i), b.data(), tmsize_t(b.size()));
    }
    TIFFClose(t);
    t = TIFFOpen(scratch.c_str(), "r");
    if (!t) return p;
    for (size_t i = 0; i < p.blocks.size(); ++i) {
        Bytes& b = p.blocks[i];
        b.assign(size_t(TIFFGetStrileByteCount(t, uint32_t(i))), 0);
        if (tiled)
            TIFFReadRawTile(t, uint32_t(i), b.data(), tmsize_t(b.size()));
        else
            TIFFReadRawStrip(t, uint32_t(i), b.data(), tmsize_t(b.size()));
    }
    TIFFClose(t);
    p.tags[TIFFTAG_COMPRESSION] = {3, {compression}};
    return p;
}

// The file without its last `bytes` bytes.
inline Bytes cutShort(Bytes file, size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

// The file cut `keep` bytes into block `block` (the blocks lie last, in order).
inline Bytes cutInBlock(const TiffParts& p, size_t block, size_t keep) {
    Bytes b = tiffBytes(p);
    size_t from = b.size();
    for (size_t i = block; i < p.blocks.size(); ++i) from -= p.blocks[i].size();
    b.resize(from + keep);
    return b;
}

// Every damaged, skipping or cut file of libtiff's two roads (our unpacker of samples, and the
// whole-picture RGBA reader): what the file holds, read exactly; what it does not hold, black;
// and the damage note it must carry. Cut files are compressed (PackBits): an uncompressed file
// shorter than its picture's data is refused.
struct TiffRoad {
    std::string name;
    Bytes file;
    Bitmap32 want;
    const char* damage; // part of the damage note
};

// Inks with no black whose light is colourAt (255 less each ink), which libtiff's RGBA reader
// turns into exactly those colours.
inline const TiffValue inkSamples = [](int s, int x, int y) {
    return s == 3 ? 0u : 255 - (colourAt(x, y) >> (16 - 8 * s) & 0xFF);
};
inline TiffLayout inkLayout(uint32_t tile = 0) {
    TiffLayout l;
    l.samples = 4;
    l.photometric = PHOTOMETRIC_SEPARATED;
    l.tile = tile;
    return l;
}

inline std::vector<TiffRoad> libtiffRoads(const std::string& scratch) {
    std::vector<TiffRoad> cases;
    auto packed = [&](const TiffParts& p) { return compressed(p, COMPRESSION_PACKBITS, scratch); };
    {
        // Unpacked grey, 12 bits in strips of 3 rows, cut within the third strip: the last two
        // strips black.
        const TiffParts p = packed(tiffParts(20, 12, greyLayout(12), greySamples(20, 4), 3));
        cases.push_back(
            {"grey12-strips-cut", cutInBlock(p, 2, 40),
             pictureOf(20, 12, [](int x, int y) { return y < 6 ? grey(greyLevel(20, x, y)) : 0; }),
             "does not hold 2 of its 4 strips"});
    }
    {
        // The same uncompressed with no bytes at all for the second strip.
        TiffParts p = tiffParts(20, 12, greyLayout(12), greySamples(20, 4), 3);
        p.tags[TIFFTAG_STRIPBYTECOUNTS] = {4, {90, 0, 90, 90}};
        cases.push_back(
            {"grey12-strip-empty", tiffBytes(p),
             pictureOf(20, 12,
                       [](int x, int y) { return y / 3 == 1 ? 0 : grey(greyLevel(20, x, y)); }),
             "does not hold 1 of its 4 strips"});
    }
    {
        // 12 bits in tiles of 16, three across (the last cut by the picture's edge), the file
        // cut within the second: libtiff says nothing of tiles past the end; we do.
        const TiffParts p = packed(tiffParts(36, 7, greyLayout(12, 16), greySamples(36, 4)));
        cases.push_back(
            {"grey12-tiles-cut", cutInBlock(p, 1, 100),
             pictureOf(36, 7, [](int x, int y) { return x < 16 ? grey(greyLevel(36, x, y)) : 0; }),
             "does not hold 2 of its 3 tiles"});
    }
    {
        // 16-bit grey, planes apart, in tiles, the last tile's offset past the end.
        TiffParts p =
            tiffParts(36, 7, greyLayout(16, 16, PLANARCONFIG_SEPARATE), greySamples(36, 8));
        p.offsetOf[2] = 1u << 20;
        cases.push_back(
            {"grey16-planes-apart-tile-missing", tiffBytes(p),
             pictureOf(36, 7, [](int x, int y) { return x < 32 ? grey(greyLevel(36, x, y)) : 0; }),
             "does not hold 1 of its 3 tiles"});
    }
    {
        // Colour in tiles of 16, the file cut within the fourth of six.
        const TiffParts p = packed(tiffParts(48, 32, colourLayout(16), colourSamples));
        cases.push_back(
            {"rgb-tiles-cut", cutInBlock(p, 3, 200),
             pictureOf(48, 32, [](int x, int y) { return y < 16 ? colourAt(x, y) : 0; }),
             "does not hold 3 of its 6 tiles"});
    }
    {
        // The same, its rows kept bottom first and its columns right first (orientation 3): the
        // missing tiles come out turned, at the top.
        TiffParts p = packed(tiffParts(48, 32, colourLayout(16), colourSamples));
        p.tags[TIFFTAG_ORIENTATION] = {3, {ORIENTATION_BOTRIGHT}};
        cases.push_back(
            {"rgb-tiles-turned-cut", cutInBlock(p, 3, 200),
             pictureOf(48, 32, [](int x, int y) { return y >= 16 ? colourAt(47 - x, 31 - y) : 0; }),
             "does not hold 3 of its 6 tiles"});
    }
    {
        // Planes apart in tiles: the second tile of the green plane missing blacks out its tile.
        TiffParts p = tiffParts(48, 32, colourLayout(16, PLANARCONFIG_SEPARATE), colourSamples);
        p.offsetOf[6 + 1] = 1u << 20;
        cases.push_back(
            {"rgb-planes-apart-tile-missing", tiffBytes(p),
             pictureOf(48, 32,
                       [](int x, int y) { return x / 16 == 1 && y < 16 ? 0 : colourAt(x, y); }),
             "does not hold 1 of its 18 tiles"});
    }
    {
        // Grey with alpha in tiles, the second tile past the end. The alpha values are none of
        // the grey levels, so a reader taking one for the other cannot pass.
        TiffLayout ga = greyLayout(8, 16);
        ga.samples = 2;
        TiffParts p = packed(tiffParts(20, 6, ga, [](int s, int x, int y) {
            return s == 0 ? greyLevel(20, x, y) : uint32_t(128 + (x + 3 * y) % 100);
        }));
        p.tags[TIFFTAG_EXTRASAMPLES] = {3, {EXTRASAMPLE_UNASSALPHA}};
        cases.push_back(
            {"grey-alpha-tiles-cut", cutInBlock(p, 1, 0),
             pictureOf(20, 6, [](int x, int y) { return x < 16 ? grey(greyLevel(20, x, y)) : 0; }),
             "does not hold 1 of its 2 tiles"});
    }
    {
        // 2-bit grey in strips of 2 rows (levels 85, 170 and 255 only, so that black is never
        // the picture's), the file cut within the third strip.
        TiffParts p = packed(tiffParts(
            3, 8, greyLayout(2), [](int, int x, int y) { return uint32_t((x + y) % 3 + 1); }, 2));
        cases.push_back({"grey2-strips-cut", cutInBlock(p, 2, 1),
                         pictureOf(3, 8,
                                   [](int x, int y) {
                                       return y < 4 ? grey(85 * uint32_t((x + y) % 3 + 1)) : 0;
                                   }),
                         "does not hold 2 of its 4 strips"});
    }
    {
        // The RGBA reader (inks) in strips and in tiles, the first one missing: it gives up on
        // a picture whose first strip or tile fails, so each is read on its own.
        for (const uint32_t tile : {0u, 16u}) {
            TiffParts p = tiffParts(48, 32, inkLayout(tile), inkSamples, 8);
            p.offsetOf[0] = 1u << 20;
            cases.push_back(
                {tile ? "inks-first-tile-missing" : "inks-first-strip-missing", tiffBytes(p),
                 pictureOf(48, 32,
                           [=](int x, int y) {
                               return y < (tile ? 16 : 8) && x < (tile ? 16 : 48) ? 0
                                                                                  : colourAt(x, y);
                           }),
                 tile ? "does not hold 1 of its 6 tiles" : "does not hold 1 of its 4 strips"});
        }
    }
    return cases;
}

} // namespace tl::test
