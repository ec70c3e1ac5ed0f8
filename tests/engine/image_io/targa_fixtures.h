#pragma once
// Run-length Targa files written byte by byte: any image type, depth and colour map, rows in any
// of the four orders, packets that run on across rows, and for every pixel the length the file
// must have for its bytes to be in it (so that the picture a cut file holds is known).
#include "image_fixtures.h"

#include <algorithm>

namespace tl::test {

struct TgaRle {
    uint8_t type = 10;      // 9 colour-mapped, 10 colour, 11 grey
    uint8_t depth = 24;     // bits of a pixel in the file
    uint8_t descriptor = 0; // 0x20 top row first, 0x10 right to left; alpha bits below
    int32_t width = 0, height = 0;
    uint8_t mapBits = 0;         // 0: no colour map
    uint16_t mapFirst = 0;       // the index of the map's first entry
    std::vector<uint32_t> map{}; // entries as the file holds them, little-endian (B, G, R, A)
    // The pixels in the file's order, each as its bytes little-endian (an index, a 16-bit word,
    // B G R or B G R A, grey then alpha).
    std::vector<uint32_t> pixels{};
};

struct TgaFile {
    Bytes bytes;
    // For each pixel in the file's order, the length of the file from which it is whole in it.
    std::vector<size_t> pixelEnds;
    size_t leastSize = 0; // the least length the loader takes: header, map, a packet per 128
};

// Packs the pixels greedily: a run of two or more equal pixels is a repeat packet, the others go
// in lists; neither holds more than 128 pixels, and both run on across rows.
inline TgaFile tgaRleFile(const TgaRle& t) {
    const size_t pixelBytes = (t.depth + 7) / 8, entryBytes = (t.mapBits + 7) / 8;
    TgaFile f;
    Bytes& b = f.bytes;
    b = {0, uint8_t(t.mapBits ? 1 : 0), t.type};
    put16le(b, t.mapFirst);
    put16le(b, uint32_t(t.map.size()));
    b.push_back(t.mapBits);
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, uint32_t(t.width));
    put16le(b, uint32_t(t.height));
    b.push_back(t.depth);
    b.push_back(t.descriptor);
    for (uint32_t e : t.map)
        for (size_t i = 0; i < entryBytes; ++i) b.push_back(uint8_t(e >> (8 * i)));
    f.leastSize = b.size() + (t.pixels.size() + 127) / 128 * (1 + pixelBytes);
    auto pixel = [&](uint32_t v) {
        for (size_t i = 0; i < pixelBytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    const std::vector<uint32_t>& p = t.pixels;
    for (size_t i = 0; i < p.size();) {
        size_t run = 1;
        while (i + run < p.size() && run < 128 && p[i + run] == p[i]) ++run;
        if (run >= 2) {
            b.push_back(uint8_t(0x80 | (run - 1)));
            pixel(p[i]);
            f.pixelEnds.insert(f.pixelEnds.end(), run, b.size());
            i += run;
            continue;
        }
        size_t n = 1;
        while (i + n < p.size() && n < 128 && p[i + n] != p[i + n - 1] &&
               !(i + n + 1 < p.size() && p[i + n + 1] == p[i + n]))
            ++n;
        b.push_back(uint8_t(n - 1));
        for (size_t k = 0; k < n; ++k) {
            pixel(p[i + k]);
            f.pixelEnds.push_back(b.size());
        }
        i += n;
    }
    return f;
}

// The picture of a Targa whose pixel k in the file's order is colour[k] (0x00RRGGBB), placed as
// its descriptor says; pixels whose bytes end past `length` are black.
inline Bitmap32 tgaPicture(const TgaRle& t, const std::vector<uint32_t>& colour,
                           const std::vector<size_t>& ends, size_t length) {
    const bool top = t.descriptor & 0x20, rightToLeft = t.descriptor & 0x10;
    return pictureOf(t.width, t.height, [&](int x, int y) {
        const int fileRow = top ? y : t.height - 1 - y;
        const int fileColumn = rightToLeft ? t.width - 1 - x : x;
        const size_t k = size_t(fileRow) * size_t(t.width) + size_t(fileColumn);
        return ends[k] <= length ? colour[k] : 0u;
    });
}

} // namespace tl::test
