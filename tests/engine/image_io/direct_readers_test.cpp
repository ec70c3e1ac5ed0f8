// The readers that decode straight into the picture's storage, each against the FreeImage road
// it goes before: every file of a table made by several writers (FreeImage, DevIL, ImageMagick,
// libjpeg-turbo's and libtiff's tools, the libraries themselves, and bytes of our own for what
// none of them writes), and one small file of each kind cut at every length. Where the reader
// takes a file, it must give what the road gives, whole: success or refusal, size, depth,
// damage note and every byte of the picture. Both write into storage holding an earlier
// picture's bytes, so a byte left unwritten shows.
#include "cut_sweep_seeds.h"
#include "engine/image_io/decode_path.h"
#include "engine/image_io/readers/rows_read.h"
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

// The whole of one decode as the two paths are compared on it; pixels stay empty unless the decode
// succeeded, so two refusals compare equal whatever each left in its storage.
struct Outcome {
    bool ok = false;
    int32_t width = 0, height = 0, bpp = 0;
    std::string reason, damage;
    std::vector<uint8_t> pixels;
};

// Storage that holds an earlier picture's bytes where it is handed out.
PixelTarget storage(std::vector<uint8_t>& bytes) {
    // The decoder calls this with the picture's size; the storage is refilled with 0xA5 each time,
    // so a byte neither path writes keeps that value, while a byte only one path writes shows as a
    // difference. For 37x23 that is 3404 bytes. The lambda holds `bytes` by reference, so the
    // vector must outlive the decode.
    return [&bytes](int32_t w, int32_t h) {
        bytes.assign(size_t(w) * size_t(h) * 4, 0xA5);
        return bytes.data();
    };
}

// Copies every field of the result, and moves the pixels in only when r.ok is set.
Outcome outcomeOf(const DecodeResult& r, std::vector<uint8_t> pixels) {
    Outcome o;
    o.ok = r.ok;
    o.width = r.width;
    o.height = r.height;
    o.bpp = r.bpp;
    o.reason = r.reason;
    o.damage = r.damage;
    if (r.ok) o.pixels = std::move(pixels);
    return o;
}

// The road without the rows readers.
Outcome throughRoad(const std::string& path, const std::string& extension) {
    std::vector<uint8_t> pixels;
    // The switch is global: it is turned back on straight after this one decode, because
    // throughReader and every later decode count on the rows readers being in use.
    UseRowsReadersForTests(false);
    const DecodeResult r = DecodeImagePath(path, extension, storage(pixels));
    UseRowsReadersForTests(true);
    return outcomeOf(r, std::move(pixels));
}

// The pipeline as it runs: where the rows reader took the file, what it gave; nothing where it
// left the file to the road (or the header check refused it first).
std::optional<Outcome> throughReader(const std::string& path, const std::string& extension) {
    std::vector<uint8_t> pixels;
    // The rows-read counter taken before the decode; if it has not moved afterwards, no rows
    // reader took the file, so the result is the road's and nothing is returned.
    const uint64_t before = RowsReadsForTests();
    const DecodeResult r = DecodeImagePath(path, extension, storage(pixels));
    if (RowsReadsForTests() == before) return std::nullopt;
    return outcomeOf(r, std::move(pixels));
}

// Only the extension handed to DecodeImagePath; the constants below are shared by the tables and
// by the cut sweep, whose seeds point at them.
struct Kind {
    const char* extension;
};
const Kind kJpeg{"jpg"};
const Kind kBmp{"bmp"};
const Kind kTarga{"tga"};
const Kind kTiff{"tif"};
const Kind kPng{"png"};

// Compares the reader with the road on the file; true when the reader took it.
bool sameAsRoad(const Kind& kind, const std::string& path, const std::string& name) {
    // The reader runs first; when it declined the file there is nothing to compare, and the road
    // is not run at all.
    const std::optional<Outcome> direct = throughReader(path, kind.extension);
    if (!direct) return false;
    const Outcome road = throughRoad(path, kind.extension);
    EXPECT_EQ(direct->ok, road.ok) << name << ": " << road.reason << " / " << direct->reason;
    EXPECT_EQ(direct->reason, road.reason) << name;
    EXPECT_EQ(direct->width, road.width) << name;
    EXPECT_EQ(direct->height, road.height) << name;
    EXPECT_EQ(direct->bpp, road.bpp) << name;
    EXPECT_EQ(direct->damage, road.damage) << name;
    // Rather than printing both vectors, reports the first differing byte; the scan stops at the
    // shorter length, so when only the sizes differ, `first` is that shorter size.
    if (direct->pixels != road.pixels) {
        size_t first = 0;
        while (first < std::min(direct->pixels.size(), road.pixels.size()) &&
               direct->pixels[first] == road.pixels[first])
            ++first;
        ADD_FAILURE() << name << ": pixels differ from byte " << first << " of "
                      << road.pixels.size();
    }
    // True means only that the reader took the file, even when some expectation above failed.
    return true;
}

// A picture of colours none alike, with smooth parts and edges: what every coder treats alike
// nowhere.
Bitmap32 varied(int32_t w, int32_t h) {
    return test::pictureOf(w, h, [](int x, int y) {
        // The product wraps in 32 bits; n >> 29 adds 0 to 7 to red and n >> 30 adds 0 to 3 to
        // blue, so neighbouring pixels differ slightly. At (0, 0) n is 0 and the colour is rgb(0,
        // 40, 0).
        const uint32_t n = uint32_t(x * 7919 + y * 104729) * 2654435761u;
        return test::rgb(uint32_t(x * 5 + (n >> 29)) & 255, uint32_t(y * 3 + 40) & 255,
                         uint32_t((x ^ y) * 2 + (n >> 30)) & 255);
    });
}

bool run(const std::string& command) {
    // The command's output is discarded; true only when the shell reports status 0, so a tool that
    // is missing or fails gives false and tool() records a failure.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
constexpr const char* kMagick = "/usr/bin/convert-im6.q16";

// One file of a table. When `taken` is false the reader may decline the file; either way, whenever
// it does take the file, its outcome must match the road's.
struct Case {
    std::string name;
    std::string path;
    bool taken; // the reader must take it (else the road alone may)
};

// The files of one kind's table, each written into a folder of their own under a fresh name.
class Files {
public:
    // Writes the picture once as a raw PPM in the folder, the input for cjpeg and ImageMagick.
    // dir_ is declared before ppm_, so it exists when ppm_ is built from it.
    Files(const char* extension, Bitmap32 picture)
        : extension_(extension), picture_(std::move(picture)), ppm_(dir_.file("in.ppm")) {
        EXPECT_TRUE(test::writeWithFreeImage(picture_, FIF_PPMRAW, ppm_));
    }
    const test::TempDir& dir() const { return dir_; }
    const std::string& ppm() const { return ppm_; }
    const std::vector<Case>& cases() const { return cases_; }

    // Gives the path back so a table can keep a file as input for later cases, as the JPEG, TIFF
    // and PNG tables do.
    std::string add(const std::string& name, const std::string& path, bool taken) {
        cases_.push_back({name, path, taken});
        return path;
    }
    std::string bytes(const std::string& name, const Bytes& file, bool taken) {
        return add(name, test::madeFile(dir_, fresh(), file), taken);
    }
    // Any FreeImage writing failure is recorded, but the case is still added; checkAll then stops
    // on the missing file.
    std::string freeImage(const std::string& name, FREE_IMAGE_FORMAT format, int flags, int bpp,
                          bool taken = true) {
        const std::string p = dir_.file(fresh());
        EXPECT_TRUE(test::writeWithFreeImage(picture_, format, p, flags, bpp)) << name;
        return add("FreeImage " + name, p, taken);
    }
    std::string devil(ILenum type, bool taken) {
        const std::string p = dir_.file(fresh());
        EXPECT_TRUE(test::writeWithDevil(picture_, type, p));
        // Every DevIL case has the same name, which is enough because each kind's table writes
        // exactly one.
        return add("DevIL", p, taken);
    }
    // A file written by a command line, "OUT" in it standing for the file's path.
    std::string tool(const std::string& name, std::string command, bool taken) {
        const std::string p = dir_.file(fresh());
        // Only the first "OUT" is replaced with the path.
        command.replace(command.find("OUT"), 3, p);
        EXPECT_TRUE(run(command)) << name;
        return add(name, p, taken);
    }
    // ImageMagick's writing of the picture: `options`, then the file's path (after a format's
    // prefix, where the options end with one).
    std::string magick(const std::string& name, const std::string& options, bool taken) {
        // The options end either with a space or with a format prefix such as "BMP3:", and the
        // path follows with no space, so a prefix attaches to the output file.
        return tool("ImageMagick " + name,
                    std::string(kMagick) + " " + ppm_ + " " + options + "OUT", taken);
    }

private:
    // Names are numbered by the count of cases so far, and each file named here adds a case, so
    // names never repeat within one Files.
    std::string fresh() const { return "f" + std::to_string(cases_.size()) + "." + extension_; }
    test::TempDir dir_;
    std::string extension_;
    Bitmap32 picture_;
    std::string ppm_;
    std::vector<Case> cases_;
};

// Cases are checked in the order they were added; the ASSERT stops the whole kind at the first
// file that was not written.
void checkAll(const Kind& kind, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ASSERT_TRUE(std::filesystem::exists(c.path)) << c.name << " was not written";
        const bool took = sameAsRoad(kind, c.path, c.name);
        if (c.taken) {
            // For the message, the road is run a second time just to report why the reader might
            // have declined.
            EXPECT_TRUE(took) << c.name << " was left to the road: "
                              << throughRoad(c.path, kind.extension).reason;
        }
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
    // jpeg_std_error's handler ends the program on a libjpeg error, so a failed write here does
    // not return false.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    // in_color_space must be set before jpeg_set_defaults, which chooses its defaults from it;
    // jpeg_set_colorspace then picks the stored space, CMYK or YCCK.
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, space);
    // Set after jpeg_set_colorspace, which turns the Adobe marker on for CMYK and YCCK; overriding
    // it afterwards gives the file with no marker.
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
Bytes inserted(Bytes file, size_t at, const Bytes& bytes) {
    // `at` must be no more than the file's size; the new bytes come just before the byte at `at`.
    file.insert(file.begin() + ptrdiff_t(at), bytes.begin(), bytes.end());
    return file;
}

TEST(DirectReaders, JpegAsTheRoad) {
    Files f("jpg", varied(77, 45));
    // Kept as the source for jpegtran and for every damaged variant below.
    const std::string base = f.freeImage("colour", FIF_JPEG, 0, 24);
    f.freeImage("superb 4:4:4", FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444, 24);
    f.freeImage("4:2:2", FIF_JPEG, JPEG_SUBSAMPLING_422, 24);
    f.freeImage("4:1:1", FIF_JPEG, JPEG_SUBSAMPLING_411, 24);
    // Kept for the progressive file cut inside a table.
    const std::string progressive = f.freeImage("progressive", FIF_JPEG, JPEG_PROGRESSIVE, 24);
    f.freeImage("grey", FIF_JPEG, 0, 8);
    f.freeImage("grey progressive", FIF_JPEG, JPEG_PROGRESSIVE, 8);
    f.devil(IL_JPG, true);
    for (const auto& [name, options] :
         std::vector<std::pair<std::string, std::string>>{{"progressive", "-progressive"},
                                                          {"grey", "-grayscale"},
                                                          {"restarts", "-restart 1"},
                                                          {"arithmetic", "-arithmetic"},
                                                          {"RGB", "-rgb"},
                                                          {"2x2 smooth", "-sample 2x2 -smooth 30"},
                                                          {"1x2", "-sample 1x2 -quality 40"}})
        f.tool("cjpeg " + name, "cjpeg " + options + " -outfile OUT " + f.ppm(), true);
    // jpegtran rewrites the baseline file losslessly as progressive, adding a restart marker every
    // two rows of blocks.
    f.tool("jpegtran progressive with restarts",
           "jpegtran -progressive -restart 2 -outfile OUT " + base, true);
    // Inks with Adobe's marker (stored inverted), and ImageMagick's own colour files.
    f.magick("CMYK", "-colorspace CMYK ", true);
    f.magick("4:4:4", "-sampling-factor 1x1 -quality 95 ", true);
    f.magick("grey", "-colorspace Gray ", true);
    for (const auto& [name, space, adobe] : {std::tuple{"CMYK with Adobe's marker", JCS_CMYK, true},
                                             {"CMYK without Adobe's marker", JCS_CMYK, false},
                                             {"YCCK", JCS_YCCK, true}}) {
        // Named from the colour space's value and the marker flag, so each of the three ink files
        // gets a distinct name.
        const std::string p = f.dir().file(std::string("inks") + std::to_string(int(space)) +
                                           (adobe ? "a" : "") + ".jpg");
        EXPECT_TRUE(writeInkJpeg(p, 45, 31, space, adobe));
        f.add(name, p, true);
    }
    // Damage, as cameras and cut downloads give it.
    const Bytes whole = test::readBytes(base);
    const Bytes layered = test::readBytes(progressive);
    // Keeps the first two thirds of the bytes, a cut that falls inside the entropy-coded scan.
    f.bytes("cut in its scan",
            Bytes(whole.begin(), whole.begin() + ptrdiff_t(whole.size() * 2 / 3)), true);
    f.bytes("progressive cut in a table (libjpeg fails)",
            Bytes(layered.begin(), layered.begin() + ptrdiff_t(layered.size() * 4 / 5)), false);
    // The three bytes land just before the file's last two bytes.
    f.bytes("bytes before its end", inserted(whole, whole.size() - 2, {1, 2, 3}), true);
    // A marker libjpeg does not know (JPG0) before the tables: FreeImage carries on past it.
    f.bytes("unknown marker", inserted(whole, 2, {0xFF, 0xF0, 0, 4, 0, 0}), true);
    {
        Bytes scrambled = whole;
        // The values stay below 254, so no 0xFF is written and no false marker appears in the
        // scan.
        for (size_t i = whole.size() / 2; i < whole.size() / 2 + 40; ++i)
            scrambled[i] = uint8_t(i * 37 % 254);
        f.bytes("scrambled scan", scrambled, true);
    }
    {
        // An EXIF block whose first directory runs past it.
        const Bytes exif = inserted(whole, 2, {0xFF, 0xE1, 0, 20, 'E', 'x', 'i', 'f', 0, 0, 'I',
                                               'I',  0x2A, 0, 8,  0,   0,   0,   40,  0, 1, 2});
        f.bytes("damaged EXIF block", exif, true);
        f.bytes("damaged EXIF block, cut",
                Bytes(exif.begin(), exif.begin() + ptrdiff_t(exif.size() * 3 / 4)), true);
    }
    // Not JPEG at all, and a frame libjpeg refuses: the road's own reasons.
    f.bytes("not a JPEG", test::readBytes(f.ppm()), false);
    {
        Bytes lossless = whole;
        // The search starts past the two-byte start marker and changes only the first FF C0 pair
        // it finds.
        for (size_t i = 2; i + 1 < lossless.size(); ++i)
            if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) {
                lossless[i + 1] = 0xC3; // libjpeg-turbo 2.1 refuses it
                break;
            }
        f.bytes("lossless frame", lossless, false);
    }
    checkAll(kJpeg, f.cases());
}

// ---- BMP -----------------------------------------------------------------------------------

// Rows of `bpp` bits of the picture (indices i % 7 for 8 bits), in file order: bottom first
// unless topFirst, each padded to four bytes.
Bytes bmpRows(const Bitmap32& p, int bpp, bool topFirst) {
    // At 24 bits the first three bytes of each stored pixel are copied; at 32 all four are. For 37
    // pixels, a 24-bit row of 111 bytes is padded to 112, and an 8-bit row of 37 to 40.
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
            // The fourth byte just pushed is overwritten with x * 3.
            if (bpp == 32) b.back() = uint8_t(x * 3); // alpha, dropped
        }
        while ((b.size() - start) % 4) b.push_back(0);
    }
    return b;
}

// An OS/2 1.x BMP: the 12-byte core header of 16-bit sizes.
Bytes os2CoreBmp(const Bitmap32& p) {
    // A 14-byte file header plus the 12-byte core header puts the rows at offset 26. For 37x23 the
    // rows take 112 x 23 = 2576 bytes, so the file size field is 2602.
    const Bytes rows = bmpRows(p, 24, false);
    Bytes b{'B', 'M'};
    test::put32le(b, 26 + uint32_t(rows.size()));
    test::put32le(b, 0);
    test::put32le(b, 26);
    // Core header: its size (12), then 16-bit width and height, one plane and 24 bits. The height
    // is positive, so the rows are bottom first, as built above.
    test::put32le(b, 12);
    test::put16le(b, uint32_t(p.width));
    test::put16le(b, uint32_t(p.height));
    test::put16le(b, 1);
    test::put16le(b, 24);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(DirectReaders, BmpAsTheRoad) {
    const Bitmap32 picture = varied(37, 23);
    Files f("bmp", picture);
    // FreeImage writes the same picture at 24, 32 and 8 bits.
    for (int bpp : {24, 32, 8}) f.freeImage(std::to_string(bpp), FIF_BMP, 0, bpp);
    f.devil(IL_BMP, true);
    f.magick("BMP3", "BMP3:", true);
    f.magick("BMP3 palette", "-colors 100 -type Palette -compress None BMP3:", true);
    f.magick("BMP3 run-length palette", "-colors 100 -type Palette BMP3:", false);
    f.magick("BMP2", "BMP2:", true);
    f.magick("BMP (version 5)", "BMP:", false);
    // Only five colours, while the 8-bit rows use indices up to 6.
    const std::vector<uint32_t> five{test::rgb(1, 2, 3), test::rgb(200, 10, 40),
                                     test::rgb(9, 99, 199), test::rgb(255, 255, 0),
                                     test::rgb(0, 128, 255)};
    const int32_t w = picture.width, h = picture.height;
    const Bytes bottomUp = bmpRows(picture, 24, false);
    // A negative height is BMP's mark of top-down rows, so these rows are built top first.
    f.bytes("top-down 24", test::bmpFile(40, w, -h, 24, 0, {}, bmpRows(picture, 24, true)), true);
    f.bytes("top-down 32", test::bmpFile(40, w, -h, 32, 0, {}, bmpRows(picture, 32, true)), true);
    f.bytes("a gap before the rows", test::bmpFile(40, w, h, 24, 0, {}, bottomUp, 13), true);
    // Five colours declared, indices up to 6: those past the palette grey.
    f.bytes("8 bits, a short palette",
            test::bmpFile(40, w, h, 8, 0, five, bmpRows(picture, 8, false)), true);
    f.bytes("8 bits top-down", test::bmpFile(40, w, -h, 8, 0, five, bmpRows(picture, 8, true)),
            true);
    f.bytes("OS/2 1.x", os2CoreBmp(picture), true);
    // The header size field tells the versions apart: 40 here and elsewhere, 64 for OS/2 2.x and
    // 124 for version 5.
    f.bytes("OS/2 2.x (FreeImage refuses it)", test::bmpFile(64, w, h, 24, 0, {}, bottomUp), false);
    f.bytes("version 5", test::bmpFile(124, w, h, 24, 0, {}, bottomUp), false);
    f.bytes("cut in its rows", test::cutShort(test::bmpFile(40, w, h, 24, 0, {}, bottomUp), 50),
            false);
    checkAll(kBmp, f.cases());
}

// ---- Targa ---------------------------------------------------------------------------------

// An uncompressed true-colour Targa of the picture: `descriptor` gives the origin (0x20 top
// first, 0x10 right to left), `id` bytes of image ID and a colour map of `mapEntries` 24-bit
// entries come first.
Bytes targaFile(const Bitmap32& p, int bits, uint8_t descriptor, uint8_t id = 0,
                uint16_t mapEntries = 0) {
    // An 18-byte header: ID length, colour map present or not, image type 2 (uncompressed true
    // colour), the map's first index and length, 24-bit map entries, an origin of (0, 0), width,
    // height, bits and descriptor.
    Bytes b{id, uint8_t(mapEntries ? 1 : 0), 2};
    test::put16le(b, 0);
    test::put16le(b, mapEntries);
    b.push_back(mapEntries ? 24 : 0);
    test::put16le(b, 0);
    test::put16le(b, 0);
    test::put16le(b, uint32_t(p.width));
    test::put16le(b, uint32_t(p.height));
    b.push_back(uint8_t(bits));
    // The descriptor's low bits give the alpha bits: 8 for 32-bit pixels.
    b.push_back(descriptor | (bits == 32 ? 8 : 0));
    for (uint8_t i = 0; i < id; ++i) b.push_back(uint8_t('a' + i));
    // Map entries are just counting bytes; a true-colour image carries the map without using it.
    for (uint32_t i = 0; i < mapEntries * 3u; ++i) b.push_back(uint8_t(i));
    for (int32_t i = 0; i < p.height; ++i) {
        // Pixels go out in the order the descriptor declares: top row first when 0x20 is set, and
        // each row right to left when 0x10 is set.
        const int32_t y = descriptor & 0x20 ? i : p.height - 1 - i;
        for (int32_t j = 0; j < p.width; ++j) {
            const int32_t x = descriptor & 0x10 ? p.width - 1 - j : j;
            const uint8_t* s = p.row(y) + 4 * x;
            b.insert(b.end(), s, s + 3);
            // The alpha byte is x * 5.
            if (bits == 32) b.push_back(uint8_t(x * 5));
        }
    }
    return b;
}

TEST(DirectReaders, TargaAsTheRoad) {
    const Bitmap32 picture = varied(37, 23);
    Files f("tga", picture);
    for (int bpp : {24, 32}) f.freeImage(std::to_string(bpp), FIF_TARGA, 0, bpp);
    f.devil(IL_TGA, false);
    f.magick("", "-compress None ", true);
    f.magick("with alpha", "-alpha set -compress None ", true);
    for (int bits : {24, 32})
        for (uint8_t descriptor : {0x00, 0x20, 0x10, 0x30})
            f.bytes(std::to_string(bits) + " bits, origin " + std::to_string(descriptor),
                    targaFile(picture, bits, descriptor), true);
    f.bytes("image ID", targaFile(picture, 24, 0x20, 7), true);
    f.bytes("a colour map", targaFile(picture, 32, 0x20, 0, 3), false);
    f.bytes("cut in its pixels", test::cutShort(targaFile(picture, 24, 0), 40), false);
    checkAll(kTarga, f.cases());
}

// ---- TIFF ----------------------------------------------------------------------------------

TEST(DirectReaders, TiffAsTheRoad) {
    Files f("tif", varied(37, 23));
    // Kept uncompressed as the input for tiffcp.
    const std::string plain = f.freeImage("none", FIF_TIFF, TIFF_NONE, 24);
    f.freeImage("LZW", FIF_TIFF, TIFF_LZW, 24);
    f.freeImage("deflate", FIF_TIFF, TIFF_DEFLATE, 24);
    f.freeImage("Adobe deflate", FIF_TIFF, TIFF_ADOBE_DEFLATE, 24);
    f.freeImage("PackBits", FIF_TIFF, TIFF_PACKBITS, 24);
    f.freeImage("32 bits", FIF_TIFF, TIFF_NONE, 32);
    f.freeImage("JPEG (YCbCr)", FIF_TIFF, TIFF_JPEG, 24, false);
    // In tiffcp, "-r" sets the rows per strip, and "lzw:2" adds the horizontal predictor.
    f.tool("tiffcp LZW with a predictor", "tiffcp -c lzw:2 -r 5 " + plain + " OUT", true);
    f.tool("tiffcp zip, one row a strip", "tiffcp -c zip -r 1 " + plain + " OUT", true);
    f.tool("tiffcp JPEG of RGB", "tiffcp -c jpeg:r -r 16 " + plain + " OUT", true);
    f.tool("tiffcp JPEG of YCbCr", "tiffcp -c jpeg -r 16 " + plain + " OUT", false);
    f.magick("LZW", "-compress lzw ", true);
    f.magick("with alpha", "-alpha set -compress zip ", true);
    // Strips the file does not hold, or holds damaged: the road's note and pixels.
    const test::TiffParts parts =
        test::tiffParts(37, 23, test::colourLayout(), test::colourSamples, 5);
    test::TiffParts lost = parts;
    // Only strip 2 points away; the other strips stay readable.
    lost.offsetOf[2] = 1u << 30; // past the file's end
    f.bytes("a strip past the end", test::tiffBytes(lost), true);
    // Compressed through a scratch file in the same folder; the strips come back as blocks that
    // can be damaged one at a time.
    const test::TiffParts lzw =
        test::compressed(parts, COMPRESSION_LZW, f.dir().file("scratch.tif"));
    f.bytes("LZW, the last strip cut", test::cutInBlock(lzw, lzw.blocks.size() - 1, 20), true);
    test::TiffParts scrambled = lzw;
    // Every fifth byte of strip 1's compressed data, from byte 3 on, is XORed with 0x5A.
    for (size_t i = 3; i < scrambled.blocks[1].size(); i += 5) scrambled.blocks[1][i] ^= 0x5A;
    f.bytes("LZW, a strip scrambled", test::tiffBytes(scrambled), true);
    checkAll(kTiff, f.cases());
}

// ---- PNG -----------------------------------------------------------------------------------

struct PngMade {
    // The defaults are 8-bit RGB, not interlaced, with no gAMA and no tRNS; the table below fills
    // the fields in this order.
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
    // libpng jumps back here on an error; the structures are destroyed and the file is closed
    // before returning false.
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
    // For a palette, the four alphas apply to indices 0 to 3. For other types the count is 0 and
    // the colour gives the transparent value: the first pixel's red, green and blue, or grey level
    // 9.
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
    // Grey and palette images take one sample per pixel.
    const int channels = m.colourType == PNG_COLOR_TYPE_RGB          ? 3
                         : m.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : m.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
    const int bytes = m.depth / 8;
    std::vector<std::vector<png_byte>> rows(size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint8_t* s = p.row(y) + 4 * x;
                // Samples are palette index (x + 2y) mod 9, grey s[1] ^ s[2], or red, green, blue
                // taken from stored bytes 2, 1, 0; alpha is x * 7 + y.
                const uint8_t v = m.colourType == PNG_COLOR_TYPE_PALETTE ? uint8_t((x + 2 * y) % 9)
                                  : m.colourType == PNG_COLOR_TYPE_GRAY  ? uint8_t(s[1] ^ s[2])
                                  : c < 3                                ? s[2 - c]
                                                                         : uint8_t(x * 7 + y);
                // At 16 bits each sample is two bytes, v then v + 3; v = 10 gives 10, 13.
                for (int k = 0; k < bytes; ++k) rows[size_t(y)].push_back(uint8_t(v + k * 3));
            }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // png_write_image makes the Adam7 passes itself when the header declares interlacing.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

TEST(DirectReaders, PngAsTheRoad) {
    const Bitmap32 picture = varied(37, 23);
    Files f("png", picture);
    const std::string plain = f.freeImage("24", FIF_PNG, 0, 24);
    f.freeImage("32", FIF_PNG, 0, 32);
    f.freeImage("8", FIF_PNG, 0, 8);
    f.devil(IL_PNG, true);
    f.magick("", "PNG24:", true);
    f.magick("with gamma", "-gamma 0.8 -define png:include-chunk=gAMA PNG24:", true);
    f.magick("palette (with a gamma)", "PNG8:", false);
    f.magick("grey", "-colorspace Gray PNG:", true);
    f.magick("with alpha", "-alpha set PNG32:", true);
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
        // Named from the case count, so each made file gets its own name.
        const std::string p = f.dir().file("made" + std::to_string(f.cases().size()) + ".png");
        EXPECT_TRUE(writePng(p, picture, m.m)) << m.name;
        f.add(m.name, p, m.taken);
    }
    const Bytes whole = test::readBytes(plain);
    // Only the first third of the bytes is kept.
    f.bytes("cut", test::cutShort(whole, whole.size() / 3), false);
    checkAll(kPng, f.cases());
}

// ---- Every cut of a small file ------------------------------------------------------------

struct Seed {
    const Kind* kind;
    std::string name;
    // Writes the seed file into the given folder and returns its path.
    std::function<std::string(const test::TempDir&)> write;
};

TEST(DirectReaders, EveryCutAsTheRoad) {
    test::TempDir dir;
    const Bitmap32 picture = varied(13, 7);
    const Seed seeds[] = {
        {&kJpeg, "JPEG",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.jpg");
             // The writer's result is not checked here; an empty or missing file fails the ASSERT
             // below.
             test::writeWithFreeImage(picture, FIF_JPEG, p, JPEG_QUALITYSUPERB);
             return p;
         }},
        {&kJpeg, "progressive JPEG",
         [&](const test::TempDir& d) {
             const std::string p = d.file("s.jpg");
             // A larger picture of its own, 40x24.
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
        // Each seed is read in full before the next one writes, so the two JPEG seeds can share
        // the name s.jpg.
        const Bytes whole = test::readBytes(s.write(dir));
        ASSERT_FALSE(whole.empty()) << s.name;
        size_t taken = 0;
        // Every length from 0 to the whole file is tried, so both the empty file and the whole
        // file are included; each cut overwrites the same cut file.
        for (size_t len = 0; len <= whole.size(); ++len) {
            const std::string p =
                test::madeFile(dir, std::string("cut.") + s.kind->extension,
                               Bytes(whole.begin(), whole.begin() + ptrdiff_t(len)));
            // Counts the lengths the reader took.
            taken += sameAsRoad(*s.kind, p, s.name + " cut to " + std::to_string(len));
            // Checked once, at the last length: the count covers the whole file and every cut
            // before it.
            if (len == whole.size()) {
                EXPECT_TRUE(taken > 0) << s.name << " whole was left to the road";
            }
        }
    }
}

} // namespace
} // namespace tl
