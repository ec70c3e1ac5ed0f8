#pragma once
// Tiny image files made by the tests: written through FreeImage or DevIL, or byte by byte for
// the formats neither library writes.
#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "platform/core/bitmap.h"

#include <IL/il.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tl::test {

using Bytes = std::vector<uint8_t>;

inline bool writeBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes readBytes(const std::string& path) {
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

inline void put16be(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void put32be(Bytes& b, uint32_t v) {
    put16be(b, v >> 16);
    put16be(b, v & 0xFFFF);
}
inline void put16le(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32le(Bytes& b, uint32_t v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}

// Pixel (x, y) of a bitmap as 0xZZRRGGBB: blue in the low byte, the fourth byte on top.
inline uint32_t bgrAt(const Bitmap32& b, int32_t x, int32_t y) {
    const uint8_t* p = b.row(y) + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 0x00RRGGBB from red, green and blue (as bgrAt gives a pixel whose fourth byte is 0), and a grey.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}
constexpr uint32_t grey(uint32_t v) {
    return v * 0x010101u;
}

// A w x h picture whose pixel (x, y) is colour(x, y) (0x00RRGGBB, fourth byte 0).
inline Bitmap32 pictureOf(int32_t w, int32_t h, const std::function<uint32_t(int, int)>& colour) {
    Bitmap32 b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = b.row(y) + 4 * x;
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            p[3] = 0;
        }
    return b;
}

// Writes the bytes to the named file of the folder and gives its path; a file that could not be
// written fails the test that asked for it.
template <class Folder>
std::string madeFile(const Folder& dir, const std::string& name, const Bytes& bytes) {
    const std::string p = dir.file(name);
    if (!writeBytes(p, bytes)) ADD_FAILURE() << "could not write " << p;
    return p;
}

// A w x h picture whose pixel (x, y) is blue 40x+10, green 50y+20, red 60(x+y)+30 (fourth 0).
inline Bitmap32 patternBitmap(int32_t w = 4, int32_t h = 3) {
    Bitmap32 b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = b.row(y) + x * 4;
            p[0] = uint8_t(40 * x + 10);
            p[1] = uint8_t(50 * y + 20);
            p[2] = uint8_t(60 * (x + y) + 30);
            p[3] = 0;
        }
    return b;
}

// The picture in FreeImage at 24 (or 32) bits, saved in the given format.
inline bool writeWithFreeImage(const Bitmap32& bmp, FREE_IMAGE_FORMAT fif, const std::string& path,
                               int flags = 0, int bpp = 24) {
    InitFreeImage();
    FiBitmap dib;
    if (!FreeImage_DIB_From_BMP(bmp, dib)) return false;
    FiBitmap out(bpp == 32  ? FreeImage_Clone(dib.get())
                 : bpp == 8 ? FreeImage_ConvertToGreyscale(dib.get())
                 : bpp == 1 ? FreeImage_Threshold(dib.get(), 128)
                            : FreeImage_ConvertTo24Bits(dib.get()));
    return out && FreeImage_Save(fif, out.get(), path.c_str(), flags);
}

// The picture in DevIL as 24-bit BGR, saved with the given DevIL type.
inline bool writeWithDevil(const Bitmap32& bmp, ILenum type, const std::string& path) {
    InitDevil();
    std::vector<uint8_t> bgr(size_t(bmp.width) * bmp.height * 3);
    for (int32_t y = 0; y < bmp.height; ++y) // DevIL's default origin is the lower left
        for (int32_t x = 0; x < bmp.width; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[(size_t(bmp.height - 1 - y) * bmp.width + x) * 3 + c] = bmp.row(y)[x * 4 + c];
    DevilImage image;
    if (!ilTexImage(bmp.width, bmp.height, 1, 3, IL_BGR, IL_UNSIGNED_BYTE, bgr.data()))
        return false;
    std::filesystem::remove(path);
    return ilSave(type, path.c_str());
}

// Sun raster, 24 bits, standard (blue, green, red) order.
inline Bytes rasFile(const Bitmap32& bmp) {
    Bytes b;
    const uint32_t rowBytes = (uint32_t(bmp.width) * 3 + 1) & ~1u;
    for (uint32_t v : {0x59a66a95u, uint32_t(bmp.width), uint32_t(bmp.height), 24u,
                       rowBytes * bmp.height, 1u, 0u, 0u})
        put32be(b, v);
    for (int32_t y = 0; y < bmp.height; ++y) {
        for (int32_t x = 0; x < bmp.width; ++x)
            for (int c = 0; c < 3; ++c) b.push_back(bmp.row(y)[x * 4 + c]);
        if ((bmp.width * 3) & 1) b.push_back(0);
    }
    return b;
}

// Targa with 16-bit (5-5-5) pixels, rows top-down. Each channel keeps its top five bits.
inline Bytes tga16File(const Bitmap32& bmp) {
    Bytes b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16le(b, uint32_t(bmp.width));
    put16le(b, uint32_t(bmp.height));
    b.push_back(16);
    b.push_back(0x20);
    for (int32_t y = 0; y < bmp.height; ++y)
        for (int32_t x = 0; x < bmp.width; ++x) {
            const uint8_t* p = bmp.row(y) + x * 4;
            put16le(b, uint32_t(p[2] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[0] >> 3));
        }
    return b;
}

// Dr. Halo CUT: 8-bit indices, run-length lines; without a palette file they read as grey.
inline Bytes cutFile(const std::vector<std::vector<uint8_t>>& rows) {
    Bytes b;
    put16le(b, uint32_t(rows.at(0).size()));
    put16le(b, uint32_t(rows.size()));
    put16le(b, 0);
    for (const auto& row : rows) {
        Bytes line{uint8_t(row.size())}; // one literal run
        line.insert(line.end(), row.begin(), row.end());
        line.push_back(0); // end of line
        put16le(b, uint32_t(line.size()));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// IFF ILBM with one bit plane: bits set in `rows` (leftmost pixel in the top bit, w <= 16) take
// colour 1, the others colour 0. Colours are red, green, blue.
inline Bytes ilbmFile(int32_t w, const std::vector<uint16_t>& rows, const uint8_t c0[3],
                      const uint8_t c1[3]) {
    Bytes body;
    for (uint16_t r : rows) put16be(body, r);
    Bytes bmhd;
    put16be(bmhd, uint32_t(w));
    put16be(bmhd, uint32_t(rows.size()));
    put32be(bmhd, 0); // x, y
    bmhd.insert(bmhd.end(), {1, 0, 0, 0});
    put16be(bmhd, 0);
    bmhd.insert(bmhd.end(), {1, 1});
    put16be(bmhd, uint32_t(w));
    put16be(bmhd, uint32_t(rows.size()));
    Bytes cmap{c0[0], c0[1], c0[2], c1[0], c1[1], c1[2]};
    Bytes form{'I', 'L', 'B', 'M'};
    auto chunk = [&](const char* id, const Bytes& data) {
        form.insert(form.end(), id, id + 4);
        put32be(form, uint32_t(data.size()));
        form.insert(form.end(), data.begin(), data.end());
        if (data.size() & 1) form.push_back(0);
    };
    chunk("BMHD", bmhd);
    chunk("CMAP", cmap);
    chunk("BODY", body);
    Bytes b{'F', 'O', 'R', 'M'};
    put32be(b, uint32_t(form.size()));
    b.insert(b.end(), form.begin(), form.end());
    return b;
}

// Koala Painter (C64 multicolour): a load address and 10001 bytes. All bitmap bits 0 show the
// background colour everywhere.
inline Bytes koalaFile(uint8_t background) {
    Bytes b(10003, 0);
    b[0] = 0x00;
    b[1] = 0x60;
    b[10002] = background;
    return b;
}

inline uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends a chunk of the PNG family: length, type, data and the checksum of type and data.
inline void appendChunk(Bytes& b, const char* id, const Bytes& data) {
    put32be(b, uint32_t(data.size()));
    Bytes typed(id, id + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    b.insert(b.end(), typed.begin(), typed.end());
    put32be(b, crc32(typed.data(), typed.size()));
}

// A PNG of w x h RGBA pixels whose data is `idat` (none at all when empty).
inline Bytes pngFile(uint32_t w, uint32_t h, const Bytes& idat) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr(13, 0);
    for (int i = 0; i < 4; ++i) {
        ihdr[size_t(i)] = uint8_t(w >> (24 - 8 * i));
        ihdr[size_t(4 + i)] = uint8_t(h >> (24 - 8 * i));
    }
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 6; // RGBA
    appendChunk(b, "IHDR", ihdr);
    if (!idat.empty()) appendChunk(b, "IDAT", idat);
    appendChunk(b, "IEND", {});
    return b;
}

// MNG holding one PNG picture: the PNG's chunks between an MHDR and an MEND.
inline Bytes mngFromPng(const Bytes& png, int32_t w, int32_t h) {
    Bytes b{0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes mhdr;
    for (uint32_t v : {uint32_t(w), uint32_t(h), 1u, 0u, 0u, 0u, 1u}) put32be(mhdr, v);
    appendChunk(b, "MHDR", mhdr);
    b.insert(b.end(), png.begin() + 8, png.end());
    appendChunk(b, "MEND", {});
    return b;
}

// Alias PIX: 24 bits, each run a count and blue, green, red.
inline Bytes pixFile(const Bitmap32& bmp) {
    Bytes b;
    put16be(b, uint32_t(bmp.width));
    put16be(b, uint32_t(bmp.height));
    put16be(b, 0);
    put16be(b, 0);
    put16be(b, 24);
    for (int32_t y = 0; y < bmp.height; ++y)
        for (int32_t x = 0; x < bmp.width; ++x) {
            const uint8_t* p = bmp.row(y) + x * 4;
            b.insert(b.end(), {1, p[0], p[1], p[2]});
        }
    return b;
}

// Quake lump: width, height and 8-bit indices into the built-in palette.
inline Bytes lmpFile(int32_t w, int32_t h, uint8_t index) {
    Bytes b;
    put32le(b, uint32_t(w));
    put32le(b, uint32_t(h));
    b.insert(b.end(), size_t(w) * h, index);
    return b;
}

// Quake II texture: a header, four mip levels of 8-bit indices into the built-in palette.
inline Bytes walFile(int32_t w, int32_t h, uint8_t index) {
    Bytes b(32, 0); // name
    put32le(b, uint32_t(w));
    put32le(b, uint32_t(h));
    uint32_t offset = 100, size = uint32_t(w * h);
    Bytes mips;
    for (int i = 0; i < 4; ++i) {
        put32le(b, offset);
        mips.insert(mips.end(), size, index);
        offset += size;
        size /= 4;
    }
    b.resize(b.size() + 32 + 12, 0); // next name, flags, contents, value
    b.insert(b.end(), mips.begin(), mips.end());
    return b;
}

// Photo CD: the base picture, 768 x 512, sits at a fixed offset (0x30000) of an otherwise plain
// file, in pairs of rows, top first: two rows of luma, then one of each chroma at half width.
// Here the first two luma rows are 100 and 50, the rest 0, the chroma at its neutral point (156,
// 137); the other bytes are 0xFF but the one at 0x48, which FreeImage looks at.
inline Bytes photoCdFile(uint8_t byte48) {
    Bytes photo(0x30000, 0xFF);
    photo[0x48] = byte48;
    for (int pair = 0; pair < 256; ++pair) {
        photo.insert(photo.end(), 768, pair == 0 ? 100 : 0);
        photo.insert(photo.end(), 768, pair == 0 ? 50 : 0);
        photo.insert(photo.end(), 384, 156);
        photo.insert(photo.end(), 384, 137);
    }
    return photo;
}

// Multi-page PCX: the magic, a table of page offsets ending in 0, then the PCX pages.
inline Bytes dcxFile(const Bytes& pcx) {
    Bytes b;
    put32le(b, 0x3ADE68B1u);
    put32le(b, 4 + 1024 * 4);
    b.resize(4 + 1024 * 4, 0);
    b.insert(b.end(), pcx.begin(), pcx.end());
    return b;
}

} // namespace tl::test
