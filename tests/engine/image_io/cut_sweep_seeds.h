#pragma once
// Small whole files of every run-length or packed kind the decoder reads, for the cut sweep,
// written byte by byte (TIFF strips packed by libtiff). Each holds a 13 x 7 picture of colours
// none alike but for one run a row long and one of five pixels, which the coders' runs need;
// no channel is 231, the level of the bright picture loaded before a cut file.
#include "tiff_fixtures.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tl::test {

struct CutSeed {
    Bytes file;
    Bitmap32 picture; // what the whole file reads as
    // The file's first bytes the pixels need (their palette too): a file cut shorter lacks some
    // and says so, one cut at least this long reads as the whole picture.
    size_t pixelsEnd = 0;
};

constexpr int32_t kSeedW = 13, kSeedH = 7;

// The number of pixel (x, y)'s colour: its place from the top left, but on the runs.
inline uint32_t seedIndex(int x, int y) {
    if (y == 2) return 2 * kSeedW;                         // the whole row one colour
    if (y == 4 && x >= 3 && x <= 7) return 4 * kSeedW + 3; // five pixels of one colour
    return uint32_t(y * kSeedW + x);
}
// Colour i of at most 91: red even, green 200 - i, blue 3i + 1, so none is 231 or like another.
inline uint32_t seedColour(uint32_t i) {
    return rgb(10 + 2 * i, 200 - i, (3 * i + 1) & 0xFF);
}
inline uint8_t seedGrey(uint32_t i) {
    return uint8_t(10 + 2 * i);
}
// An alpha level unlike red and green.
inline uint8_t seedAlpha(uint32_t i) {
    return uint8_t(211 + i % 19);
}
// Red, green, blue and alpha as channels 0 to 3.
inline uint8_t seedChannel(uint32_t i, int channel) {
    return channel == 3 ? seedAlpha(i) : uint8_t(seedColour(i) >> (16 - 8 * channel));
}

inline Bitmap32 seedPicture(const std::function<uint32_t(uint32_t)>& colour) {
    return pictureOf(kSeedW, kSeedH, [&](int x, int y) { return colour(seedIndex(x, y)); });
}

// Splits a row of `n` values into runs of equal values (at least `least` long, at most `most`)
// and stretches between them (at most `most`): run(first, count) and literal(first, count).
template <class Same, class Run, class Literal>
void packRow(size_t n, size_t least, size_t most, Same same, Run run, Literal literal) {
    size_t i = 0;
    while (i < n) {
        size_t r = 1;
        while (i + r < n && r < most && same(i, i + r)) ++r;
        if (r >= least) {
            run(i, r);
            i += r;
            continue;
        }
        size_t l = 1;
        while (i + l < n && l < most) {
            size_t ahead = 1;
            while (i + l + ahead < n && ahead < least && same(i + l, i + l + ahead)) ++ahead;
            if (ahead >= least) break;
            ++l;
        }
        literal(i, l);
        i += l;
    }
}

// Targa, run-length: 8-bit grey (type 11), 24- or 32-bit colour (type 10), or 8-bit indices
// into a map of 24-bit colours (type 9); rows top first or bottom first. Packets stay within a
// row.
inline CutSeed targaSeed(int bits, bool mapped, bool topFirst) {
    const bool levels = bits == 8 && !mapped;
    Bytes b{0, uint8_t(mapped ? 1 : 0), uint8_t(mapped ? 9 : levels ? 11 : 10), 0, 0};
    put16le(b, mapped ? 91 : 0);
    b.push_back(mapped ? 24 : 0);
    b.insert(b.end(), 4, 0);
    put16le(b, kSeedW);
    put16le(b, kSeedH);
    b.push_back(uint8_t(bits));
    b.push_back(uint8_t((bits == 32 ? 8 : 0) | (topFirst ? 0x20 : 0)));
    for (uint32_t i = 0; mapped && i < 91; ++i)
        for (int c = 2; c >= 0; --c) b.push_back(seedChannel(i, c));
    const size_t pixelBytes = size_t(bits / 8);
    for (int r = 0; r < kSeedH; ++r) {
        const int y = topFirst ? r : kSeedH - 1 - r;
        Bytes row;
        for (int x = 0; x < kSeedW; ++x) {
            const uint32_t i = seedIndex(x, y);
            if (levels) row.push_back(seedGrey(i));
            if (mapped) row.push_back(uint8_t(i));
            if (bits >= 24)
                for (int c : {2, 1, 0}) row.push_back(seedChannel(i, c));
            if (bits == 32) row.push_back(seedAlpha(i));
        }
        auto pixel = [&](size_t p) { return row.begin() + std::ptrdiff_t(p * pixelBytes); };
        packRow(
            size_t(kSeedW), 2, 128,
            [&](size_t p, size_t q) { return std::equal(pixel(p), pixel(p + 1), pixel(q)); },
            [&](size_t p, size_t n) {
                b.push_back(uint8_t(0x80 | (n - 1)));
                b.insert(b.end(), pixel(p), pixel(p + 1));
            },
            [&](size_t p, size_t n) {
                b.push_back(uint8_t(n - 1));
                b.insert(b.end(), pixel(p), pixel(p + n));
            });
    }
    return {b, seedPicture([&](uint32_t i) { return levels ? grey(seedGrey(i)) : seedColour(i); }),
            b.size()};
}

// The 91 colours as a palette (0x00RRGGBB), `size` entries, the others a colour of their own.
inline std::vector<uint32_t> seedPalette(size_t size) {
    std::vector<uint32_t> p(size, rgb(5, 6, 7));
    for (uint32_t i = 0; i < std::min<size_t>(size, 91); ++i) p[i] = seedColour(i);
    return p;
}

// BMP, run-length coded: 8-bit (RLE8) or 4-bit (RLE4) indices, under an information header of
// `headerSize` bytes: 40 (version 3), 64 (OS/2 version 2), 108 or 124 (versions 4 and 5).
// Runs of equal pixels are coded runs, stretches of three or more pixels absolute ones; every
// row ends with an end of line but the last, which ends the picture (a file cut only in that end,
// or in the last run's padding, lacks no pixel). 4-bit pixels take colour
// i % 16.
inline CutSeed bmpRleSeed(int bits, uint32_t headerSize) {
    const bool four = bits == 4;
    auto index = [&](int x, int y) {
        const uint32_t i = seedIndex(x, y);
        return uint8_t(four ? i % 16 : i);
    };
    Bytes data;
    size_t lastPixel = 0; // the end of the last pixel's byte: an absolute run's padding follows it
    for (int y = kSeedH - 1; y >= 0; --y) {
        packRow(
            size_t(kSeedW), 2, 255,
            [&](size_t p, size_t q) { return index(int(p), y) == index(int(q), y); },
            [&](size_t p, size_t n) {
                const uint8_t c = index(int(p), y);
                data.insert(data.end(), {uint8_t(n), uint8_t(four ? c << 4 | c : c)});
                lastPixel = data.size();
            },
            [&](size_t p, size_t n) {
                if (n < 3) { // absolute runs are at least three pixels long
                    for (size_t k = 0; k < n; ++k)
                        data.insert(data.end(),
                                    {1, uint8_t(index(int(p + k), y) << (four ? 4 : 0))});
                    lastPixel = data.size();
                    return;
                }
                data.insert(data.end(), {0, uint8_t(n)});
                const size_t start = data.size();
                for (size_t k = 0; k < n; ++k) {
                    const uint8_t c = index(int(p + k), y);
                    if (!four)
                        data.push_back(c);
                    else if (k % 2 == 0)
                        data.push_back(uint8_t(c << 4));
                    else
                        data.back() |= c;
                }
                lastPixel = data.size();
                if ((data.size() - start) % 2) data.push_back(0);
            });
        data.insert(data.end(), {0, uint8_t(y == 0 ? 1 : 0)});
    }
    const std::vector<uint32_t> palette = seedPalette(four ? 16 : 91);
    Bytes b = bmpFile(headerSize, kSeedW, kSeedH, uint16_t(bits), four ? 2 : 1, palette, data);
    if (headerSize == 64) std::fill(b.begin() + 14 + 40, b.begin() + 14 + 64, 0);
    return {b, pictureOf(kSeedW, kSeedH, [&](int x, int y) { return palette[index(x, y)]; }),
            b.size() - data.size() + lastPixel};
}

// Silicon Graphics, run-length rows: 1 (grey), 3 or 4 channels of 1 or 2 bytes (the second
// byte of a 2-byte sample something else, which the reader drops). Counts are of the sample's
// width: a repeat (its low seven bits) and one sample, or a literal (top bit set) and that many
// samples; 0 ends the row. Rows bottom first, channel after channel, placed by the tables.
inline CutSeed sgiSeed(int channels, int bpc) {
    Bytes b;
    put16be(b, 474);
    b.insert(b.end(), {1, uint8_t(bpc)});
    put16be(b, channels == 1 ? 2 : 3);
    put16be(b, kSeedW);
    put16be(b, kSeedH);
    put16be(b, uint32_t(channels));
    put32be(b, 0);
    put32be(b, bpc == 2 ? 65535 : 255);
    b.resize(512, 0);
    auto sample = [&](int c, int x, int y) {
        const uint32_t i = seedIndex(x, y);
        return channels == 1 ? seedGrey(i) : seedChannel(i, c);
    };
    auto put = [&](Bytes& out, uint32_t v) {
        bpc == 2 ? put16be(out, v) : out.push_back(uint8_t(v));
    };
    std::vector<Bytes> rows;
    for (int c = 0; c < channels; ++c)
        for (int y = kSeedH - 1; y >= 0; --y) {
            Bytes row;
            auto value = [&](size_t x) {
                const uint32_t v = sample(c, int(x), y);
                return bpc == 2 ? v << 8 | (v ^ 0x5A) : v;
            };
            packRow(
                size_t(kSeedW), 2, 127, [&](size_t p, size_t q) { return value(p) == value(q); },
                [&](size_t p, size_t n) {
                    put(row, uint32_t(n));
                    put(row, value(p));
                },
                [&](size_t p, size_t n) {
                    put(row, uint32_t(0x80 | n));
                    for (size_t k = 0; k < n; ++k) put(row, value(p + k));
                });
            put(row, 0);
            rows.push_back(row);
        }
    uint32_t at = 512 + 8 * uint32_t(rows.size());
    for (const Bytes& r : rows) {
        put32be(b, at);
        at += uint32_t(r.size());
    }
    for (const Bytes& r : rows) put32be(b, uint32_t(r.size()));
    for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
    return {b, seedPicture([&](uint32_t i) {
                return channels == 1 ? grey(seedGrey(i)) : seedColour(i);
            }),
            b.size()};
}

// PCX, run-length lines: 24-bit (three planes of 8 bits), 8-bit indices with the 256-colour
// palette after the lines, or 16 colours in four planes of 1 bit (the header's palette; colour
// i % 16). A count byte (top two bits set) repeats the next byte up to 63 times; a byte of
// 0xC0 or more always goes in a run. Each plane's line is 14 bytes (or 2 of bits), the spare
// byte 0.
// `kind` 24, 8 or 4; the seed's picture, or one of w x h whose pixels are all unlike.
inline CutSeed pcxSeed(int kind, int32_t w = kSeedW, int32_t h = kSeedH) {
    const bool seed = w == kSeedW && h == kSeedH;
    auto indexAt = [&](int x, int y) { return seed ? seedIndex(x, y) : uint32_t(y * w + x); };
    const int planes = kind == 24 ? 3 : kind == 8 ? 1 : 4;
    const uint32_t lineBytes = kind == 4 ? uint32_t(w + 15) / 16 * 2 : uint32_t(w) + 1;
    Bytes b{0x0A, 5, 1, uint8_t(kind == 4 ? 1 : 8)};
    for (uint32_t v : {0u, 0u, uint32_t(w - 1), uint32_t(h - 1), 72u, 72u}) put16le(b, v);
    for (uint32_t i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) b.push_back(seedChannel(i, c));
    b.push_back(0);
    b.push_back(uint8_t(planes));
    put16le(b, lineBytes);
    put16le(b, 1);
    b.resize(128, 0);
    for (int y = 0; y < h; ++y) {
        Bytes line(lineBytes * uint32_t(planes), 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t i = indexAt(x, y);
            for (int p = 0; p < planes; ++p) {
                if (kind == 24) line[size_t(p) * lineBytes + size_t(x)] = seedChannel(i, p);
                if (kind == 8) line[size_t(x)] = uint8_t(i);
                if (kind == 4 && (i % 16) >> p & 1)
                    line[size_t(p) * lineBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
        packRow(
            line.size(), 2, 63, [&](size_t p, size_t q) { return line[p] == line[q]; },
            [&](size_t p, size_t n) {
                b.insert(b.end(), {uint8_t(0xC0 | n), line[p]});
            },
            [&](size_t p, size_t n) {
                for (size_t k = 0; k < n; ++k) {
                    if (line[p + k] >= 0xC0) b.push_back(0xC1);
                    b.push_back(line[p + k]);
                }
            });
    }
    if (kind == 8) {
        b.push_back(0x0C);
        for (uint32_t c : seedPalette(256))
            b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    return {b,
            pictureOf(w, h,
                      [&](int x, int y) {
                          const uint32_t i = indexAt(x, y);
                          return seedColour(kind == 4 ? i % 16 : i);
                      }),
            b.size()};
}

// Alias PIX: runs of at most 255 equal pixels, each a count and blue, green, red.
inline CutSeed pixSeed() {
    Bytes b;
    for (uint32_t v : {uint32_t(kSeedW), uint32_t(kSeedH), 0u, 0u, 24u}) put16be(b, v);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSeedH; ++y)
        for (int x = 0; x < kSeedW; ++x) pixels.push_back(seedIndex(x, y));
    packRow(
        pixels.size(), 1, 255, [&](size_t p, size_t q) { return pixels[p] == pixels[q]; },
        [&](size_t p, size_t n) {
            const uint32_t c = seedColour(pixels[p]);
            b.insert(b.end(), {uint8_t(n), uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        },
        [](size_t, size_t) {});
    return {b, seedPicture(seedColour), b.size()};
}

// Photoshop, PackBits rows: RGB (mode 3) of 8 or 16 bits, or 8-bit grey (mode 1); the second
// byte of a 16-bit sample something else, which the reader drops. No resources, no layers.
inline CutSeed psdSeed(int channels, int depth) {
    Bytes b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    put16be(b, uint32_t(channels));
    put32be(b, kSeedH);
    put32be(b, kSeedW);
    put16be(b, uint32_t(depth));
    put16be(b, channels == 1 ? 1 : 3);
    for (int section = 0; section < 3; ++section) put32be(b, 0);
    put16be(b, 1);
    std::vector<Bytes> rows;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < kSeedH; ++y) {
            Bytes line;
            for (int x = 0; x < kSeedW; ++x) {
                const uint32_t i = seedIndex(x, y);
                const uint8_t v = channels == 1 ? seedGrey(i) : seedChannel(i, c);
                line.push_back(v);
                if (depth == 16) line.push_back(uint8_t(v ^ 0x5A));
            }
            Bytes row;
            packRow(
                line.size(), 2, 128, [&](size_t p, size_t q) { return line[p] == line[q]; },
                [&](size_t p, size_t n) {
                    row.insert(row.end(), {uint8_t(257 - n), line[p]});
                },
                [&](size_t p, size_t n) {
                    row.push_back(uint8_t(n - 1));
                    row.insert(row.end(), line.begin() + std::ptrdiff_t(p),
                               line.begin() + std::ptrdiff_t(p + n));
                });
            rows.push_back(row);
        }
    for (const Bytes& r : rows) put16be(b, uint32_t(r.size()));
    for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
    return {b, seedPicture([&](uint32_t i) {
                return channels == 1 ? grey(seedGrey(i)) : seedColour(i);
            }),
            b.size()};
}

// TIFF, 8-bit RGB in strips of two rows packed by libtiff (PackBits or LZW), laid out with the
// directory first, so a cut file keeps it and loses strips.
inline CutSeed tiffSeed(uint16_t compression, const std::string& scratch) {
    const TiffValue value = [](int s, int x, int y) {
        return uint32_t(seedChannel(seedIndex(x, y), s));
    };
    TiffParts parts = tiffParts(kSeedW, kSeedH, colourLayout(), value, 2);
    parts.tags[TIFFTAG_COMPRESSION] = {3, {compression}};
    TIFF* t = TIFFOpen(scratch.c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kSeedW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kSeedH));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    for (size_t s = 0; s < parts.blocks.size(); ++s)
        TIFFWriteEncodedStrip(t, uint32_t(s), parts.blocks[s].data(),
                              tmsize_t(parts.blocks[s].size()));
    TIFFClose(t);
    t = TIFFOpen(scratch.c_str(), "r");
    if (!t) return {};
    for (size_t s = 0; s < parts.blocks.size(); ++s) {
        Bytes packed(size_t(TIFFRawStripSize(t, uint32_t(s))));
        TIFFReadRawStrip(t, uint32_t(s), packed.data(), tmsize_t(packed.size()));
        parts.blocks[s] = packed;
    }
    TIFFClose(t);
    const Bytes b = tiffBytes(parts);
    return {b, seedPicture(seedColour), b.size()};
}

// A binary PNM of 16-bit samples (P5 grey, P6 colour) at maxval 65535, read by DevIL's road
// under a name it picks a reader for by content: each sample's high byte is the level, its low
// byte unlike it.
inline CutSeed pnm16Seed(bool colour) {
    const std::string header = std::string(colour ? "P6" : "P5") + "\n" +
                               std::to_string(kSeedW) + " " + std::to_string(kSeedH) + "\n65535\n";
    Bytes b(header.begin(), header.end());
    for (int y = 0; y < kSeedH; ++y)
        for (int x = 0; x < kSeedW; ++x) {
            const uint32_t i = seedIndex(x, y);
            for (int c = 0; c < (colour ? 3 : 1); ++c) {
                const uint8_t high = colour ? seedChannel(i, c) : seedGrey(i);
                put16be(b, uint32_t(high) << 8 | uint8_t(high ^ 0x5A));
            }
        }
    const Bitmap32 picture =
        colour ? seedPicture(seedColour) : seedPicture([](uint32_t i) { return grey(seedGrey(i)); });
    return {b, picture, b.size()};
}

// A JPEG with a sound EXIF block after its start, so that cuts fall in the block too: 16 x 8
// pixels, two 8 x 8 blocks of one grey each, written at the best quality, so each block's level
// comes back exactly. Its pixels end where its end marker begins.
inline CutSeed jpegExifSeed(const std::string& scratch) {
    const auto level = [](int x, int) { return grey(x < 8 ? 62u : 147u); };
    if (!writeWithFreeImage(pictureOf(16, 8, level), FIF_JPEG, scratch, JPEG_QUALITYSUPERB))
        return {};
    const Bytes plain = readBytes(scratch);
    // "Exif\0\0", then a little-endian TIFF header and one directory of one entry (the make,
    // "abc"), with no next directory.
    Bytes exif{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0};
    put32le(exif, 8);
    put16le(exif, 1);
    put16le(exif, 0x010F);
    put16le(exif, 2);
    put32le(exif, 4);
    exif.insert(exif.end(), {'a', 'b', 'c', 0});
    put32le(exif, 0);
    exif[2] = uint8_t((exif.size() - 2) >> 8);
    exif[3] = uint8_t(exif.size() - 2);
    Bytes b(plain.begin(), plain.begin() + 2);
    b.insert(b.end(), exif.begin(), exif.end());
    b.insert(b.end(), plain.begin() + 2, plain.end());
    return {b, pictureOf(16, 8, level), b.size() - 2};
}

} // namespace tl::test
