// Small files that declare large pictures: what a file costs the decoder is bounded by what it
// holds. Each file of the table, well under 1 MB, declares a picture near the pixel cap while
// holding little or no data, or data cut short, or compressed data that cannot expand that far;
// loaded through the decoder program as a batch loads it, each is refused at its header, in
// little time and memory.
#include "engine/image_io/image_loader.h"
#include "file_kinds_fixtures.h"
#include "image_fixtures.h"
#include "targa_fixtures.h"
#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the decoder spent on one load: its CPU time and its peak resident memory.
struct DecoderCost {
    LoadResult result;
    double cpuSeconds = 0;
    uint64_t peakMiB = 0;
};

// Loads the file in a fresh loader: what the process that decoded it spent, once it has ended.
DecoderCost loadWatched(const std::string& path, const std::string& extension) {
    DecoderCost c;
    AsyncImageLoader loader;
    loader.setTimeout(10000);
    loader.start(path, extension);
    Bitmap32 got;
    c.result = loader.collect(got);
    const ChildUsage used = loader.decoderUsage();
    c.cpuSeconds = double(used.cpuMicroseconds) / 1e6;
    c.peakMiB = uint64_t(used.peakKiB) / 1024;
    return c;
}

// PNG family -------------------------------------------------------------------------------

// A PNG header of the given size, colour type and depth, then `idat` as its data.
Bytes pngOf(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType, const Bytes& idat,
            bool interlaced = false) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    test::put32be(ihdr, w);
    test::put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, uint8_t(interlaced ? 1 : 0)});
    test::appendChunk(b, "IHDR", ihdr);
    if (!idat.empty()) test::appendChunk(b, "IDAT", idat);
    test::appendChunk(b, "IEND", {});
    return b;
}

// A zlib stream of a few zero bytes.
const Bytes kFewZeros{0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1};

// JNG: a JHDR, the JPEG in a JDAT, an IEND.
Bytes jngOf(uint32_t w, uint32_t h, const Bytes& jpeg) {
    Bytes b{0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes jhdr;
    test::put32be(jhdr, w);
    test::put32be(jhdr, h);
    jhdr.insert(jhdr.end(), {10, 8, 0, 0, 0, 0, 0, 0}); // colour, 8 bits, Huffman, no alpha
    test::appendChunk(b, "JHDR", jhdr);
    test::appendChunk(b, "JDAT", jpeg);
    test::appendChunk(b, "IEND", {});
    return b;
}

// JPEG ---------------------------------------------------------------------------------------

// A small JPEG written by FreeImage whose frame header then claims w x h.
Bytes jpegClaiming(const test::TempDir& dir, uint16_t w, uint16_t h, int flags, int bpp = 24) {
    const std::string p = dir.file("small.jpg");
    EXPECT_TRUE(test::writeWithFreeImage(test::patternBitmap(64, 64), FIF_JPEG, p, flags, bpp));
    Bytes b = test::readBytes(p);
    for (size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
            b[i + 5] = uint8_t(h >> 8);
            b[i + 6] = uint8_t(h);
            b[i + 7] = uint8_t(w >> 8);
            b[i + 8] = uint8_t(w);
            break;
        }
    return b;
}

// Others -------------------------------------------------------------------------------------

// A zlib stream of `n` zero bytes.
Bytes zlibZeros(size_t n) {
    Bytes raw(n, 0), packed(n / 500 + 1024);
    const int got =
        FreeImage_ZLibCompress(packed.data(), DWORD(packed.size()), raw.data(), DWORD(raw.size()));
    packed.resize(size_t(std::max(got, 0)));
    return packed;
}

// OpenEXR: a scan-line file of three half channels, its header and nothing after.
Bytes exrOf(int32_t w, int32_t h, uint8_t compression) {
    Bytes b{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    auto attribute = [&](const std::string& name, const std::string& type, const Bytes& value) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        b.insert(b.end(), type.begin(), type.end());
        b.push_back(0);
        test::put32le(b, uint32_t(value.size()));
        b.insert(b.end(), value.begin(), value.end());
    };
    Bytes channels;
    for (char c : {'B', 'G', 'R'}) {
        channels.insert(channels.end(), {uint8_t(c), 0});
        test::put32le(channels, 1); // half
        test::put32le(channels, 0);
        test::put32le(channels, 1);
        test::put32le(channels, 1);
    }
    channels.push_back(0);
    Bytes box;
    for (int32_t v : {0, 0, w - 1, h - 1}) test::put32le(box, uint32_t(v));
    Bytes one, centre(8, 0);
    test::put32le(one, 0x3F800000u);
    attribute("channels", "chlist", channels);
    attribute("compression", "compression", {compression});
    attribute("dataWindow", "box2i", box);
    attribute("displayWindow", "box2i", box);
    attribute("lineOrder", "lineOrder", {0});
    attribute("pixelAspectRatio", "float", one);
    attribute("screenWindowCenter", "v2f", centre);
    attribute("screenWindowWidth", "float", one);
    b.push_back(0);
    return b;
}

// That file of ZIP chunks of 16 rows, every entry of its offset table pointing at one chunk of
// zeros, and padded to hold more than its picture needs at zlib's largest expansion.
Bytes exrSharingOneChunk(int32_t w, int32_t h) {
    Bytes b = exrOf(w, h, 3);
    const uint32_t chunks = uint32_t(h + 15) / 16;
    const uint64_t chunk = b.size() + 8 * uint64_t(chunks);
    for (uint32_t i = 0; i < chunks; ++i) {
        test::put32le(b, uint32_t(chunk));
        test::put32le(b, 0);
    }
    const Bytes zeros = zlibZeros(size_t(16) * size_t(w) * 6);
    test::put32le(b, 0);
    test::put32le(b, uint32_t(zeros.size()));
    b = b + zeros;
    b.resize(b.size() + size_t(w) * size_t(h) * 6 / 1000, 0);
    return b;
}

// A Windows icon of one entry whose bitmap header claims w x h at 32 bits.
Bytes icoOf(int32_t w, int32_t h) {
    Bytes b{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    test::put32le(b, 40 + 16);
    test::put32le(b, 22);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(2 * h)}) test::put32le(b, v);
    test::put16le(b, 1);
    test::put16le(b, 32);
    b.resize(22 + 40 + 16, 0);
    return b;
}

// GIF: a logical screen and one image of w x h, a few bytes of LZW data.
Bytes gifOf(uint16_t w, uint16_t h) {
    Bytes b = bytesOf("GIF89a");
    test::put16le(b, w);
    test::put16le(b, h);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
    test::put16le(b, w);
    test::put16le(b, h);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// A Silicon Graphics header of w x h, three channels of a byte, uncompressed.
Bytes sgiOf(uint16_t w, uint16_t h) {
    Bytes b;
    for (uint32_t v : {474u, 0x0001u, 3u, uint32_t(w), uint32_t(h), 3u}) test::put16be(b, v);
    b.resize(512 + 16, 0);
    return b;
}

// A DirectDraw surface header of w x h at 32 bits a pixel.
Bytes ddsOf(uint32_t w, uint32_t h) {
    Bytes b = bytesOf("DDS ");
    for (uint32_t v : {124u, 0x1007u, h, w, w * 4, 0u, 0u}) test::put32le(b, v);
    b.resize(76, 0);
    for (uint32_t v : {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u, 0x1000u})
        test::put32le(b, v);
    b.resize(128 + 16, 0);
    return b;
}

// A Valve texture of w x h in DXT1, its header and a few bytes.
Bytes vtfOf(uint16_t w, uint16_t h) {
    Bytes b = bytesOf("VTF");
    b.push_back(0);
    for (uint32_t v : {7u, 2u, 80u}) test::put32le(b, v);
    test::put16le(b, w);
    test::put16le(b, h);
    test::put32le(b, 0);
    test::put16le(b, 1);
    b.resize(48, 0);
    test::put32le(b, 0x3F800000u);
    test::put32le(b, 13); // DXT1
    b.push_back(1);
    test::put32le(b, 0xFFFFFFFFu); // no small picture
    b.insert(b.end(), {0, 0});
    test::put16le(b, 1);
    b.resize(80 + 32, 0);
    return b;
}

// Run-length files: runs that make few pixels, then skips (or the file's end) over the rest ------

// A run-length BMP of w x h (h < 0: top row first) whose data is 8 runs of 255 pixels, then
// `skips`.
Bytes bmpRunsThen(uint32_t header, int32_t w, int32_t h, uint32_t compression, const Bytes& skips) {
    Bytes runs;
    for (int i = 0; i < 8; ++i)
        runs.insert(runs.end(), {255, uint8_t(compression == 2 ? 0x12 : 1)});
    return test::bmpFile(header, w, h, compression == 2 ? 4 : 8, compression,
                         {test::rgb(9, 9, 9), test::rgb(200, 9, 9), test::rgb(9, 200, 9)},
                         runs + skips);
}

// `n` times the bytes `b`.
Bytes repeated(const Bytes& b, size_t n) {
    Bytes r;
    for (size_t i = 0; i < n; ++i) r.insert(r.end(), b.begin(), b.end());
    return r;
}

// A grey run-length Targa of w x h: 8 runs of 128 pixels, then raw packets of one pixel up to
// some 770 KB, the rest of the picture not in the file.
Bytes targaRunsThenSingles(uint16_t w, uint16_t h) {
    Bytes b{0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    test::put16le(b, w);
    test::put16le(b, h);
    b.insert(b.end(), {8, 0});
    for (int i = 0; i < 8; ++i) b.insert(b.end(), {0xFF, 40});
    while (b.size() < 770000) b.insert(b.end(), {0, uint8_t(b.size())});
    return b;
}

// A grey TIFF of w x h, 8 bits, in `strips` strips of `compression`, every one of them at the
// one `data` after the directory.
Bytes tiffSharingStrips(uint32_t w, uint32_t h, uint32_t strips, uint16_t compression,
                        const Bytes& data) {
    const uint32_t entries = 10, ifd = 8, arrays = ifd + 2 + 12 * entries + 4;
    const uint32_t at = arrays + 8 * strips;
    Bytes b{'I', 'I', 42, 0};
    test::put32le(b, ifd);
    test::put16le(b, entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        test::put16le(b, tag);
        test::put16le(b, type);
        test::put32le(b, count);
        test::put32le(b, value);
    };
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, compression);
    entry(262, 3, 1, 1); // black is zero
    entry(273, 4, strips, arrays);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, (h + strips - 1) / strips);
    entry(279, 4, strips, arrays + 4 * strips);
    entry(284, 3, 1, 1);
    test::put32le(b, 0);
    for (uint32_t i = 0; i < strips; ++i) test::put32le(b, at);
    for (uint32_t i = 0; i < strips; ++i) test::put32le(b, uint32_t(data.size()));
    return b + data;
}

// A grey run-length Silicon Graphics picture of w x h whose row tables point every row at one
// row of runs that makes a whole row.
Bytes sgiRowsSharingOneRow(uint16_t w, uint16_t h) {
    Bytes b;
    for (uint32_t v : {474u, 0x0101u, 2u, uint32_t(w), uint32_t(h), 1u}) test::put16be(b, v);
    b.resize(512, 0);
    Bytes row;
    for (uint32_t done = 0; done < w; done += 127)
        row.insert(row.end(), {uint8_t(std::min<uint32_t>(127, w - done)), 90});
    row.push_back(0);
    const uint32_t at = 512 + 8 * uint32_t(h);
    for (uint32_t i = 0; i < h; ++i) test::put32be(b, at);
    for (uint32_t i = 0; i < h; ++i) test::put32be(b, uint32_t(row.size()));
    return b + row;
}

// A progressive grey JPEG claiming w x h whose last scan is repeated `scans` times, padded
// with a comment to hold a bit for every block.
Bytes jpegOfManyScans(const test::TempDir& dir, uint16_t w, uint16_t h, size_t scans) {
    const Bytes small = jpegClaiming(dir, w, h, JPEG_PROGRESSIVE, 8);
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < small.size(); ++i)
        if (small[i] == 0xFF && small[i + 1] == 0xDA) lastScan = i;
    const size_t end = small.size() - 2; // its end of image
    Bytes comment{0xFF, 0xFE, 0xFF, 0xFF};
    comment.resize(comment.size() + 0xFFFD, ' ');
    Bytes b(small.begin(), small.begin() + 2);
    b = b + comment + Bytes(small.begin() + 2, small.begin() + end);
    b = b + repeated(Bytes(small.begin() + lastScan, small.begin() + end), scans);
    return b + Bytes{0xFF, 0xD9};
}

// A Pixar header of w x h of the kind `kind` (8 grey, 14 colour, 15 with alpha), then `pixels`.
Bytes pixarOf(uint16_t w, uint16_t h, uint8_t kind, const Bytes& pixels) {
    Bytes b{0x80, 0xE8};
    b.resize(416, 0);
    test::put16le(b, h);
    test::put16le(b, w);
    b.resize(424, 0);
    b.push_back(kind);
    b.resize(1024, 0);
    return b + pixels;
}

// A lossless WebP header of w x h and a few bytes.
Bytes webpLossless(uint32_t w, uint32_t h) {
    Bytes b = bytesOf("RIFF");
    test::put32le(b, 26);
    b = b + bytesOf("WEBPVP8L");
    test::put32le(b, 13);
    b.push_back(0x2F);
    test::put32le(b, (w - 1) | (h - 1) << 14);
    return b + Bytes(9, 0);
}

// A Softimage PIC header of w x h, one channel packet, and a few bytes.
Bytes softimageOf(uint16_t w, uint16_t h) {
    Bytes b;
    test::put32be(b, 0x5380F634u);
    test::put32be(b, 0x40000000u); // version 2.0 as a float
    b.resize(88, ' ');
    b = b + bytesOf("PICT");
    test::put16be(b, w);
    test::put16be(b, h);
    test::put32be(b, 0x3F800000u); // ratio 1.0
    test::put16be(b, 3);           // full frame
    b.resize(104, 0);
    b.insert(b.end(), {0, 8, 2, 0xE0}); // the last packet: 8 bits, mixed runs, red green blue
    return b + Bytes(32, 0);
}

struct Hostile {
    std::string name;
    std::string extension;
    Bytes file;
    std::string reason = "its format needs"; // what the refusal says
};

// A Sun raster header of w x h at 8 bits of the coding `type`, then `data`.
Bytes sunRasterOf(uint32_t w, uint32_t h, uint32_t type, const Bytes& data) {
    Bytes b;
    for (uint32_t v : {0x59a66a95u, w, h, 8u, 0u, type, 0u, 0u}) test::put32be(b, v);
    return b + data;
}

// The same, run-length coded, `runs` its data.
Bytes sunRasterRuns(uint32_t w, uint32_t h, const Bytes& runs) {
    return sunRasterOf(w, h, 2, runs);
}

// Dr. Halo: w x h, then one line whose runs end long before the picture.
Bytes drHaloCut(uint16_t w, uint16_t h) {
    Bytes b;
    test::put16le(b, w);
    test::put16le(b, h);
    test::put16le(b, 0);
    return b + Bytes{4, 0, 0xFF, 9, 0, 0};
}

// Every file declares a picture within the pixel cap that its data cannot make.
std::vector<Hostile> hostileFiles(const test::TempDir& dir) {
    constexpr uint32_t kSide = 16384; // 2^28 pixels: the cap
    const Bytes pngRgba = pngOf(kSide, kSide, 8, 6, kFewZeros);
    const Bytes jpeg = jpegClaiming(dir, kSide, kSide, JPEG_QUALITYGOOD);
    const Bytes progressive = jpegClaiming(dir, kSide, kSide, JPEG_PROGRESSIVE);
    const Bytes radiance =
        bytesOf("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n\x02\x02\x20\x00");
    const Bytes ppmText = bytesOf("P3\n16384 16384\n255\n1 2 3\n");
    const std::string kScans = "more than 256 scans";
    const std::string kByContent = "not read by its content";
    return {
        // FreeImage's PNG and JPEG readers make and clear the whole picture before they find
        // the data missing; libjpeg then fills a JPEG's rest with grey.
        {"PNG, a few bytes of data", "png", pngRgba},
        {"PNG, 16-bit", "png", pngOf(kSide, kSide, 16, 6, kFewZeros)},
        {"PNG, interlaced grey", "png", pngOf(kSide, kSide, 8, 0, kFewZeros, true)},
        {"PNG, 200,000 bytes of data", "png", pngOf(kSide, kSide, 8, 0, Bytes(200000, 0x55))},
        {"PNG under another name", "jng", pngRgba},
        {"MNG holding that PNG", "mng", test::mngFromPng(pngRgba, kSide, kSide)},
        {"JPEG", "jpg", jpeg},
        {"JPEG, progressive", "jpg", progressive},
        {"JPEG, progressive grey", "jpeg", jpegClaiming(dir, kSide, kSide, JPEG_PROGRESSIVE, 8)},
        {"JPEG under another name", "jng", progressive},
        {"JNG", "jng", jngOf(kSide, kSide, jpeg)},
        {"Pixar", "pxr", pixarOf(16000, 16000, 8, {})},
        // Under names that say nothing of the kind, only kinds a check bounds are read.
        {"WebP under another name", "jng", webpLossless(16384, 16384), kByContent},
        {"Softimage PIC, DevIL's", "act", softimageOf(16000, 16000), kByContent},
        {"Sun raster, run-length", "ras", sunRasterRuns(kSide, kSide, {0x80, 0xFF, 7})},
        {"Sun raster converted from IFF", "ras", sunRasterOf(kSide, kSide, 5, {1, 2, 3, 4})},
        // FreeImage reads 4 bytes of each row of 65,540, and makes up the rest.
        {"Sun raster, rows past 16 bits", "ras", sunRasterRuns(65540, 4000, Bytes(16000, 7))},
        // Skips make no pixels: the reader makes the rest black at the whole picture's cost.
        {"BMP RLE8, end of picture", "bmp", bmpRunsThen(40, 16000, 16000, 1, {0, 1})},
        {"BMP RLE4, end of picture", "bmp", bmpRunsThen(40, 16000, 16000, 2, {0, 1})},
        {"BMP RLE8, deltas", "bmp",
         bmpRunsThen(40, 16000, 16000, 1, repeated({0, 2, 255, 255}, 200))},
        {"BMP RLE8, ends of lines", "bmp",
         bmpRunsThen(40, 16000, 16000, 1, repeated({0, 0}, 16000))},
        {"BMP RLE8, version 5 header", "bmp", bmpRunsThen(124, 16000, 16000, 1, {0, 1})},
        {"BMP RLE8, top row first", "bmp", bmpRunsThen(40, 16000, -16000, 1, {0, 1})},
        {"BMP RLE8, cut", "bmp", bmpRunsThen(40, 16000, 16000, 1, {})},
        {"BMP RLE8 under another name", "act", bmpRunsThen(40, 16000, 16000, 1, {0, 1})},
        {"Targa, runs then single pixels", "tga", targaRunsThenSingles(7000, 7000)},
        // Each byte counts once, however many strips point at it.
        {"TIFF, Deflate strips sharing one stream", "tif",
         tiffSharingStrips(16000, 16000, 250, 8, zlibZeros(16000 * 64))},
        {"TIFF, 100,000 LZW strips of a byte", "tif",
         tiffSharingStrips(2000, 100000, 100000, 5, {0x80})},
        {"TIFF strips under another name", "jng",
         tiffSharingStrips(16000, 16000, 250, 8, zlibZeros(16000 * 64))},
        {"Silicon Graphics rows sharing one row", "sgi", sgiRowsSharingOneRow(16000, 16000)},
        // Each scan is a pass over the whole picture.
        {"JPEG of 2,000 scans", "jpg", jpegOfManyScans(dir, 4096, 4096, 2000), kScans},
        {"JPEG of 300 scans, small", "jpg", jpegOfManyScans(dir, 1024, 1024, 300), kScans},
        {"JPEG of 2,000 scans under another name", "jng", jpegOfManyScans(dir, 4096, 4096, 2000),
         kScans},
        {"JPEG of 2,000 scans, DevIL's", "pal", jpegOfManyScans(dir, 4096, 4096, 2000), kScans},
        {"Silicon Graphics rows sharing one row, FreeImage's", "jng",
         sgiRowsSharingOneRow(16000, 16000)},
        {"Dr. Halo, cut", "cut", drHaloCut(kSide, kSide)},
        {"PPM as text", "ppm", ppmText},
        {"PGM as text", "pgm", bytesOf("P2\n16384 16384\n255\n1 2 3\n")},
        {"PBM as text", "pbm", bytesOf("P1\n16384 16384\n1 0 1\n")},
        {"XPM", "xpm",
         bytesOf("/* XPM */\nstatic char *x[] = {\n\"16384 16384 1 1\",\n\"a c #FF0000\",\n"
                 "\"aaaa\"\n};\n")},
        // Formats FreeImage finds by their content.
        {"OpenEXR, zlib", "jng", exrOf(8192, 8192, 3)},
        {"OpenEXR, uncompressed", "jng", exrOf(8192, 8192, 0)},
        {"OpenEXR, chunks sharing one", "jng", exrSharingOneChunk(8192, 8192)},
        {"Radiance", "jng", radiance},
        {"PFM", "jng", bytesOf("PF\n8192 8192\n-1.0\n") + Bytes(64, 0)},
        {"Windows icon", "jng", icoOf(8192, 8192)},
        {"GIF", "jng", gifOf(kSide, kSide)},
        {"Silicon Graphics, FreeImage's", "jng", sgiOf(kSide, kSide)},
        {"DirectDraw surface, FreeImage's", "jng", ddsOf(kSide, kSide)},
        // FreeImage looks for every byte's 'x' until it finds one, past the file's end for ever.
        {"X bitmap", "jng",
         bytesOf("#define x_width 16\n#define x_height 16\nstatic char x_bits[] = {\n0x00,\n};\n")},
        // DevIL, by content.
        {"PNG, DevIL's", "act", pngRgba},
        {"JPEG, DevIL's", "act", jpeg},
        {"JPEG progressive, DevIL's", "pal", progressive},
        {"GIF, DevIL's", "act", gifOf(kSide, kSide)},
        {"Radiance, DevIL's", "act", radiance},
        {"PPM as text, DevIL's", "act", ppmText},
        {"Valve texture, DevIL's", "act", vtfOf(kSide, kSide)},
    };
}

// The decoder's own start-up is counted too (some 8 MiB). AddressSanitizer's decoder takes far
// more for itself, and runs slower: there the refusal's reason says that it came from the header.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif
#else
constexpr bool kMeasured = true;
#endif
constexpr double kMostSeconds = 1.0;
constexpr uint64_t kMostMiB = 256;

TEST(SmallFileBounds, DataThatCannotMakeTheDeclaredPictureIsRefusedAtItsHeader) {
    test::TempDir dir;
    for (const Hostile& h : hostileFiles(dir)) {
        ASSERT_LT(h.file.size(), size_t(1) << 20) << h.name;
        const DecoderCost c =
            loadWatched(test::madeFile(dir, "h." + h.extension, h.file), h.extension);
        EXPECT_FALSE(c.result.ok) << h.name;
        EXPECT_NE(c.result.reason.find(h.reason), std::string::npos)
            << h.name << ": " << c.result.reason;
        if (kMeasured) {
            EXPECT_LT(c.cpuSeconds, kMostSeconds) << h.name;
            EXPECT_LT(c.peakMiB, kMostMiB) << h.name;
        }
    }
}

// FreeImage's reader of run-length Sun rasters keeps the run it is in from one file to the
// next. A file whose last run passes its rows (21 bytes of 231 for 8 pixels) is refused, so the
// next such file, cut after its first byte, starts with its own byte, not the earlier file's; the
// rest is black, and the load says the file is cut.
TEST(SmallFileBounds, RunLengthSunRastersTakeNoRunFromAnEarlierFile) {
    test::TempDir dir;
    AsyncImageLoader loader;
    Bitmap32 got;
    loader.start(test::madeFile(dir, "over.ras", sunRasterRuns(4, 2, {0x80, 20, 231})), "ras");
    LoadResult r = loader.collect(got);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("does not hold what its format needs"), std::string::npos) << r.reason;
    loader.start(test::madeFile(dir, "cut.ras", sunRasterRuns(4, 2, {10})), "ras");
    r = loader.collect(got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(got.pixels == test::pictureOf(4, 2, [](int x, int y) {
                                  return x + y == 0 ? test::grey(10) : 0u;
                              }).pixels);
    EXPECT_NE(r.damage.find("ends before its last pixels"), std::string::npos) << r.damage;
}

// A run-length Sun raster cut in its last run, after the run's count or after its marker,
// reads with the note, and the pixels the file ends before are black: not the marker's value,
// nor the last byte read.
TEST(SmallFileBounds, SunRastersCutInALastRunAreBlackWhereTheyEnd) {
    test::TempDir dir;
    const Bytes whole{10, 20, 30, 40, 0x80, 3, 50};
    auto picture = [](uint32_t last) {
        return test::pictureOf(
            4, 2, [&](int x, int y) { return y == 0 ? test::grey(10 * uint32_t(x + 1)) : last; });
    };
    const struct {
        size_t length;
        Bitmap32 want;
        bool damaged;
    } cases[] = {
        {whole.size(), picture(test::grey(50)), false},
        {whole.size() - 1, picture(0), true},
        {whole.size() - 2, picture(0), true},
    };
    for (const auto& c : cases) {
        AsyncImageLoader loader;
        Bitmap32 got;
        // After a bright picture, so that nothing of it may show.
        loader.start(test::madeFile(dir, "bright.ras", sunRasterRuns(4, 2, {0x80, 7, 250})), "ras");
        ASSERT_TRUE(loader.collect(got).ok);
        loader.start(
            test::madeFile(dir, "cut.ras",
                           sunRasterRuns(4, 2, Bytes(whole.begin(), whole.begin() + c.length))),
            "ras");
        const LoadResult r = loader.collect(got);
        ASSERT_TRUE(r.ok) << c.length << ": " << r.reason;
        EXPECT_TRUE(got.pixels == c.want.pixels) << c.length;
        EXPECT_EQ(r.damage.find("ends before its last pixels") != std::string::npos, c.damaged)
            << c.length << ": " << r.damage;
    }
}

// A Sun raster of 4 x 2 at 8 bits with a colour map of four colours (its reds, then its greens,
// then its blues), uncompressed or run-length coded, cut or whole, reads the same under its own
// name and under one DevIL reads by content: its colours, and black where the file ends.
TEST(SmallFileBounds, SunRastersOfAColourMapReadTheSameByContent) {
    test::TempDir dir;
    const uint32_t colours[4] = {test::rgb(200, 10, 20), test::rgb(30, 190, 40),
                                 test::rgb(50, 60, 180), test::rgb(250, 240, 5)};
    auto file = [&](uint32_t type, const Bytes& data) {
        Bytes b;
        for (uint32_t v : {0x59a66a95u, 4u, 2u, 8u, uint32_t(data.size()), type, 1u, 12u})
            test::put32be(b, v);
        for (int shift : {16, 8, 0})
            for (uint32_t c : colours) b.push_back(uint8_t(c >> shift));
        return b + data;
    };
    auto picture = [&](std::vector<int> indices) {
        return test::pictureOf(4, 2, [&](int x, int y) {
            const int i = indices[size_t(4 * y + x)];
            return i < 0 ? 0u : colours[i];
        });
    };
    const struct {
        std::string name;
        Bytes file;
        Bitmap32 want;
        bool damaged;
    } cases[] = {
        {"uncompressed", file(1, {0, 1, 2, 3, 3, 2, 1, 0}), picture({0, 1, 2, 3, 3, 2, 1, 0}),
         false},
        {"run-length", file(2, {0, 1, 2, 3, 0x80, 3, 2}), picture({0, 1, 2, 3, 2, 2, 2, 2}), false},
        {"run-length, cut", file(2, {0, 1, 2, 3, 0x80, 3}), picture({0, 1, 2, 3, -1, -1, -1, -1}),
         true},
    };
    for (const auto& c : cases)
        for (const std::string extension : {"ras", "act"}) {
            AsyncImageLoader loader;
            Bitmap32 got;
            loader.start(test::madeFile(dir, "s." + extension, c.file), extension);
            const LoadResult r = loader.collect(got);
            ASSERT_TRUE(r.ok) << c.name << " ." << extension << ": " << r.reason;
            EXPECT_TRUE(got.pixels == c.want.pixels) << c.name << " ." << extension;
            EXPECT_EQ(!r.damage.empty(), c.damaged) << c.name << " ." << extension << r.damage;
        }
}

// FreeImage's reader crashed on a Sun raster of 24 or 32 bits with a colour map (found by
// fuzzing): such files are refused, under their own name and under one read by content.
TEST(SmallFileBounds, SunRastersOfMoreThan8BitsWithAColourMapAreRefused) {
    test::TempDir dir;
    for (const uint32_t depth : {24u, 32u})
        for (const std::string extension : {"ras", "jng", "act"}) {
            Bytes b;
            for (uint32_t v : {0x59a66a95u, 4u, 2u, depth, 0u, 1u, 1u, 3u}) test::put32be(b, v);
            b = b + Bytes{10, 20, 30} + Bytes(size_t(depth / 8 * 8), 9);
            AsyncImageLoader loader;
            Bitmap32 got;
            loader.start(test::madeFile(dir, "m." + extension, b), extension);
            const LoadResult r = loader.collect(got);
            EXPECT_FALSE(r.ok) << depth << " ." << extension;
            EXPECT_NE(r.reason.find("its format needs"), std::string::npos)
                << depth << " ." << extension << ": " << r.reason;
        }
}

// A 1 x 1 grey PNG of `depth` bits, level 0x80 (0x8080), whose text is 20 compressed chunks
// (zTXt and iTXt) of 7 MiB each.
Bytes pngWithText(uint8_t depth) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    test::put32be(ihdr, 1);
    test::put32be(ihdr, 1);
    ihdr.insert(ihdr.end(), {depth, 0, 0, 0, 0});
    test::appendChunk(b, "IHDR", ihdr);
    const Bytes text = zlibZeros(7 << 20);
    for (int i = 0; i < 20; ++i) {
        const bool international = i % 2;
        Bytes chunk = bytesOf(international ? "Title" : "Comment");
        chunk.insert(chunk.end(), {0, 1, 0, 0, 0});
        if (!international) chunk.resize(chunk.size() - 3); // a keyword, then method 0
        test::appendChunk(b, international ? "iTXt" : "zTXt", chunk + text);
    }
    const Bytes row = depth == 8 ? Bytes{0, 0x80} : Bytes{0, 0x80, 0x80};
    Bytes packed(64);
    packed.resize(FreeImage_ZLibCompress(packed.data(), DWORD(packed.size()),
                                         const_cast<uint8_t*>(row.data()), DWORD(row.size())));
    test::appendChunk(b, "IDAT", packed);
    test::appendChunk(b, "IEND", {});
    return b;
}

// Text no picture uses is not inflated, whichever reader reads the file: our rows reader
// (8 bits), FreeImage's (16), DevIL's (under a name it reads by content).
TEST(SmallFileBounds, PngTextIsNotInflated) {
    test::TempDir dir;
    const struct {
        std::string name;
        uint8_t depth;
    } cases[] = {{"t.png", 8}, {"s.png", 16}, {"t.act", 8}, {"t.jng", 16}};
    const Bitmap32 grey = test::pictureOf(1, 1, [](int, int) { return test::grey(0x80); });
    for (const auto& c : cases) {
        const Bytes file = pngWithText(c.depth);
        ASSERT_LT(file.size(), size_t(1) << 20);
        const std::string path = test::madeFile(dir, c.name, file);
        const std::string extension = c.name.substr(2);
        const DecoderCost cost = loadWatched(path, extension);
        ASSERT_TRUE(cost.result.ok) << c.name << ": " << cost.result.reason;
        EXPECT_TRUE(cost.result.damage.empty()) << c.name << ": " << cost.result.damage;
        if (kMeasured) {
            EXPECT_LT(cost.cpuSeconds, kMostSeconds / 4) << c.name;
            EXPECT_LT(cost.peakMiB, kMostMiB / 8) << c.name;
        }
        AsyncImageLoader loader;
        Bitmap32 got;
        loader.start(path, extension);
        ASSERT_TRUE(loader.collect(got).ok) << c.name;
        EXPECT_TRUE(got.pixels == grey.pixels) << c.name;
    }
}

// A baseline JPEG of w x h, grey or colour (4:2:0, as cameras write), every block flat: DC
// difference 0 and an end of block, each a one-bit code of a table made for it. Every pixel is
// 128 (0 after the level shift; colour differences 0).
Bytes flatJpeg(uint16_t w, uint16_t h, bool colour) {
    Bytes b{0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    b.resize(b.size() + 64, 1); // one quantisation table of ones
    const uint8_t components = colour ? 3 : 1;
    b.insert(b.end(), {0xFF, 0xC0, 0, uint8_t(8 + 3 * components), 8});
    test::put16be(b, h);
    test::put16be(b, w);
    b.push_back(components);
    for (uint8_t c = 1; c <= components; ++c)
        b.insert(b.end(), {c, uint8_t(colour && c == 1 ? 0x22 : 0x11), 0});
    for (const uint8_t table : {0x00, 0x10}) { // DC 0, AC 0: one code of one bit, for symbol 0
        b.insert(b.end(), {0xFF, 0xC4, 0, 20, table, 1});
        b.resize(b.size() + 15, 0);
        b.push_back(0);
    }
    b.insert(b.end(), {0xFF, 0xDA, 0, uint8_t(6 + 2 * components), components});
    for (uint8_t c = 1; c <= components; ++c) b.insert(b.end(), {c, 0});
    b.insert(b.end(), {0, 63, 0});
    const uint64_t mcus =
        colour ? uint64_t((w + 15) / 16) * ((h + 15) / 16) : uint64_t((w + 7) / 8) * ((h + 7) / 8);
    const uint64_t bits = mcus * (colour ? 6 : 1) * 2;
    b.resize(b.size() + size_t(bits / 8), 0);
    if (bits % 8) b.push_back(uint8_t(0xFF >> (bits % 8))); // padded with ones
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// Pictures of a camera's size, up to the cap, are read within the budget their headers earn,
// however little their files hold.
TEST(SmallFileBounds, CameraSizedPicturesAreRead) {
    test::TempDir dir;
    const struct {
        std::string name;
        uint16_t w, h;
        bool colour;
    } cases[] = {
        {"12 MP", 4000, 3000, true},
        {"50 MP", 8192, 6144, true},
        {"the cap, grey", 16384, 16384, false},
    };
    for (const auto& c : cases) {
        AsyncImageLoader loader;
        loader.setTimeout(120000);
        loader.start(test::madeFile(dir, "c.jpg", flatJpeg(c.w, c.h, c.colour)), "jpg");
        Bitmap32 got;
        const LoadResult r = loader.collect(got);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.reason;
        EXPECT_TRUE(r.damage.empty()) << c.name << ": " << r.damage;
        ASSERT_EQ(got.width, c.w) << c.name;
        ASSERT_EQ(got.height, c.h) << c.name;
        size_t wrong = 0;
        for (int32_t y = 0; y < got.height; ++y) {
            const uint8_t* row = got.row(y);
            for (int32_t x = 0; x < got.width; ++x)
                wrong += row[4 * x] != 128 || row[4 * x + 1] != 128 || row[4 * x + 2] != 128;
        }
        EXPECT_EQ(wrong, 0u) << c.name;
    }
}

// A PNG of w x h pixels of palette entry 0, grey 77: rows of zeros, compressed by zlib.
Bytes greyPalettePng(uint32_t w, uint32_t h) {
    const Bytes raw(size_t(h) * (w + 1), 0);
    Bytes packed(raw.size() / 500 + 1024);
    const int n = FreeImage_ZLibCompress(packed.data(), DWORD(packed.size()),
                                         const_cast<uint8_t*>(raw.data()), DWORD(raw.size()));
    packed.resize(size_t(std::max(n, 0)));
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    test::put32be(ihdr, w);
    test::put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    test::appendChunk(b, "IHDR", ihdr);
    test::appendChunk(b, "PLTE", {77, 77, 77});
    test::appendChunk(b, "IDAT", packed);
    test::appendChunk(b, "IEND", {});
    return b;
}

// Sound files whose data comes near its codec's largest expansion are read: a picture of one
// grey, as PNG (zlib at its best makes more than 1000 bytes of each byte: the bound is 1032) and
// as JPEG (two bits a block with tables made for it: the bound is one).
TEST(SmallFileBounds, SoundFilesNearTheBoundAreRead) {
    test::TempDir dir;
    constexpr int32_t kSide = 2048;
    const Bitmap32 grey = test::pictureOf(kSide, kSide, [](int, int) { return test::grey(77); });
    const size_t blocks = size_t(kSide / 8) * (kSide / 8);
    auto jpeg = [&](int flags) {
        const std::string p = dir.file("written.jpg");
        EXPECT_TRUE(test::writeWithFreeImage(grey, FIF_JPEG, p, flags, 8));
        return test::readBytes(p);
    };
    const struct {
        std::string name;
        Bytes file;
        size_t most; // the file's largest size for the test to be near the bound
    } cases[] = {
        {"g.png", greyPalettePng(kSide, kSide), size_t(kSide) * (kSide + 1) / 1000 + 100},
        {"g.jpg", jpeg(JPEG_OPTIMIZE | JPEG_QUALITYSUPERB), blocks * 2 / 8 + 1000},
        {"p.jpg", jpeg(JPEG_OPTIMIZE | JPEG_PROGRESSIVE | JPEG_QUALITYSUPERB),
         blocks * 2 / 8 + 1000},
    };
    for (const auto& c : cases) {
        EXPECT_LE(c.file.size(), c.most) << c.name;
        const std::string p = test::madeFile(dir, c.name, c.file);
        AsyncImageLoader loader;
        Bitmap32 picture;
        loader.start(p, c.name.substr(2));
        const LoadResult r = loader.collect(picture);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.reason;
        EXPECT_TRUE(picture.pixels == grey.pixels) << c.name;
    }
}

// A Pixar picture whose file holds its pixels is read, top row first; one byte short, refused.
TEST(SmallFileBounds, PixarPicturesTheFileHoldsAreRead) {
    test::TempDir dir;
    const Bytes rgb{10,  20,  30,  40,  50,  60,  70,  80,  90,
                    100, 110, 120, 130, 140, 150, 160, 170, 180};
    const Bitmap32 want = test::pictureOf(3, 2, [&](int x, int y) {
        const size_t i = size_t(3 * (3 * y + x));
        return test::rgb(rgb[i], rgb[i + 1], rgb[i + 2]);
    });
    Bitmap32 got;
    AsyncImageLoader loader;
    loader.start(test::madeFile(dir, "p.pxr", pixarOf(3, 2, 14, rgb)), "pxr");
    LoadResult r = loader.collect(got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(got.pixels == want.pixels);
    loader.start(
        test::madeFile(dir, "cut.pxr", pixarOf(3, 2, 14, Bytes(rgb.begin(), rgb.end() - 1))),
        "pxr");
    r = loader.collect(got);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("shorter than its format needs"), std::string::npos) << r.reason;
}

} // namespace
} // namespace tl
