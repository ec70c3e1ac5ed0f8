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

// FreeImage's road: libtiff's errors under FreeImage are the damage note. A cut striped file is
// read, the strips it holds as they are, and says so.
TEST_F(TiffReader, FreeImageSaysWhatLibtiffSaid) {
    const TiffParts p = test::tiffParts(48, 32, colourLayout(), colourSamples, 8);
    const std::string whole = make("whole.tif", test::tiffBytes(p));
    const std::string cutFile = make("cut.tif", cutShort(test::tiffBytes(p), 1152 + 500));
    Bitmap32 got;
    LoadResult r = load(whole, got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.bpp, 24); // FreeImage read it
    EXPECT_EQ(firstDifference(got, pictureOf(48, 32, colourAt)), "");
    EXPECT_EQ(r.damage, "");
    ASSERT_NO_FATAL_FAILURE(loadBright(48, 32));
    r = load(cutFile, got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.bpp, 24);
    EXPECT_EQ(brightPixels(got), 0);
    Bitmap32 top(48, 16);
    std::copy(got.pixels.begin(), got.pixels.begin() + ptrdiff_t(top.pixels.size()),
              top.pixels.begin());
    EXPECT_EQ(firstDifference(top, pictureOf(48, 16, colourAt)), "");
    EXPECT_NE(r.damage.find("Read error"), std::string::npos) << r.damage;
}

// In this process too: the damage note, and nothing of libtiff's on the error stream, neither
// its warnings (a tag it does not know) nor its errors (FreeImage's questions, the cut file's).
TEST_F(TiffReader, NothingReachesTheErrorStream) {
    TiffParts p = test::tiffParts(48, 32, colourLayout(), colourSamples, 8);
    p.tags[65000] = {4, {7}}; // a private tag
    const std::string whole = make("whole.tif", test::tiffBytes(p));
    const std::string cutFile = make("cut.tif", cutShort(test::tiffBytes(p), 1152 + 500));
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
    EXPECT_NE(cutRead.damage.find("Read error"), std::string::npos) << cutRead.damage;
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

} // namespace
} // namespace tl
