#pragma once
// Files of the kinds people have that the loader once misread or refused: written byte by byte,
// or through libtiff for the TIFF layouts FreeImage cannot write (tiles, planes, inks, odd sample
// widths).
#include "image_fixtures.h"

#include <algorithm>
#include <array>

#include <cstring>
#include <functional>
#include <tiffio.h>

namespace tl::test {

// A Silicon Graphics picture: `channels` planes of width x height samples of `bpc` bytes,
// value(channel, x, y) for row y counted from the top (the file stores the bottom row first).
inline Bytes sgiFile(uint16_t width, uint16_t height, uint16_t channels, uint8_t bpc,
                     const std::function<uint32_t(int, int, int)>& value) {
    Bytes b;
    put16be(b, 474);
    b.push_back(0); // raw
    b.push_back(bpc);
    put16be(b, 3);
    put16be(b, width);
    put16be(b, height);
    put16be(b, channels);
    put32be(b, 0);
    put32be(b, bpc == 2 ? 65535 : 255);
    b.resize(512, 0);
    for (int c = 0; c < channels; ++c)
        for (int row = height - 1; row >= 0; --row)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = value(c, x, row);
                if (bpc == 2)
                    put16be(b, v);
                else
                    b.push_back(uint8_t(v));
            }
    return b;
}

// The header alone of a raw 8-bit RGB Silicon Graphics picture of the given size.
inline Bytes sgiHeader(uint16_t width, uint16_t height) {
    Bytes b = sgiFile(1, 1, 3, 1, [](int, int, int) { return 0u; });
    b[6] = uint8_t(width >> 8);
    b[7] = uint8_t(width);
    b[8] = uint8_t(height >> 8);
    b[9] = uint8_t(height);
    b.resize(20);
    return b;
}

// A run-length Silicon Graphics picture, one channel of 8 bits, whose every row holds one run of
// `run` pixels of `value` and then ends.
inline Bytes sgiShortRowsFile(uint16_t width, uint16_t height, uint8_t run, uint8_t value) {
    Bytes b;
    put16be(b, 474);
    b.push_back(1); // run-length rows
    b.push_back(1);
    put16be(b, 2);
    put16be(b, width);
    put16be(b, height);
    put16be(b, 1);
    put32be(b, 0);
    put32be(b, 255);
    b.resize(512, 0);
    const uint32_t data = 512 + 8u * height;
    for (uint32_t y = 0; y < height; ++y) put32be(b, data + 3 * y); // offsets
    for (uint32_t y = 0; y < height; ++y) put32be(b, 3);            // lengths
    for (uint32_t y = 0; y < height; ++y) b.insert(b.end(), {run, value, 0});
    return b;
}

// A DirectDraw surface: its 128-byte header, then `data`. By default the header declares
// `linearSize` as the size of the data (`flags`), one level, no depth, and the compressed format
// `fourCC`; with no `fourCC`, pixels of `bits` bits under `masks` (red, green, blue, alpha).
struct DdsHeader {
    uint32_t width = 0, height = 0;
    std::string fourCC{};
    uint32_t linearSize = 0;
    uint32_t bits = 0;
    std::array<uint32_t, 4> masks{};
    uint32_t flags = 0x81007; // caps, height, width, pixel format, linear size
    uint32_t depth = 0, mipmaps = 0;
    uint32_t caps1 = 0x1000, caps2 = 0; // a texture; a cube map adds 0x8 and 0x200
};
constexpr uint32_t kDdsPitch = 0x8, kDdsMipmapCount = 0x20000, kDdsVolume = 0x200000;
constexpr uint32_t kDdsCube = 0x200, kDdsFirstFace = 0x400; // the next faces follow bit by bit

inline Bytes ddsFile(const DdsHeader& h, const Bytes& data) {
    Bytes b{'D', 'D', 'S', ' '};
    for (uint32_t v : {124u, h.flags, h.height, h.width, h.linearSize, h.depth, h.mipmaps})
        put32le(b, v);
    b.resize(76, 0);
    put32le(b, 32);
    const bool compressed = !h.fourCC.empty();
    put32le(b, compressed ? 0x4 : 0x40 | (h.masks[3] ? 0x1 : 0)); // four CC, else RGB (and alpha)
    b.resize(88, 0);
    if (compressed) std::memcpy(&b[84], h.fourCC.data(), std::min<size_t>(4, h.fourCC.size()));
    put32le(b, h.bits);
    for (uint32_t m : h.masks) put32le(b, m);
    put32le(b, h.caps1 | (h.mipmaps > 1 ? 0x400008 : 0)); // with mipmaps
    put32le(b, h.caps2);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A BMP with a version 4 (108-byte) or version 5 (124-byte) header, 24 bits, bottom-up rows.
inline Bytes bmpV45File(const Bitmap32& bmp, uint32_t headerSize) {
    const uint32_t rowBytes = (uint32_t(bmp.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * uint32_t(bmp.height);
    Bytes b{'B', 'M'};
    put32le(b, 14 + headerSize + dataBytes);
    put32le(b, 0);
    put32le(b, 14 + headerSize);
    put32le(b, headerSize);
    put32le(b, uint32_t(bmp.width));
    put32le(b, uint32_t(bmp.height));
    put16le(b, 1);
    put16le(b, 24);
    put32le(b, 0); // no compression
    put32le(b, dataBytes);
    put32le(b, 2835);
    put32le(b, 2835);
    put32le(b, 0);
    put32le(b, 0);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u}) put32le(b, mask);
    put32le(b, 0x73524742); // "sRGB"
    b.resize(14 + headerSize, 0);
    for (int32_t y = bmp.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < bmp.width; ++x)
            for (int c = 0; c < 3; ++c) b.push_back(bmp.row(y)[x * 4 + c]);
        b.resize(b.size() + (rowBytes - uint32_t(bmp.width) * 3), 0);
    }
    return b;
}

// A BMP with an information header of `headerSize` bytes (40, 108 or 124; OS/2 2.x: 64, or
// fewer, its fields cut there) whose palette is `colours` (0x00RRGGBB each) and whose pixel data
// is `data` as it stands (rows or runs), `gap` bytes after the palette. A negative height stores
// the rows top-down.
inline Bytes bmpFile(uint32_t headerSize, int32_t width, int32_t height, uint16_t bpp,
                     uint32_t compression, const std::vector<uint32_t>& colours, const Bytes& data,
                     uint32_t gap = 0) {
    const uint32_t offset = 14 + headerSize + 4 * uint32_t(colours.size()) + gap;
    Bytes b{'B', 'M'};
    put32le(b, offset + uint32_t(data.size()));
    put32le(b, 0);
    put32le(b, offset);
    put32le(b, headerSize);
    put32le(b, uint32_t(width));
    put32le(b, uint32_t(height));
    put16le(b, 1);
    put16le(b, bpp);
    put32le(b, compression);
    put32le(b, uint32_t(data.size()));
    put32le(b, 2835);
    put32le(b, 2835);
    put32le(b, uint32_t(colours.size()));
    put32le(b, 0);
    if (headerSize >= 108) {
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u}) put32le(b, mask);
        put32le(b, 0x73524742); // "sRGB"
    }
    b.resize(14 + headerSize, 0);
    for (uint32_t c : colours) put32le(b, c);
    b.resize(b.size() + gap, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// 8-bit run-length data of whole rows of palette indices, rows[0] the top one: each pixel a run
// of one, an end of line after each row and an end of picture after the last.
inline Bytes rle8Rows(const std::vector<std::vector<uint8_t>>& rows) {
    Bytes data;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (uint8_t index : *row) data.insert(data.end(), {1, index});
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

// A Targa of grey with alpha (16 bits a pixel: grey then alpha), raw (type 3) or run-length
// (type 11, raw packets of at most 128 pixels), rows stored top first or bottom first.
// levels[i] and alphas[i] are pixel i counted from the top left.
inline Bytes tgaGreyAlphaFile(int32_t width, const std::vector<uint8_t>& levels,
                              const std::vector<uint8_t>& alphas, bool runLength, bool topFirst) {
    const int32_t height = int32_t(levels.size()) / width;
    Bytes b{0, 0, uint8_t(runLength ? 11 : 3), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16le(b, uint32_t(width));
    put16le(b, uint32_t(height));
    b.push_back(16);
    b.push_back(uint8_t(0x08 | (topFirst ? 0x20 : 0))); // 8 alpha bits
    for (int32_t r = 0; r < height; ++r) {
        const size_t row = size_t(topFirst ? r : height - 1 - r) * size_t(width);
        for (int32_t x = 0; x < width; x += 128) {
            const int32_t n = std::min(128, width - x);
            if (runLength) b.push_back(uint8_t(n - 1));
            for (int32_t i = 0; i < n; ++i)
                b.insert(b.end(), {levels[row + size_t(x + i)], alphas[row + size_t(x + i)]});
        }
    }
    return b;
}

struct TiffLayout {
    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t tile = 0; // tile side; 0 for one strip
};

// The uncompressed bytes of one strip or tile of the layout: the block of tw x th pixels at
// (tx, ty) of plane `plane`, whose sample s of pixel (x, y), top row first, is value(s, x, y);
// pixels past the picture's edge repeat its last column and row.
inline Bytes tiffBlock(const TiffLayout& l, uint32_t width, uint32_t height, uint32_t tx,
                       uint32_t ty, uint32_t tw, uint32_t th, int plane,
                       const std::function<uint32_t(int, int, int)>& value) {
    const bool apart = l.planar == PLANARCONFIG_SEPARATE;
    const int perPixel = apart ? 1 : l.samples;
    const size_t rowBytes = (size_t(tw) * perPixel * l.bits + 7) / 8;
    Bytes block(rowBytes * th, 0);
    for (uint32_t r = 0; r < th; ++r)
        for (uint32_t c = 0; c < tw; ++c)
            for (int s = 0; s < perPixel; ++s) {
                const uint32_t x = std::min(tx + c, width - 1);
                const uint32_t y = std::min(ty + r, height - 1);
                const uint32_t v = value(apart ? plane : s, int(x), int(y));
                uint64_t bit = (uint64_t(c) * perPixel + uint64_t(s)) * l.bits;
                uint8_t* row = block.data() + rowBytes * r;
                if (l.bits == 16) {
                    const uint16_t v16 = uint16_t(v);
                    std::memcpy(row + bit / 8, &v16, 2); // libtiff's native order
                    continue;
                }
                for (int b = l.bits - 1; b >= 0; --b, ++bit)
                    if ((v >> b) & 1u) row[bit / 8] |= uint8_t(0x80u >> (bit % 8));
            }
    return block;
}

// A TIFF of width x height whose sample s of pixel (x, y), top row first, is value(s, x, y).
inline bool writeTiff(const std::string& path, uint32_t width, uint32_t height, const TiffLayout& l,
                      const std::function<uint32_t(int, int, int)>& value) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (l.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    if (l.compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 100);
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    const uint32_t tw = l.tile ? l.tile : width, th = l.tile ? l.tile : height;
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
        TIFFSetField(t, TIFFTAG_TILELENGTH, th);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    }
    bool ok = true;
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t ty = 0; ty < height; ty += th)
            for (uint32_t tx = 0; tx < width; tx += tw) {
                Bytes block = tiffBlock(l, width, height, tx, ty, tw, th, plane, value);
                ok = ok &&
                     (l.tile ? TIFFWriteTile(t, block.data(), tx, ty, 0, uint16_t(plane))
                             : TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, 0, uint16_t(plane)),
                                                     block.data(), tmsize_t(block.size()))) >= 0;
            }
    TIFFClose(t);
    return ok;
}

} // namespace tl::test
