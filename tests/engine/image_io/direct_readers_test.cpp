// The readers that decode straight into the picture's storage, each against the FreeImage road
// it goes before: every file of a table made by several writers (FreeImage, DevIL, ImageMagick,
// libjpeg-turbo's and libtiff's tools, the libraries themselves, and bytes of our own for what
// none of them writes), and one small file of each kind cut at every length. Where the reader
// takes a file, it must give what the road gives, whole: success or refusal, size, depth,
// damage note and every byte of the picture. Both write into storage holding an earlier
// picture's bytes, so a byte left unwritten shows.
#include "cut_sweep_seeds.h"
#include "engine/image_io/readers/direct_read.h"
#include "engine/image_io/readers/format_size_check.h"
#include "engine/image_io/readers/image_decode.h"
#include "engine/image_io/readers/image_routes.h"
#include "engine/image_io/readers/tiff_read.h"
#include "temp_dir.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

using DirectReader = std::optional<DirectRead> (*)(int, uint64_t, const PixelTarget&);

struct Outcome {
    bool ok = false;
    int32_t width = 0, height = 0, bpp = 0;
    std::string reason, damage;
    std::vector<uint8_t> pixels;
};

// Storage that holds an earlier picture's bytes where it is handed out.
PixelTarget storage(std::vector<uint8_t>& bytes) {
    return [&bytes](int32_t w, int32_t h) {
        bytes.assign(size_t(w) * size_t(h) * 4, 0xA5);
        return bytes.data();
    };
}

Outcome throughRoad(const std::string& path, const std::string& extension) {
    Outcome o;
    const DecodeResult r = DecodeImageFile(*FindImageRoute(extension), path, storage(o.pixels));
    o.ok = r.ok;
    o.width = r.width;
    o.height = r.height;
    o.bpp = r.bpp;
    o.reason = r.reason;
    o.damage = r.damage;
    if (!r.ok) o.pixels.clear();
    return o;
}

// The reader where the pipeline puts it: after the format's header check, which refuses a file
// before any reader sees it. Nothing where the reader leaves the file to the road.
std::optional<Outcome> throughReader(DirectReader reader, FREE_IMAGE_FORMAT format,
                                     const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    fstat(fd, &st);
    const uint64_t size = uint64_t(st.st_size);
    std::string reason;
    const bool refused = RefusedByHeader(ReadFormatNeeds(format, fd, size), size, reason) ||
                         (format == FIF_TIFF && (!CheckTiffHeader(fd, size).refusal.empty() ||
                                                 CheckTiffHeader(fd, size).libtiffReads));
    std::optional<Outcome> o;
    if (!refused) {
        Outcome got;
        if (const std::optional<DirectRead> r = reader(fd, size, storage(got.pixels))) {
            got.ok = r->ok;
            got.width = r->width;
            got.height = r->height;
            got.bpp = r->bpp;
            got.reason = r->reason;
            got.damage = r->damage;
            if (!r->ok) got.pixels.clear();
            o = std::move(got);
        }
    }
    close(fd);
    return o;
}

struct Kind {
    const char* extension;
    FREE_IMAGE_FORMAT format;
    DirectReader reader;
};
const Kind kJpeg{"jpg", FIF_JPEG, ReadJpegRows};
const Kind kBmp{"bmp", FIF_BMP, ReadBmpRows};
const Kind kTarga{"tga", FIF_TARGA, ReadTargaRows};
const Kind kTiff{"tif", FIF_TIFF, ReadTiffRows};
const Kind kPng{"png", FIF_PNG, ReadPngRows};

// Compares the reader with the road on the file; true when the reader took it.
bool sameAsRoad(const Kind& kind, const std::string& path, const std::string& name) {
    const std::optional<Outcome> direct = throughReader(kind.reader, kind.format, path);
    if (!direct) return false;
    const Outcome road = throughRoad(path, kind.extension);
    EXPECT_EQ(direct->ok, road.ok) << name << ": " << road.reason << " / " << direct->reason;
    EXPECT_EQ(direct->reason, road.reason) << name;
    EXPECT_EQ(direct->width, road.width) << name;
    EXPECT_EQ(direct->height, road.height) << name;
    EXPECT_EQ(direct->bpp, road.bpp) << name;
    EXPECT_EQ(direct->damage, road.damage) << name;
    if (direct->pixels != road.pixels) {
        size_t first = 0;
        while (first < std::min(direct->pixels.size(), road.pixels.size()) &&
               direct->pixels[first] == road.pixels[first])
            ++first;
        ADD_FAILURE() << name << ": pixels differ from byte " << first << " of "
                      << road.pixels.size();
    }
    return true;
}

// A picture of colours none alike, with smooth parts and edges: what every coder treats alike
// nowhere.
Bitmap32 varied(int32_t w, int32_t h) {
    return test::pictureOf(w, h, [](int x, int y) {
        const uint32_t n = uint32_t(x * 7919 + y * 104729) * 2654435761u;
        return test::rgb(uint32_t(x * 5 + (n >> 29)) & 255, uint32_t(y * 3 + 40) & 255,
                         uint32_t((x ^ y) * 2 + (n >> 30)) & 255);
    });
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
constexpr const char* kMagick = "/usr/bin/convert-im6.q16";

struct Case {
    std::string name;
    std::string path;
    bool taken; // the reader must take it (else the road alone may)
};

void checkAll(const Kind& kind, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ASSERT_TRUE(std::filesystem::exists(c.path)) << c.name << " was not written";
        const bool took = sameAsRoad(kind, c.path, c.name);
        if (c.taken)
            EXPECT_TRUE(took) << c.name << " was left to the road: "
                              << throughRoad(c.path, kind.extension).reason;
    }
}

// ---- JPEG ----------------------------------------------------------------------------------

// A JPEG written by libjpeg itself from 4-channel samples: inks, as CMYK or YCCK, with Adobe's
// marker or without it.
bool writeInkJpeg(const std::string& path, int32_t w, int32_t h, J_COLOR_SPACE space,
                  bool adobeMarker) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, space);
    c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                row[size_t(x) * 4 + k] = JSAMPLE((x * 9 + y * 5 + k * 60) & 255);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// The file with `bytes` put in at `at`.
std::string withInserted(const test::TempDir& dir, const std::string& name, Bytes file, size_t at,
                         const Bytes& bytes) {
    file.insert(file.begin() + ptrdiff_t(at), bytes.begin(), bytes.end());
    return test::madeFile(dir, name, file);
}

TEST(DirectReaders, JpegAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(77, 45);
    std::vector<Case> cases;
    auto freeImage = [&](const std::string& name, int flags, int bpp) {
        const std::string p = dir.file(name + ".jpg");
        EXPECT_TRUE(test::writeWithFreeImage(picture, FIF_JPEG, p, flags, bpp));
        cases.push_back({"FreeImage " + name, p, true});
        return p;
    };
    const std::string base = freeImage("colour", 0, 24);
    freeImage("superb444", JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444, 24);
    freeImage("422", JPEG_SUBSAMPLING_422, 24);
    freeImage("411", JPEG_SUBSAMPLING_411, 24);
    freeImage("progressive", JPEG_PROGRESSIVE, 24);
    freeImage("grey", 0, 8);
    freeImage("grey progressive", JPEG_PROGRESSIVE, 8);
    {
        const std::string p = dir.file("devil.jpg");
        EXPECT_TRUE(test::writeWithDevil(picture, IL_JPG, p));
        cases.push_back({"DevIL", p, true});
    }
    // libjpeg-turbo's tools from a plain PPM.
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"cjpeg progressive", "-progressive"},
             {"cjpeg grey", "-grayscale"},
             {"cjpeg restarts", "-restart 1"},
             {"cjpeg arithmetic", "-arithmetic"},
             {"cjpeg RGB", "-rgb"},
             {"cjpeg 2x2 smooth", "-sample 2x2 -smooth 30"},
             {"cjpeg 1x2", "-sample 1x2 -quality 40"}}) {
        const std::string p = dir.file("cjpeg" + std::to_string(cases.size()) + ".jpg");
        EXPECT_TRUE(run("cjpeg " + options + " -outfile " + p + " " + ppm)) << name;
        cases.push_back({name, p, true});
    }
    {
        const std::string p = dir.file("jpegtran.jpg");
        EXPECT_TRUE(run("jpegtran -progressive -restart 2 -outfile " + p + " " + base));
        cases.push_back({"jpegtran progressive with restarts", p, true});
    }
    // ImageMagick: inks with Adobe's marker (stored inverted), and its own colour files.
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"ImageMagick CMYK", "-colorspace CMYK"},
             {"ImageMagick 4:4:4", "-sampling-factor 1x1 -quality 95"},
             {"ImageMagick grey", "-colorspace Gray"}}) {
        const std::string p = dir.file("magick" + std::to_string(cases.size()) + ".jpg");
        EXPECT_TRUE(run(std::string(kMagick) + " " + ppm + " " + options + " " + p)) << name;
        cases.push_back({name, p, true});
    }
    for (const auto& [name, space, adobe] : {std::tuple{"CMYK with Adobe's marker", JCS_CMYK, true},
                                             {"CMYK without Adobe's marker", JCS_CMYK, false},
                                             {"YCCK", JCS_YCCK, true}}) {
        const std::string p = dir.file(std::string("inks") + std::to_string(cases.size()) + ".jpg");
        EXPECT_TRUE(writeInkJpeg(p, 45, 31, space, adobe));
        cases.push_back({name, p, true});
    }
    // Damage, as cameras and cut downloads give it.
    const Bytes whole = test::readBytes(base);
    const Bytes progressive = test::readBytes(dir.file("progressive.jpg"));
    cases.push_back(
        {"cut in its scan",
         test::madeFile(dir, "cut.jpg",
                        Bytes(whole.begin(), whole.begin() + ptrdiff_t(whole.size() * 2 / 3))),
         true});
    cases.push_back(
        {"progressive cut in a table (libjpeg fails)",
         test::madeFile(dir, "pcut.jpg",
                        Bytes(progressive.begin(),
                              progressive.begin() + ptrdiff_t(progressive.size() * 4 / 5))),
         false});
    cases.push_back({"bytes before its end",
                     withInserted(dir, "extra.jpg", whole, whole.size() - 2, {1, 2, 3}), true});
    // A marker libjpeg does not know (JPG0) before the tables: FreeImage carries on past it.
    cases.push_back({"unknown marker",
                     withInserted(dir, "unknown.jpg", whole, 2, {0xFF, 0xF0, 0, 4, 0, 0}), true});
    {
        Bytes scrambled = whole;
        for (size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i)
            scrambled[i] = uint8_t(i * 37 % 254);
        cases.push_back({"scrambled scan", test::madeFile(dir, "scrambled.jpg", scrambled), true});
    }
    {
        // An EXIF block whose first directory runs past it.
        Bytes exif{0xFF, 0xE1, 0, 20, 'E', 'x', 'i', 'f', 0, 0, 'I',
                   'I',  0x2A, 0, 8,  0,   0,   0,   40,  0, 1, 2};
        cases.push_back(
            {"damaged EXIF block", withInserted(dir, "exif.jpg", whole, 2, exif), true});
        Bytes cut = test::readBytes(cases.back().path);
        cut.resize(cut.size() * 3 / 4);
        cases.push_back({"damaged EXIF block, cut", test::madeFile(dir, "exifcut.jpg", cut), true});
    }
    // Not JPEG at all, and a frame libjpeg refuses: the road's own reasons.
    cases.push_back({"not a JPEG", test::madeFile(dir, "png.jpg", test::readBytes(ppm)), false});
    {
        Bytes noFrame = whole;
        for (size_t i = 2; i + 1 < noFrame.size(); ++i)
            if (noFrame[i] == 0xFF && noFrame[i + 1] == 0xC0) {
                noFrame[i + 1] = 0xC3; // lossless: libjpeg-turbo 2.1 refuses it
                break;
            }
        cases.push_back({"lossless frame", test::madeFile(dir, "lossless.jpg", noFrame), false});
    }
    checkAll(kJpeg, cases);
}

// ---- BMP -----------------------------------------------------------------------------------

// Rows of `bpp` bits of the picture (indices i % 7 for 8 bits), in file order: bottom first
// unless topFirst, each padded to four bytes.
Bytes bmpRows(const Bitmap32& p, int bpp, bool topFirst) {
    Bytes b;
    for (int32_t i = 0; i < p.height; ++i) {
        const int32_t y = topFirst ? i : p.height - 1 - i;
        const size_t start = b.size();
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* s = p.row(y) + 4 * x;
            if (bpp == 8)
                b.push_back(uint8_t((x + y) % 7));
            else
                b.insert(b.end(), s, s + bpp / 8);
            if (bpp == 32) b.back() = uint8_t(x * 3); // alpha, dropped
        }
        while ((b.size() - start) % 4) b.push_back(0);
    }
    return b;
}

// An OS/2 1.x BMP: the 12-byte core header of 16-bit sizes.
Bytes os2CoreBmp(const Bitmap32& p) {
    const Bytes rows = bmpRows(p, 24, false);
    Bytes b{'B', 'M'};
    test::put32le(b, 26 + uint32_t(rows.size()));
    test::put32le(b, 0);
    test::put32le(b, 26);
    test::put32le(b, 12);
    test::put16le(b, uint32_t(p.width));
    test::put16le(b, uint32_t(p.height));
    test::put16le(b, 1);
    test::put16le(b, 24);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(DirectReaders, BmpAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(37, 23);
    std::vector<Case> cases;
    for (int bpp : {24, 32, 8}) {
        const std::string p = dir.file("fi" + std::to_string(bpp) + ".bmp");
        EXPECT_TRUE(test::writeWithFreeImage(picture, FIF_BMP, p, 0, bpp));
        cases.push_back({"FreeImage " + std::to_string(bpp), p, true});
    }
    {
        const std::string p = dir.file("devil.bmp");
        EXPECT_TRUE(test::writeWithDevil(picture, IL_BMP, p));
        cases.push_back({"DevIL", p, true});
    }
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    for (const auto& [name, options, taken] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"ImageMagick BMP3", "BMP3:", true},
             {"ImageMagick BMP3 palette", "-colors 100 -type Palette -compress None BMP3:", true},
             {"ImageMagick BMP3 run-length palette", "-colors 100 -type Palette BMP3:", false},
             {"ImageMagick BMP2", "BMP2:", true},
             {"ImageMagick BMP (version 5)", "BMP:", false}}) {
        const std::string p = dir.file("magick" + std::to_string(cases.size()) + ".bmp");
        EXPECT_TRUE(run(std::string(kMagick) + " " + ppm + " " + options + p)) << name;
        cases.push_back({name, p, taken});
    }
    const std::vector<uint32_t> five{test::rgb(1, 2, 3), test::rgb(200, 10, 40),
                                     test::rgb(9, 99, 199), test::rgb(255, 255, 0),
                                     test::rgb(0, 128, 255)};
    const int32_t w = picture.width, h = picture.height;
    const struct {
        std::string name;
        Bytes file;
        bool taken;
    } made[] = {
        {"top-down 24", test::bmpFile(40, w, -h, 24, 0, {}, bmpRows(picture, 24, true)), true},
        {"top-down 32", test::bmpFile(40, w, -h, 32, 0, {}, bmpRows(picture, 32, true)), true},
        {"a gap before the rows",
         test::bmpFile(40, w, h, 24, 0, {}, bmpRows(picture, 24, false), 13), true},
        // Five colours declared, indices up to 6: those past the palette grey.
        {"8 bits, a short palette", test::bmpFile(40, w, h, 8, 0, five, bmpRows(picture, 8, false)),
         true},
        {"8 bits top-down", test::bmpFile(40, w, -h, 8, 0, five, bmpRows(picture, 8, true)), true},
        {"OS/2 2.x (FreeImage refuses it)",
         test::bmpFile(64, w, h, 24, 0, {}, bmpRows(picture, 24, false)), false},
        {"OS/2 1.x", os2CoreBmp(picture), true},
        {"version 5", test::bmpFile(124, w, h, 24, 0, {}, bmpRows(picture, 24, false)), false},
        {"cut in its rows",
         test::cutShort(test::bmpFile(40, w, h, 24, 0, {}, bmpRows(picture, 24, false)), 50),
         false},
    };
    for (const auto& m : made)
        cases.push_back(
            {m.name, test::madeFile(dir, "made" + std::to_string(cases.size()) + ".bmp", m.file),
             m.taken});
    checkAll(kBmp, cases);
}

// ---- Targa ---------------------------------------------------------------------------------

// An uncompressed true-colour Targa of the picture: `descriptor` gives the origin (0x20 top
// first, 0x10 right to left), `id` bytes of image ID and a colour map of `mapEntries` 24-bit
// entries come first.
Bytes targaFile(const Bitmap32& p, int bits, uint8_t descriptor, uint8_t id = 0,
                uint16_t mapEntries = 0) {
    Bytes b{id, uint8_t(mapEntries ? 1 : 0), 2};
    test::put16le(b, 0);
    test::put16le(b, mapEntries);
    b.push_back(mapEntries ? 24 : 0);
    test::put16le(b, 0);
    test::put16le(b, 0);
    test::put16le(b, uint32_t(p.width));
    test::put16le(b, uint32_t(p.height));
    b.push_back(uint8_t(bits));
    b.push_back(descriptor | (bits == 32 ? 8 : 0));
    for (uint8_t i = 0; i < id; ++i) b.push_back(uint8_t('a' + i));
    for (uint32_t i = 0; i < mapEntries * 3u; ++i) b.push_back(uint8_t(i));
    for (int32_t i = 0; i < p.height; ++i) {
        const int32_t y = descriptor & 0x20 ? i : p.height - 1 - i;
        for (int32_t j = 0; j < p.width; ++j) {
            const int32_t x = descriptor & 0x10 ? p.width - 1 - j : j;
            const uint8_t* s = p.row(y) + 4 * x;
            b.insert(b.end(), s, s + 3);
            if (bits == 32) b.push_back(uint8_t(x * 5));
        }
    }
    return b;
}

TEST(DirectReaders, TargaAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(37, 23);
    std::vector<Case> cases;
    for (int bpp : {24, 32}) {
        const std::string p = dir.file("fi" + std::to_string(bpp) + ".tga");
        EXPECT_TRUE(test::writeWithFreeImage(picture, FIF_TARGA, p, 0, bpp));
        cases.push_back({"FreeImage " + std::to_string(bpp), p, true});
    }
    {
        const std::string p = dir.file("devil.tga");
        EXPECT_TRUE(test::writeWithDevil(picture, IL_TGA, p));
        cases.push_back({"DevIL", p, false});
    }
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"ImageMagick", "-compress None"},
             {"ImageMagick with alpha", "-alpha set -compress None"}}) {
        const std::string p = dir.file("magick" + std::to_string(cases.size()) + ".tga");
        EXPECT_TRUE(run(std::string(kMagick) + " " + ppm + " " + options + " " + p)) << name;
        cases.push_back({name, p, true});
    }
    for (int bits : {24, 32})
        for (uint8_t descriptor : {0x00, 0x20, 0x10, 0x30}) {
            const std::string name =
                std::to_string(bits) + " bits, origin " + std::to_string(descriptor);
            cases.push_back({name,
                             test::madeFile(dir, "made" + std::to_string(cases.size()) + ".tga",
                                            targaFile(picture, bits, descriptor)),
                             true});
        }
    cases.push_back(
        {"image ID", test::madeFile(dir, "id.tga", targaFile(picture, 24, 0x20, 7)), true});
    cases.push_back({"a colour map",
                     test::madeFile(dir, "map.tga", targaFile(picture, 32, 0x20, 0, 3)), false});
    cases.push_back({"cut in its pixels",
                     test::madeFile(dir, "cut.tga", test::cutShort(targaFile(picture, 24, 0), 40)),
                     false});
    checkAll(kTarga, cases);
}

// ---- TIFF ----------------------------------------------------------------------------------

TEST(DirectReaders, TiffAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(37, 23);
    std::vector<Case> cases;
    for (const auto& [name, flags, bpp] : {std::tuple{"none", TIFF_NONE, 24},
                                           {"LZW", TIFF_LZW, 24},
                                           {"deflate", TIFF_DEFLATE, 24},
                                           {"Adobe deflate", TIFF_ADOBE_DEFLATE, 24},
                                           {"PackBits", TIFF_PACKBITS, 24},
                                           {"32 bits", TIFF_NONE, 32},
                                           {"JPEG", TIFF_JPEG, 24}}) {
        const std::string p = dir.file("fi" + std::to_string(cases.size()) + ".tif");
        EXPECT_TRUE(test::writeWithFreeImage(picture, FIF_TIFF, p, flags, bpp)) << name;
        cases.push_back({std::string("FreeImage ") + name, p, std::string(name) != "JPEG"});
    }
    const std::string plain = cases.front().path;
    for (const auto& [name, options, taken] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"tiffcp LZW with a predictor", "-c lzw:2 -r 5", true},
             {"tiffcp zip, one row a strip", "-c zip -r 1", true},
             {"tiffcp JPEG of RGB", "-c jpeg:r -r 16", true},
             {"tiffcp JPEG of YCbCr", "-c jpeg -r 16", false}}) {
        const std::string p = dir.file("tiffcp" + std::to_string(cases.size()) + ".tif");
        EXPECT_TRUE(run("tiffcp " + options + " " + plain + " " + p)) << name;
        cases.push_back({name, p, taken});
    }
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"ImageMagick LZW", "-compress lzw"},
             {"ImageMagick with alpha", "-alpha set -compress zip"}}) {
        const std::string p = dir.file("magick" + std::to_string(cases.size()) + ".tif");
        EXPECT_TRUE(run(std::string(kMagick) + " " + ppm + " " + options + " " + p)) << name;
        cases.push_back({name, p, true});
    }
    // Strips the file does not hold, or holds damaged: the road's note and pixels.
    const test::TiffParts parts =
        test::tiffParts(37, 23, test::colourLayout(), test::colourSamples, 5);
    {
        test::TiffParts lost = parts;
        lost.offsetOf[2] = 1u << 30; // past the file's end
        cases.push_back(
            {"a strip past the end", test::madeFile(dir, "lost.tif", test::tiffBytes(lost)), true});
    }
    const test::TiffParts lzw = test::compressed(parts, COMPRESSION_LZW, dir.file("scratch.tif"));
    cases.push_back(
        {"LZW, the last strip cut",
         test::madeFile(dir, "lzwcut.tif", test::cutInBlock(lzw, lzw.blocks.size() - 1, 20)),
         true});
    {
        test::TiffParts bad = lzw;
        for (size_t i = 3; i < bad.blocks[1].size(); i += 5) bad.blocks[1][i] ^= 0x5A;
        cases.push_back({"LZW, a strip scrambled",
                         test::madeFile(dir, "lzwbad.tif", test::tiffBytes(bad)), true});
    }
    checkAll(kTiff, cases);
}

// ---- PNG -----------------------------------------------------------------------------------

struct PngMade {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    double gamma = 0;          // none when 0
    bool transparency = false; // a tRNS chunk
};

// A PNG of the picture written by libpng: colour, colour and alpha, grey, or indices into a
// palette of 9 entries.
bool writePng(const std::string& path, const Bitmap32& p, const PngMade& m) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), m.depth, m.colourType,
                 m.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[9];
    for (int i = 0; i < 9; ++i)
        palette[i] = {png_byte(i * 29), png_byte(250 - i * 17), png_byte(i * i * 3)};
    if (m.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 9);
    if (m.gamma > 0) png_set_gAMA(png, info, m.gamma);
    if (m.transparency) {
        png_byte alphas[4] = {0, 80, 160, 240};
        png_color_16 colour{};
        colour.red = p.row(0)[2];
        colour.green = p.row(0)[1];
        colour.blue = p.row(0)[0];
        colour.gray = 9;
        png_set_tRNS(png, info, alphas, m.colourType == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &colour);
    }
    png_write_info(png, info);
    const int channels = m.colourType == PNG_COLOR_TYPE_RGB         ? 3
                         : m.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                    : 1;
    const int bytes = m.depth / 8;
    std::vector<std::vector<png_byte>> rows(size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint8_t* s = p.row(y) + 4 * x;
                const uint8_t v = m.colourType == PNG_COLOR_TYPE_PALETTE ? uint8_t((x + 2 * y) % 9)
                                  : m.colourType == PNG_COLOR_TYPE_GRAY  ? uint8_t(s[1] ^ s[2])
                                  : c < 3                                ? s[2 - c]
                                                                         : uint8_t(x * 7 + y);
                for (int k = 0; k < bytes; ++k) rows[size_t(y)].push_back(uint8_t(v + k * 3));
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

TEST(DirectReaders, PngAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(37, 23);
    std::vector<Case> cases;
    for (int bpp : {24, 32, 8}) {
        const std::string p = dir.file("fi" + std::to_string(bpp) + ".png");
        EXPECT_TRUE(test::writeWithFreeImage(picture, FIF_PNG, p, 0, bpp));
        cases.push_back({"FreeImage " + std::to_string(bpp), p, true});
    }
    {
        const std::string p = dir.file("devil.png");
        EXPECT_TRUE(test::writeWithDevil(picture, IL_PNG, p));
        cases.push_back({"DevIL", p, true});
    }
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    for (const auto& [name, options, taken] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"ImageMagick", "PNG24:", true},
             {"ImageMagick with gamma", "-gamma 0.8 -define png:include-chunk=gAMA PNG24:", true},
             {"ImageMagick palette (with a gamma)", "PNG8:", false},
             {"ImageMagick grey", "-colorspace Gray PNG:", true},
             {"ImageMagick with alpha", "-alpha set PNG32:", true}}) {
        const std::string p = dir.file("magick" + std::to_string(cases.size()) + ".png");
        EXPECT_TRUE(run(std::string(kMagick) + " " + ppm + " " + options + p)) << name;
        cases.push_back({name, p, taken});
    }
    const struct {
        std::string name;
        PngMade m;
        bool taken;
    } made[] = {
        {"colour interlaced", {PNG_COLOR_TYPE_RGB, 8, true}, true},
        {"colour with gamma", {PNG_COLOR_TYPE_RGB, 8, false, 0.45455}, true},
        {"colour with gamma 1", {PNG_COLOR_TYPE_RGB, 8, false, 1.0}, true},
        {"colour with a transparent colour", {PNG_COLOR_TYPE_RGB, 8, false, 0, true}, true},
        {"colour, gamma and a transparent colour", {PNG_COLOR_TYPE_RGB, 8, true, 0.7, true}, true},
        {"alpha interlaced with gamma", {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 0.45455}, true},
        {"grey with gamma", {PNG_COLOR_TYPE_GRAY, 8, false, 0.45455}, true},
        {"grey with a transparent level", {PNG_COLOR_TYPE_GRAY, 8, true, 0, true}, true},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8}, true},
        {"palette with transparency, interlaced", {PNG_COLOR_TYPE_PALETTE, 8, true, 0, true}, true},
        {"palette with gamma", {PNG_COLOR_TYPE_PALETTE, 8, false, 0.5, false}, false},
        {"colour of 16 bits", {PNG_COLOR_TYPE_RGB, 16}, false},
        {"grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, false},
    };
    for (const auto& m : made) {
        const std::string p = dir.file("made" + std::to_string(cases.size()) + ".png");
        EXPECT_TRUE(writePng(p, picture, m.m)) << m.name;
        cases.push_back({m.name, p, m.taken});
    }
    const Bytes whole = test::readBytes(cases.front().path);
    cases.push_back(
        {"cut", test::madeFile(dir, "cut.png", test::cutShort(whole, whole.size() / 3)), false});
    checkAll(kPng, cases);
}

// ---- Every cut of a small file ------------------------------------------------------------

struct Seed {
    const Kind* kind;
    std::string name;
    std::function<std::string(const test::TempDir&)> write;
};

TEST(DirectReaders, EveryCutAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(13, 7);
    const Seed seeds[] = {
        {&kJpeg, "JPEG",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.jpg");
             test::writeWithFreeImage(picture, FIF_JPEG, p, JPEG_QUALITYSUPERB);
             return p;
         }},
        {&kJpeg, "progressive JPEG",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.jpg");
             test::writeWithFreeImage(varied(40, 24), FIF_JPEG, p, JPEG_PROGRESSIVE);
             return p;
         }},
        {&kBmp, "BMP",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.bmp");
             test::writeWithFreeImage(picture, FIF_BMP, p);
             return p;
         }},
        {&kTarga, "Targa",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.tga");
             test::writeWithFreeImage(picture, FIF_TARGA, p);
             return p;
         }},
        {&kTiff, "TIFF",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.tif");
             test::writeWithFreeImage(picture, FIF_TIFF, p, TIFF_LZW);
             return p;
         }},
        {&kPng, "PNG",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.png");
             test::writeWithFreeImage(picture, FIF_PNG, p);
             return p;
         }},
    };
    for (const Seed& s : seeds) {
        const Bytes whole = test::readBytes(s.write(dir));
        ASSERT_FALSE(whole.empty()) << s.name;
        size_t taken = 0;
        for (size_t len = 0; len <= whole.size(); ++len) {
            const std::string p =
                test::madeFile(dir, std::string("cut.") + s.kind->extension,
                               Bytes(whole.begin(), whole.begin() + ptrdiff_t(len)));
            taken += sameAsRoad(*s.kind, p, s.name + " cut to " + std::to_string(len));
            if (len == whole.size())
                EXPECT_TRUE(taken > 0) << s.name << " whole was left to the road";
        }
    }
}

} // namespace
} // namespace tl
