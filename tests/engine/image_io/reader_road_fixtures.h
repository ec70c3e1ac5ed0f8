#pragma once
// A file of every reader road of the decoder, each made to tell a reader's faults apart: runs
// that skip pixels, files damaged or cut short, pictures a library reads otherwise than it
// describes them. For the tests that send every road's file through the loader.
#include "engine/image_io/image_loader.h"
#include "targa_fixtures.h"
#include "temp_dir.h"
#include "tiff_fixtures.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tl::test {

constexpr int32_t kW = 512, kH = 384; // the size of the pictures in the batch

inline Bitmap32 filled(int32_t w, int32_t h, uint32_t colour) {
    Bitmap32 b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memcpy(b.row(y) + 4 * x, &colour, 4);
    return b;
}

inline void put(Bitmap32& b, int32_t x, int32_t y, uint32_t colour) {
    std::memcpy(b.row(y) + 4 * x, &colour, 4);
}

// A 512 x 384 palette: index i is a colour of its own, index 0 not black (unset pixels must be
// black whatever it is).
inline std::vector<uint32_t> palette(size_t n) {
    std::vector<uint32_t> c(n);
    for (uint32_t i = 0; i < n; ++i) c[i] = rgb(3 + 9 * i, 100 + 5 * i, 250 - 7 * i);
    return c;
}

// Pixel (x, y) of a 512 x 384 picture of colours none alike (red tells the halves apart).
inline uint32_t distinct(int32_t x, int32_t y) {
    return rgb(uint32_t(x >> 8) + 2 * uint32_t(y >> 8), uint32_t(y & 255), uint32_t(x & 255));
}

// 24-bit rows, bottom first, of the distinct picture.
inline Bytes distinctRows() {
    Bytes b;
    for (int32_t y = kH - 1; y >= 0; --y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t c = distinct(x, y);
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return b;
}

struct Road {
    std::string name;
    std::string extension;
    Bytes file;
    bool loads;                      // else it may fail, as long as nothing bright shows
    std::optional<Bitmap32> picture; // the whole picture, where it is known to the pixel
    std::string damage;              // part of the damage notice it must carry
    int32_t brightWidth = kW, brightHeight = kH; // the bright picture loaded before it
};

inline std::vector<Road> roads(const test::TempDir& dir) {
    std::vector<Road> r;
    const std::vector<uint32_t> c = palette(16);
    const uint32_t black = 0;
    // Run-length BMP, whatever its header, by our walk of its runs; Qt's BMP reader for
    // version 5 and 4 headers of rows.
    {
        // A delta to (10, 5) from the bottom left, three pixels of colour 1, an end of line, two
        // of colour 2, and the end of the picture: 5 of 196,608 pixels set.
        const Bytes runs{0, 2, 10, 5, 3, 1, 0, 0, 2, 2, 0, 1};
        Bitmap32 want = filled(kW, kH, black);
        for (int32_t x = 10; x < 13; ++x) put(want, x, kH - 1 - 5, c[1]);
        for (int32_t x = 0; x < 2; ++x) put(want, x, kH - 1 - 6, c[2]);
        r.push_back({"v5 RLE8 with a delta", "bmp", test::bmpFile(124, kW, kH, 8, 1, c, runs), true,
                     want, ""});
    }
    {
        // Four pixels of colours 1 and 2 in turn on the bottom row, then the end of the picture.
        Bitmap32 want = filled(kW, kH, black);
        for (int32_t x = 0; x < 4; ++x) put(want, x, kH - 1, c[x % 2 ? 2 : 1]);
        r.push_back({"v4 RLE4 ending early", "bmp",
                     test::bmpFile(108, kW, kH, 4, 2, c, {4, 0x12, 0, 1}), true, want, ""});
    }
    {
        // Version 3 without an end of picture (FreeImage refuses it): two pixels of colour 5 on
        // the bottom row, one of colour 9 above, then the file ends.
        Bitmap32 want = filled(kW, kH, black);
        put(want, 0, kH - 1, c[5]);
        put(want, 1, kH - 1, c[5]);
        put(want, 0, kH - 2, c[9]);
        r.push_back({"v3 RLE8 without an end", "bmp",
                     test::bmpFile(40, kW, kH, 8, 1, c, {2, 5, 0, 0, 1, 9}), true, want,
                     "ends before its last pixels"});
    }
    {
        // OS/2 2.x, RLE4 cut in an absolute run of five: colours 3 and 4 on the bottom row.
        Bitmap32 want = filled(kW, kH, black);
        put(want, 0, kH - 1, c[3]);
        put(want, 1, kH - 1, c[4]);
        r.push_back({"OS/2 RLE4 cut short", "bmp", test::bmpFile(64, kW, kH, 4, 2, c, {0, 5, 0x34}),
                     true, want, "ends before its last pixels"});
    }
    {
        // Rows whose pixels begin three rows late (a gap before them) in a file of the rows'
        // length: the top three rows are not in the file.
        Bytes rows = distinctRows();
        rows.resize(rows.size() - 3 * kW * 3);
        Bitmap32 want = filled(kW, kH, black);
        for (int32_t y = 3; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) put(want, x, y, distinct(x, y));
        r.push_back({"v5 rows cut short", "bmp",
                     test::bmpFile(124, kW, kH, 24, 0, {}, rows, 3 * kW * 3), true, want,
                     "ends before its last pixels"});
    }
    {
        // Version 3 with a delta (FreeImage would paint the skipped pixels in colour 0).
        Bitmap32 want = filled(kW, kH, black);
        put(want, 3, kH - 1 - 4, c[7]);
        r.push_back({"v3 RLE8 with a delta", "bmp",
                     test::bmpFile(40, kW, kH, 8, 1, c, {0, 2, 3, 4, 1, 7, 0, 1}), true, want, ""});
    }
    // FreeImage.
    {
        const std::string p = dir.file("whole.jpg");
        EXPECT_TRUE(
            test::writeWithFreeImage(test::patternBitmap(kW, kH), FIF_JPEG, p, JPEG_QUALITYGOOD));
        Bytes jpeg = test::readBytes(p);
        jpeg.resize(jpeg.size() / 3);
        r.push_back({"JPEG cut short", "jpg", jpeg, true, std::nullopt, "Premature end"});
    }
    {
        const std::string p = dir.file("whole.tga");
        EXPECT_TRUE(
            test::writeWithFreeImage(test::patternBitmap(kW, kH), FIF_TARGA, p, TARGA_SAVE_RLE));
        Bytes tga = test::readBytes(p);
        tga.resize(tga.size() / 2);
        r.push_back({"run-length Targa cut short", "tga", tga, true, std::nullopt,
                     "ends before its last pixels"});
        // The same under a name DevIL has no reader for: DevIL alone reads it, by its content.
        r.push_back({"run-length Targa cut short, DevIL's", "act", tga, true, std::nullopt,
                     "ends before its last pixels"});
        // And under the name whose content FreeImage detects: as a Targa, by our reader.
        r.push_back({"run-length Targa cut short, FreeImage's detection", "jng", tga, true,
                     std::nullopt, "ends before its last pixels"});
    }
    {
        // Colour-mapped, run-length, cut halfway: our own reader of the packets; what the file
        // lacks is black, not palette colour 0.
        test::TgaRle t{.type = 9, .depth = 8, .width = kW, .height = kH, .mapBits = 24, .map = c};
        for (int32_t k = 0; k < kW * kH; ++k) t.pixels.push_back(uint32_t((k / 3 + k / 700) % 16));
        const test::TgaFile f = test::tgaRleFile(t);
        std::vector<uint32_t> colours;
        for (uint32_t i : t.pixels) colours.push_back(c[i]);
        const size_t cut = f.bytes.size() / 2;
        for (const char* extension : {"tga", "jng"})
            r.push_back(
                {"colour-mapped run-length Targa cut short, named " + std::string(extension),
                 extension, Bytes(f.bytes.begin(), f.bytes.begin() + ptrdiff_t(cut)), true,
                 test::tgaPicture(t, colours, f.pixelEnds, cut), "ends before its last pixels"});
    }
    // DevIL.
    {
        // 16-bit samples, high and low bytes unlike: the high bytes (DevIL read half the bytes,
        // and its conversion what lay past them).
        Bytes pnm{'P', '6',  '\n', '5', '1', '2', ' ', '3', '8',
                  '4', '\n', '6',  '5', '5', '3', '5', '\n'};
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t v = distinct(x, y);
                for (const uint32_t high : {v >> 16 & 255, v >> 8 & 255, v & 255})
                    test::put16be(pnm, high << 8 | (high ^ 0x5A));
            }
        r.push_back(
            {"16-bit PNM DevIL reads", "act", pnm, true, test::pictureOf(kW, kH, distinct), ""});
    }
    // DevIL refuses rows that end early; were it to read them, nothing bright may show.
    r.push_back({"SGI rows ending early", "sgi", test::sgiShortRowsFile(kW, kH, 2, 90), false,
                 std::nullopt, ""});
    {
        // Grey with alpha, run-length, cut after its first rows (DevIL after FreeImage's
        // refusal).
        std::vector<uint8_t> levels(size_t(kW) * kH), alphas(levels.size(), 7);
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t(i % 200);
        Bytes tga = test::tgaGreyAlphaFile(kW, levels, alphas, true, true);
        tga.resize(tga.size() / 4);
        r.push_back({"grey Targa cut short", "tga", tga, true, std::nullopt,
                     "ends before its last pixels"});
    }
    // libtiff: our unpacker of grey samples and the whole-picture RGBA reader, each file after
    // a bright picture of its own size.
    for (test::TiffRoad& t : test::libtiffRoads(dir.file("scratch.tif"))) {
        const int32_t w = t.want.width, h = t.want.height;
        r.push_back({t.name, "tif", std::move(t.file), true, std::move(t.want), t.damage, w, h});
    }
    {
        // DirectDraw surfaces declaring half the data their pixels need, and holding that half
        // (zeros, so black): DevIL would decode the other half from whatever lies past its
        // buffer.
        const uint32_t blocks = (kW / 4) * (kH / 4);
        auto halfDeclared = [](test::DdsHeader h, uint32_t needs) {
            h.width = kW;
            h.height = kH;
            h.linearSize = needs / 2;
            return test::ddsFile(h, Bytes(needs / 2, 0));
        };
        const Bitmap32 black = filled(kW, kH, 0);
        r.push_back({"DXT1 declaring half its blocks", "dds",
                     halfDeclared({.fourCC = "DXT1"}, blocks * 8), false, black, ""});
        r.push_back({"DXT3 declaring half its blocks", "dds",
                     halfDeclared({.fourCC = "DXT3"}, blocks * 16), false, black, ""});
        r.push_back({"DXT5 declaring half its blocks", "dds",
                     halfDeclared({.fourCC = "DXT5"}, blocks * 16), false, black, ""});
        test::DdsHeader argb;
        argb.bits = 32;
        argb.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        r.push_back({"ARGB declaring half its pixels", "dds",
                     halfDeclared(argb, uint32_t(kW * kH * 4)), false, black, ""});
    }
    return r;
}

} // namespace tl::test
