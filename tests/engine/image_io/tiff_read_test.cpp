// TIFF files FreeImage refuses, read by libtiff in the decoder program: whole pictures, every
// pixel's value distinct, so that no misplaced or repeated strip or tile can pass; libtiff's word
// on damaged files; and hostile headers refused before anything is allocated. (Damaged, cut and
// skipping files of libtiff's roads after a bright picture: reader_roads_test.cpp.)
#include "engine/image_io/image_loader.h"
#include "engine/image_io/readers/tiff_read.h"
#include "temp_dir.h"
#include "tiff_fixtures.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;
using test::colourAt;
using test::colourLayout;
using test::colourSamples;
using test::cutShort;
using test::grey;
using test::greyLayout;
using test::greyLevel;
using test::greySamples;
using test::pictureOf;
using test::rgb;
using test::TiffLayout;
using test::TiffParts;
using test::TiffValue;

// What a batch loaded before: a colour no fixture holds.
constexpr uint32_t kBright = rgb(0xF8, 0xF4, 0xF0);

// The first pixel where two pictures differ, for the failure message.
std::string firstDifference(const Bitmap32& got, const Bitmap32& want) {
    if (got.width != want.width || got.height != want.height)
        return std::to_string(got.width) + " x " + std::to_string(got.height) + " instead of " +
               std::to_string(want.width) + " x " + std::to_string(want.height);
    for (int32_t y = 0; y < want.height; ++y)
        for (int32_t x = 0; x < want.width; ++x)
            if (test::bgrAt(got, x, y) != test::bgrAt(want, x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06x, not %06x", x, y,
                              test::bgrAt(got, x, y), test::bgrAt(want, x, y));
                return text;
            }
    return "";
}

int brightPixels(const Bitmap32& b) {
    int n = 0;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) n += test::bgrAt(b, x, y) == kBright;
    return n;
}

class TiffReader : public ::testing::Test {
public:
    test::TempDir dir;
    AsyncImageLoader loader;
    std::string make(const std::string& name, const Bytes& bytes) {
        return test::madeFile(dir, name, bytes);
    }
    LoadResult load(const std::string& path, Bitmap32& into) {
        loader.start(path, "tif");
        return loader.collect(into);
    }
    // A bright picture of the size, read by FreeImage, which leaves the decoder running and its
    // freed memory ready for the next picture.
    void loadBright(int32_t w, int32_t h) {
        const std::string path = dir.file("bright.tif");
        ASSERT_TRUE(test::writeWithFreeImage(pictureOf(w, h, [](int, int) { return kBright; }),
                                             FIF_TIFF, path, TIFF_NONE));
        Bitmap32 got;
        const LoadResult r = load(path, got);
        ASSERT_TRUE(r.ok) << r.reason;
        ASSERT_EQ(brightPixels(got), w * h);
    }
};

// FreeImage's road: a cut file of compressed strips is read, the strips it holds as they are,
// the others black (FreeImage would repeat the last strip it read), and the note says how many
// it does not hold, in our words, not libtiff's ("Read error at scanline 4294967295").
TEST_F(TiffReader, FreeImageRoadBlacksOutAndNamesTheMissingStrips) {
    for (const uint16_t compression : {COMPRESSION_LZW, COMPRESSION_PACKBITS}) {
        SCOPED_TRACE(compression);
        const TiffParts p =
            test::compressed(test::tiffParts(48, 32, colourLayout(), colourSamples, 8), compression,
                             dir.file("scratch.tif"));
        const std::string whole = make("whole.tif", test::tiffBytes(p));
        TiffParts firstMissing = p;
        firstMissing.offsetOf[0] = 1u << 20;
        struct Case {
            std::string path;
            int firstRow, lastRow; // the rows the file holds
            const char* damage;
        };
        const Case cases[] = {
            {whole, 0, 32, ""},
            {make("cut.tif", test::cutInBlock(p, 2, 30)), 0, 16,
             "The file does not hold 2 of its 4 strips"},
            {make("first.tif", test::tiffBytes(firstMissing)), 8, 32,
             "The file does not hold 1 of its 4 strips"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.damage);
            ASSERT_NO_FATAL_FAILURE(loadBright(48, 32));
            Bitmap32 got;
            const LoadResult r = load(c.path, got);
            ASSERT_TRUE(r.ok) << r.reason;
            EXPECT_EQ(r.bpp, 24); // FreeImage read it
            EXPECT_EQ(firstDifference(got, pictureOf(48, 32,
                                                     [&](int x, int y) {
                                                         return y >= c.firstRow && y < c.lastRow
                                                                    ? colourAt(x, y)
                                                                    : 0u;
                                                     })),
                      "");
            EXPECT_EQ(r.damage, c.damage);
        }
    }
}

// In this process too: the damage note, and nothing of libtiff's on the error stream, neither
// its warnings (a tag it does not know) nor its errors (FreeImage's questions, the cut file's).
TEST_F(TiffReader, NothingReachesTheErrorStream) {
    TiffParts p = test::compressed(test::tiffParts(48, 32, colourLayout(), colourSamples, 8),
                                   COMPRESSION_LZW, dir.file("scratch.tif"));
    p.tags[65000] = {4, {7}}; // a private tag
    const std::string whole = make("whole.tif", test::tiffBytes(p));
    const std::string cutFile = make("cut.tif", test::cutInBlock(p, 2, 30));
    const std::string errors = dir.file("errors.txt");
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const int saved = dup(2);
    dup2(file, 2);
    close(file);
    AsyncImageLoader here(false);
    Bitmap32 got;
    here.start(whole, "tif");
    const LoadResult wholeRead = here.collect(got);
    here.start(cutFile, "tif");
    const LoadResult cutRead = here.collect(got);
    dup2(saved, 2);
    close(saved);
    ASSERT_TRUE(wholeRead.ok) << wholeRead.reason;
    EXPECT_EQ(wholeRead.damage, "");
    ASSERT_TRUE(cutRead.ok) << cutRead.reason;
    EXPECT_EQ(cutRead.damage, "The file does not hold 2 of its 4 strips");
    EXPECT_EQ(test::readBytes(errors).size(), 0u);
}

// 16-bit grey of one sample in tiles the picture's edge cuts: libtiff's RGBA reader shifts every
// row after the first; our unpacker reads it, with white as zero too. Planes apart, FreeImage
// refuses it and the decoder hands it to libtiff; planes together, FreeImage reads it unless it
// fails on the file, and then libtiff does (called here directly).
TEST_F(TiffReader, SixteenBitGreyInTilesKeepsItsRows) {
    for (const uint16_t planar : {PLANARCONFIG_SEPARATE, PLANARCONFIG_CONTIG})
        for (const bool whiteIsZero : {false, true}) {
            SCOPED_TRACE(std::to_string(planar) + (whiteIsZero ? " white is zero" : ""));
            TiffParts p = test::tiffParts(36, 7, greyLayout(16, 16, planar), greySamples(36, 8));
            if (whiteIsZero) p.tags[TIFFTAG_PHOTOMETRIC] = {3, {PHOTOMETRIC_MINISWHITE}};
            const std::string path = make("g16.tif", test::tiffBytes(p));
            Bitmap32 got;
            std::string damage;
            if (planar == PLANARCONFIG_SEPARATE) {
                const LoadResult r = load(path, got);
                ASSERT_TRUE(r.ok) << r.reason;
                damage = r.damage;
            } else {
                const int fd = ::open(path.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                const TiffRead r = ReadTiffWithLibtiff(fd, test::readBytes(path).size(),
                                                       [&](int32_t w, int32_t h) {
                                                           got = Bitmap32(w, h);
                                                           return got.pixels.data();
                                                       });
                close(fd);
                ASSERT_TRUE(r.ok) << r.reason;
                damage = r.damage;
            }
            EXPECT_EQ(damage, "");
            EXPECT_EQ(firstDifference(got, pictureOf(36, 7,
                                                     [&](int x, int y) {
                                                         const uint32_t v = greyLevel(36, x, y);
                                                         return grey(whiteIsZero ? 255 - v : v);
                                                     })),
                      "");
        }
}

// Tiles larger than the picture needs are refused before a byte of them is allocated, by
// FreeImage's road and libtiff's: a 16 x 16 picture declaring one tile of 32768 x 32768 (1.5 GiB
// of 12-bit samples), 16 x 2^28 or 53248 x 53248; FreeImage took up to 29 s over its own. Strips
// cannot be so (libtiff cuts them to the picture).
TEST_F(TiffReader, RefusesTilesLargerThanThePictureNeeds) {
    struct Case {
        std::string name;
        TiffLayout layout;
        uint32_t tw, th;
    };
    const Case cases[] = {
        {"grey12-32768", greyLayout(12, 16), 32768, 32768},
        {"grey12-tall", greyLayout(12, 16), 16, 1u << 28},
        {"grey12-53248", greyLayout(12, 16), 53248, 53248},
        {"grey16-planes-apart", greyLayout(16, 16, PLANARCONFIG_SEPARATE), 32768, 32768},
        {"rgb-planes-apart", colourLayout(16, PLANARCONFIG_SEPARATE), 16384, 16384},
        // FreeImage's own.
        {"grey8", greyLayout(8, 16), 32768, 32768},
        {"rgb", colourLayout(16), 16384, 16384},
    };
    auto bomb = [&](const Case& c) {
        TiffParts p = test::tiffParts(16, 16, c.layout, greySamples(16, 4));
        p.tags[TIFFTAG_TILEWIDTH] = {4, {c.tw}};
        p.tags[TIFFTAG_TILELENGTH] = {4, {c.th}};
        return make(c.name + ".tif", test::tiffBytes(p));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        Bitmap32 got;
        const LoadResult r = load(bomb(c), got);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, "[LoadImageFile] The tiles (" + std::to_string(c.tw) + " x " +
                                std::to_string(c.th) +
                                " pixels) are larger than the picture needs");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // libtiff's reader refuses them itself, called as the decoder calls it once FreeImage failed.
    const std::string path = bomb(cases[0]);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const TiffRead direct = ReadTiffWithLibtiff(
        fd, test::readBytes(path).size(), [](int32_t, int32_t) -> uint8_t* { return nullptr; });
    close(fd);
    EXPECT_NE(direct.reason.find("are larger than the picture needs"), std::string::npos)
        << direct.reason;
    // Usual tiles of a writer on a small picture are read; and one strip of 2^32 - 1 rows, whose
    // length libtiff takes from the picture where the file's is absurd.
    const Bitmap32 greys =
        pictureOf(16, 15, [](int x, int y) { return grey(greyLevel(16, x, y)); });
    TiffParts small = test::tiffParts(16, 15, greyLayout(12, 256), greySamples(16, 4));
    TiffParts strip = test::tiffParts(16, 15, greyLayout(12), greySamples(16, 4));
    strip.tags[TIFFTAG_ROWSPERSTRIP] = {4, {0xFFFFFFFFu}};
    strip.tags[TIFFTAG_STRIPBYTECOUNTS] = {4, {0xFFFFFFFFu}};
    for (const auto& [name, parts] : {std::pair{"small", small}, std::pair{"strip", strip}}) {
        SCOPED_TRACE(name);
        Bitmap32 got;
        const LoadResult r = load(make(std::string(name) + ".tif", test::tiffBytes(parts)), got);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(firstDifference(got, greys), "");
        EXPECT_EQ(r.damage, "");
    }
    // Compressed, that length is taken as it stands: past the end, so black and said.
    strip.tags[TIFFTAG_COMPRESSION] = {3, {COMPRESSION_LZW}};
    const auto start = std::chrono::steady_clock::now();
    Bitmap32 got;
    const LoadResult r = load(make("lzw.tif", test::tiffBytes(strip)), got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(firstDifference(got, pictureOf(16, 15, [](int, int) { return 0u; })), "");
    EXPECT_NE(r.damage, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The TIFF files FreeImage refuses that people have: 2- and 12-bit grey, in strips or tiles, and
// colour with its planes stored apart in tiles, read whole.
TEST_F(TiffReader, CommonFilesFreeImageRefusesAreRead) {
    struct Case {
        std::string name;
        TiffParts parts;
        Bitmap32 want;
    };
    // 2 bits: 0, 1, 2, 3 are the levels 0, 85, 170, 255.
    const TiffValue twoBits = [](int, int x, int) { return uint32_t(x); };
    const Bitmap32 fourLevels = pictureOf(4, 1, [](int x, int) { return grey(85 * uint32_t(x)); });
    const Bitmap32 greys =
        pictureOf(16, 15, [](int x, int y) { return grey(greyLevel(16, x, y)); });
    const Case cases[] = {
        {"grey2", test::tiffParts(4, 1, greyLayout(2), twoBits), fourLevels},
        {"grey2-tiles", test::tiffParts(4, 1, greyLayout(2, 16), twoBits), fourLevels},
        {"grey12", test::tiffParts(16, 15, greyLayout(12), greySamples(16, 4), 4), greys},
        {"grey12-tiles", test::tiffParts(16, 15, greyLayout(12, 16), greySamples(16, 4)), greys},
        {"rgb-planes-apart-tiles",
         test::tiffParts(20, 20, colourLayout(16, PLANARCONFIG_SEPARATE), colourSamples),
         pictureOf(20, 20, colourAt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 got;
        const LoadResult r = load(make(c.name + ".tif", test::tiffBytes(c.parts)), got);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(firstDifference(got, c.want), "");
        EXPECT_EQ(r.damage, "");
    }
}

// A small file declaring a large picture its data cannot fill is refused before any library
// allocates it: uncompressed, the file holds less than the picture's bytes; compressed, less
// than the data that could give them at the compression's largest expansion (PackBits 64 bytes
// a byte, LZW 3,641, Deflate 1,032, ZStandard 32,768, fax a bit a row up to 16,384). The decoder
// stays small. A file that does hold such data, a blank fax page, is read.
TEST_F(TiffReader, RefusesPicturesItsDataCannotFill) {
    struct Case {
        std::string name;
        uint16_t compression;
        uint16_t bits;
        uint64_t leastData; // the data that could fill the picture, worked out by hand
    };
    // 8,388,608 x 29 grey in four strips of 8 rows (the last 5), 296 bytes each in the file.
    const uint64_t greyBytes = 8388608ull * 29; // 243,269,632
    const Case cases[] = {
        {"uncompressed", COMPRESSION_NONE, 8, greyBytes},
        {"uncompressed-16", COMPRESSION_NONE, 16, 2 * greyBytes},
        {"packbits", COMPRESSION_PACKBITS, 8, greyBytes / 64},           // 3,801,088
        {"lzw", COMPRESSION_LZW, 8, greyBytes / 3641 + 1},               // 66,814
        {"deflate", COMPRESSION_ADOBE_DEFLATE, 8, greyBytes / 1032 + 1}, // 235,727
        {"zstd", COMPRESSION_ZSTD, 8, greyBytes / 32768},                // 7,424
        // A blank row costs a bit, but no more than 16,384 bytes are taken for a byte.
        {"fax", COMPRESSION_CCITTFAX4, 1, 29ull * 1048576 / 16384}, // 1,856
    };
    AsyncImageLoader fresh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffParts p;
        p.tags = test::tiffParts(1, 1, greyLayout(c.bits), greySamples(1, 0)).tags;
        p.tags[TIFFTAG_IMAGEWIDTH] = {4, {8388608}};
        p.tags[TIFFTAG_IMAGELENGTH] = {4, {29}};
        p.tags[TIFFTAG_ROWSPERSTRIP] = {4, {8}};
        p.tags[TIFFTAG_COMPRESSION] = {3, {c.compression}};
        for (int i = 0; i < 4; ++i) p.blocks.push_back(Bytes(296, uint8_t(0x5A + i)));
        const Bytes bytes = test::tiffBytes(p);
        const uint64_t size = bytes.size();
        // The file needs the data and what it holds besides (its directory).
        const uint64_t least =
            c.compression == COMPRESSION_NONE ? c.leastData : size - 4 * 296 + c.leastData;
        Bitmap32 got;
        fresh.start(make(c.name + ".tif", bytes), "tif");
        const LoadResult r = fresh.collect(got);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, "[LoadImageFile] The file is shorter than its format needs (" +
                                std::to_string(size) + " of at least " + std::to_string(least) +
                                " bytes)");
    }
    // A compression no reader decodes: FreeImage allocated the picture before it found out.
    TiffParts unknown = test::tiffParts(16, 16, greyLayout(8), greySamples(16, 0));
    unknown.tags[TIFFTAG_IMAGEWIDTH] = {4, {8388608}};
    unknown.tags[TIFFTAG_IMAGELENGTH] = {4, {29}};
    unknown.tags[TIFFTAG_COMPRESSION] = {3, {16}};
    Bitmap32 none;
    fresh.start(make("unknown.tif", test::tiffBytes(unknown)), "tif");
    EXPECT_EQ(fresh.collect(none).reason,
              "[LoadImageFile] The file's compression (16) is not read");
    EXPECT_LT(fresh.decoderUsage().peakKiB, 64 * 1024);
    // A sound file of that kind: blank fax rows cost a bit or two each.
    TiffLayout bilevel = greyLayout(1);
    bilevel.photometric = PHOTOMETRIC_MINISWHITE;
    const TiffParts blank =
        test::compressed(test::tiffParts(
                             4000, 2000, bilevel, [](int, int, int) { return 0u; }, 2000),
                         COMPRESSION_CCITTFAX4, dir.file("scratch.tif"));
    Bitmap32 got;
    const LoadResult r = load(make("blank.tif", test::tiffBytes(blank)), got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_LT(test::tiffBytes(blank).size(), 4000u * 2000 / 8 / 2000); // over 2000:1
    EXPECT_EQ(r.damage, "");
    EXPECT_EQ(got.width, 4000);
    EXPECT_TRUE(
        std::all_of(got.pixels.begin(), got.pixels.end(), [&, i = size_t(0)](uint8_t v) mutable {
            return v == ((i++ & 3) == 3 ? 0 : 255);
        }));
    // Uncompressed, a file shorter than its picture's 360 bytes is refused; one a byte short of
    // its last strip, but longer than that, is read with that strip black, and says so.
    const TiffParts plain = test::tiffParts(20, 12, greyLayout(12), greySamples(20, 4), 3);
    const Bytes whole = test::tiffBytes(plain);
    const size_t data = whole.size() - 360; // where the strips begin
    const LoadResult cut = load(make("cut.tif", cutShort(whole, 300)), got);
    EXPECT_EQ(cut.reason, "[LoadImageFile] The file is shorter than its format needs (" +
                              std::to_string(data + 60) + " of at least 360 bytes)");
    ASSERT_NO_FATAL_FAILURE(loadBright(20, 12));
    const LoadResult shortOne = load(make("short.tif", cutShort(whole, 1)), got);
    ASSERT_TRUE(shortOne.ok) << shortOne.reason;
    EXPECT_EQ(firstDifference(got, pictureOf(20, 12,
                                             [](int x, int y) {
                                                 return y < 9 ? grey(greyLevel(20, x, y)) : 0;
                                             })),
              "");
    EXPECT_EQ(shortOne.damage, "The file does not hold 1 of its 4 strips");
}

// Grey and colour of 8 and 16 bits, with alpha or not, read as their photometric tag says,
// whichever reader FreeImage leaves them to: white as zero inverted, 16-bit samples keeping
// their top byte, alpha (associated or not, one sample or two) dropped, never multiplied in,
// planes together or apart, strips or tiles. Levels and colours are every pixel's own, the
// low bytes of 16-bit samples and the alpha values none of them.
TEST_F(TiffReader, SamplesAreReadAsTheirTagsSay) {
    struct Case {
        std::string name;
        uint16_t samples, bits, photometric, planar;
        uint32_t tile;
        std::vector<uint32_t> extra;
    };
    const uint16_t white = PHOTOMETRIC_MINISWHITE, black = PHOTOMETRIC_MINISBLACK;
    const uint16_t rgb = PHOTOMETRIC_RGB, together = PLANARCONFIG_CONTIG;
    const uint16_t apart = PLANARCONFIG_SEPARATE, unassoc = EXTRASAMPLE_UNASSALPHA;
    const Case cases[] = {
        {"grey16-white-is-zero", 1, 16, white, together, 0, {}},
        {"grey16-white-is-zero-tiles", 1, 16, white, together, 16, {}},
        {"grey16-alpha", 2, 16, black, together, 0, {unassoc}},
        {"grey16-alpha-tiles", 2, 16, black, together, 16, {unassoc}},
        {"grey16-alpha-apart", 2, 16, black, apart, 0, {unassoc}},
        {"grey16-alpha-apart-tiles", 2, 16, black, apart, 16, {unassoc}},
        {"grey16-associated-alpha", 2, 16, black, together, 0, {EXTRASAMPLE_ASSOCALPHA}},
        {"grey16-white-is-zero-alpha", 2, 16, white, together, 0, {unassoc}},
        {"grey8-alpha-tiles", 2, 8, black, together, 16, {unassoc}},
        {"grey8-alpha-apart-tiles", 2, 8, black, apart, 16, {unassoc}},
        {"rgb16-apart-tiles", 3, 16, rgb, apart, 16, {}},
        {"rgba8-apart-tiles", 4, 8, rgb, apart, 16, {unassoc}},
        {"rgba16-apart-tiles", 4, 16, rgb, apart, 16, {unassoc}},
        {"rgb8-two-alphas", 5, 8, rgb, together, 0, {unassoc, EXTRASAMPLE_UNSPECIFIED}},
        // FreeImage's own, as they were.
        {"grey8-white-is-zero", 1, 8, white, together, 0, {}},
        {"grey16", 1, 16, black, together, 0, {}},
        {"rgba16", 4, 16, rgb, together, 0, {unassoc}},
    };
    const int w = 20, h = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool colour = c.photometric == rgb;
        const int colours = colour ? 3 : 1;
        TiffLayout l;
        l.samples = c.samples;
        l.bits = c.bits;
        l.photometric = c.photometric;
        l.planar = c.planar;
        l.tile = c.tile;
        const TiffValue value = [&](int s, int x, int y) {
            const uint32_t v = s >= colours ? uint32_t(200 + (x + y) % 50) // alpha
                               : colour     ? colourAt(x, y) >> (16 - 8 * s) & 0xFF
                                            : greyLevel(w, x, y);
            return c.bits == 16 ? v << 8 | uint32_t(x * 7 + y + 128) % 256 : v;
        };
        TiffParts p = test::tiffParts(w, h, l, value, 4);
        if (!c.extra.empty()) p.tags[TIFFTAG_EXTRASAMPLES] = {3, c.extra};
        ASSERT_NO_FATAL_FAILURE(loadBright(w, h));
        Bitmap32 got;
        const LoadResult r = load(make(c.name + ".tif", test::tiffBytes(p)), got);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.damage, "");
        EXPECT_EQ(firstDifference(got, pictureOf(w, h,
                                                 [&](int x, int y) {
                                                     if (colour) return colourAt(x, y);
                                                     const uint32_t g = greyLevel(w, x, y);
                                                     return grey(c.photometric == white ? 255 - g
                                                                                        : g);
                                                 })),
                  "");
    }
}

// Compressed strips (colour, FreeImage's road) and tiles (grey, ours) cut at every length, each
// loaded after a bright picture in the same decoder: no crash, nothing bright, the pixels a
// decoder in this process gives, and wherever the file ends before its last strip or tile, the
// note and those it does not hold black. A file cut within its directory fails, or holds too
// little to fill its picture and is refused.
TEST_F(TiffReader, CompressedFilesCutAtEveryLength) {
    AsyncImageLoader here(false);
    const TiffValue greys = [](int, int x, int y) { return greyLevel(20, x, y); };
    for (const uint16_t compression : {COMPRESSION_PACKBITS, COMPRESSION_LZW})
        for (const bool tiles : {false, true}) {
            SCOPED_TRACE(std::to_string(compression) + (tiles ? " tiles" : " strips"));
            const int32_t w = tiles ? 20 : 12, h = 12;
            const TiffParts p =
                test::compressed(tiles ? test::tiffParts(20, 12, greyLayout(8, 16), greys)
                                       : test::tiffParts(12, 12, colourLayout(), colourSamples, 3),
                                 compression, dir.file("scratch.tif"));
            const Bytes whole = test::tiffBytes(p);
            const uint32_t bw = tiles ? 16 : 12, bh = tiles ? 16 : 3, across = tiles ? 2 : 1;
            for (size_t size = 0; size < whole.size(); ++size) {
                const std::string path =
                    make("cut.tif", Bytes(whole.begin(), whole.begin() + ptrdiff_t(size)));
                ASSERT_NO_FATAL_FAILURE(loadBright(w, h));
                Bitmap32 got, reference;
                const LoadResult r = load(path, got);
                here.start(path, "tif");
                const LoadResult fresh = here.collect(reference);
                ASSERT_EQ(r.ok, fresh.ok) << size;
                if (!r.ok) continue;
                ASSERT_EQ(brightPixels(got), 0) << size;
                ASSERT_TRUE(got.pixels == reference.pixels) << size;
                // The blocks wholly within the cut, as written; the others black.
                size_t end = whole.size();
                std::vector<bool> kept(p.blocks.size());
                for (size_t i = p.blocks.size(); i-- > 0;) {
                    kept[i] = end <= size;
                    end -= p.blocks[i].size();
                }
                const Bitmap32 want = pictureOf(w, h, [&](int x, int y) {
                    if (!kept[size_t(y) / bh * across + size_t(x) / bw]) return 0u;
                    return tiles ? grey(greyLevel(20, x, y)) : colourAt(x, y);
                });
                ASSERT_EQ(firstDifference(got, want), "") << size;
                ASSERT_NE(r.damage.find("The file does not hold"), std::string::npos) << size;
            }
        }
}

} // namespace
} // namespace tl
