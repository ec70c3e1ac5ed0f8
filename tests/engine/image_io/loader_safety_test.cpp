// Hostile and broken files: refused before they are decoded, with the reason, on both roads.
#include "engine/image_io/image_loader.h"
#include "file_kinds_fixtures.h"
#include "loader_roads.h"
#include "temp_dir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

using test::Bytes;

class LoaderSafety : public test::OnBothRoads {
public:
    std::string make(const std::string& name, const Bytes& bytes) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeBytes(p, bytes));
        return p;
    }
    // Loads and expects a failure whose reason holds `why`.
    void expectRefused(const std::string& path, const std::string& ext, const std::string& why) {
        LoadedWidth = 77;
        EXPECT_TRUE(LoadImageFile(path, ext).empty()) << path;
        EXPECT_NE(FreeImageLastError().find(why), std::string::npos)
            << path << ": " << FreeImageLastError();
        EXPECT_EQ(LoadedWidth, 77);
    }
    test::TempDir dir;
};

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes withTail(Bytes b, size_t total) {
    b.resize(total, 0x55);
    return b;
}

// Headers of the five formats that drove the decoder to 6 GiB: each claims 60000 x 60000.
Bytes bmpBomb() {
    Bytes b{'B', 'M'};
    test::put32le(b, 54);
    test::put32le(b, 0);
    test::put32le(b, 54);
    for (uint32_t v : {40u, 60000u, 60000u}) test::put32le(b, v);
    test::put16le(b, 1);
    test::put16le(b, 24);
    while (b.size() < 54) b.push_back(0);
    return b;
}

Bytes pcxBomb() {
    Bytes b{0x0A, 5, 1, 8};
    for (uint32_t v : {0u, 0u, 59999u, 59999u, 72u, 72u}) test::put16le(b, v);
    b.resize(65, 0);
    b.push_back(3); // planes
    test::put16le(b, 60000);
    test::put16le(b, 1);
    return withTail(b, 148);
}

Bytes tgaRleBomb() {
    Bytes b{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    test::put16le(b, 60000);
    test::put16le(b, 60000);
    b.push_back(24);
    b.push_back(0x20);
    return withTail(b, 38);
}

// A tiny JPEG whose frame header is changed to claim 60000 x 60000.
Bytes jpegBomb(const std::string& scratch) {
    EXPECT_TRUE(test::writeWithFreeImage(test::patternBitmap(16, 16), FIF_JPEG, scratch));
    Bytes b = test::readBytes(scratch);
    for (size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = b[i + 7] = 60000 >> 8;
            b[i + 6] = b[i + 8] = 60000 & 0xFF;
            break;
        }
    return b;
}

// A 6 x 4 RGB Photoshop header (version 1 PSD, 2 PSB) whose image resources claim
// `resourceBytes`.
Bytes psdClaiming(uint8_t version, uint32_t resourceBytes) {
    Bytes b{'8', 'B', 'P', 'S', 0, version, 0, 0, 0, 0, 0, 0};
    test::put16be(b, 3);
    test::put32be(b, 4);
    test::put32be(b, 6);
    test::put16be(b, 8);
    test::put16be(b, 3);
    test::put32be(b, 0);
    test::put32be(b, resourceBytes);
    return withTail(b, 64);
}

TEST_P(LoaderSafety, PicturesOverTheCapAreRefusedFromTheirHeader) {
    const struct {
        std::string name;
        Bytes bytes;
    } cases[] = {
        {"b.bmp", bmpBomb()},
        {"p.ppm", withTail(bytesOf("P6\n60000 60000\n255\n"), 119)},
        {"x.pcx", pcxBomb()},
        {"j.jpg", jpegBomb(dir.file("small.jpg"))},
        {"t.tga", tgaRleBomb()},
        {"n.png", test::pngFile(60000, 60000, {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1})},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string ext = c.name.substr(c.name.find('.') + 1);
        expectRefused(make(c.name, c.bytes), ext, "too large (60000 x 60000 pixels)");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    }
    // Sizes whose product does not fit 64 bits either.
    Bytes ras;
    for (uint32_t v : {0x59a66a95u, 0xFFFFFFFFu, 0xFFFFFFFFu, 24u, 0u, 1u, 0u, 0u})
        test::put32be(ras, v);
    expectRefused(make("huge.ras", ras), "ras", "too large (4294967295 x 4294967295 pixels)");
}

// Readers that return pixels they never read: a file shorter than its header, or than the pixel
// data its header declares, gives no picture.
TEST_P(LoaderSafety, FilesShorterThanTheirFormatNeedsGiveNoPicture) {
    const Bitmap32 pattern = test::patternBitmap(6, 4);
    auto saved = [&](FREE_IMAGE_FORMAT fif, int flags = 0, int bpp = 24) {
        const std::string p = dir.file("full");
        EXPECT_TRUE(test::writeWithFreeImage(pattern, fif, p, flags, bpp));
        return test::readBytes(p);
    };
    auto devil = [&](ILenum type) {
        const std::string p = dir.file("full");
        EXPECT_TRUE(test::writeWithDevil(pattern, type, p));
        return test::readBytes(p);
    };
    auto cut = [](Bytes b, size_t by) {
        b.resize(b.size() - by);
        return b;
    };
    const uint8_t c0[3] = {1, 2, 3}, c1[3] = {200, 100, 50};
    const Bytes tga = saved(FIF_TARGA), rleTga = saved(FIF_TARGA, TARGA_SAVE_RLE);
    const Bytes pcx = devil(IL_PCX);
    const struct {
        std::string ext;
        Bytes bytes;
    } cases[] = {
        {"koa", {}},
        {"koa", cut(test::koalaFile(1), 1)},
        {"pcd", {}},
        {"pcd", Bytes(0x30000 + 768 * 512 * 3 / 2 - 1, 0)},
        {"bmp", cut(saved(FIF_BMP), 1)},
        {"tga", cut(tga, tga.size() - (18 + 6 * 4 * 3 - 1))}, // the pixels less one byte
        {"tga", cut(rleTga, rleTga.size() - 20)},             // packets of 128 pixels at best
        {"ppm", cut(saved(FIF_PPMRAW), 1)},
        // The reader's 32-bit number wraps round: 2^32 + 100000 is a width of 100000, and
        // 2^32 - 100000 one of -100000, on which FreeImage writes past its buffers.
        {"pgm", bytesOf("P5\n4295067296 2\n255\nabcdefgh")},
        {"pgm", bytesOf("P5\n4294867296 2\n255\nabcdefgh")},
        {"ras", cut(test::rasFile(pattern), 1)},
        {"wbmp", cut(saved(FIF_WBMP, 0, 1), 1)},
        {"iff", cut(test::ilbmFile(4, {0xA000, 0x5000}, c0, c1), 2)},
        {"psd", cut(devil(IL_PSD), 1)},
        {"pcx", cut(pcx, pcx.size() - 130)}, // runs of 63 bytes at best
        // A 1 x 1 Dr. Halo picture whose one line ends before its pixel comes: FreeImage would
        // write it below the bitmap.
        {"cut", {1, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0, 1, 7}},
        // DevIL frees a Quake II texture twice when a mip level is cut short.
        {"wal", {'w', 'a', 'l'}},
        {"wal", cut(test::walFile(8, 8, 7), 1)},
        {"wal", test::walFile(4, 8, 7)}, // its smallest level would have no pixels
        // A section claiming 2 GiB, which FreeImage would allocate before reading a pixel, in
        // a PSD and in its large form.
        {"psd", psdClaiming(1, 0x78787878)},
        {"psd", psdClaiming(2, 0x78787878)},
        // Extension headers that run past the end: FreeImage walks on for ever.
        {"wbmp", {0, 0xF6, 0xF9, 0x09, 0xFF, 0x0B, 0x00, 0xFF, 0x01, 0xFE}},
        // Files that end inside the header, where FreeImage reads on for ever too.
        {"wbmp", {}},
        {"wbmp", {0, 0, 8, 0x82}},
        // One extension header, then 8 x 2 pixels claimed and only one row given.
        {"wbmp", {0, 0x80, 0x00, 0x05, 8, 2, 0xAA}},
    };
    int i = 0;
    for (const auto& c : cases)
        expectRefused(make("s" + std::to_string(i++) + "." + c.ext, c.bytes), c.ext,
                      "its format needs");
    // The same WBMP whole loads.
    EXPECT_EQ(
        LoadImageFile(make("whole.wbmp", {0, 0x80, 0x00, 0x05, 8, 2, 0xAA, 0x55}), "wbmp").width,
        8);
}

// DevIL reads files of extensions it has no reader for by their content; its ICNS reader seeks
// back to the chunk it has just read when the chunk claims a length of 0, for ever. The load
// ends well before the decoder's timeout (whatever DevIL then makes of the file).
TEST_P(LoaderSafety, AReaderWalkingInACircleStops) {
    Bytes icns{'i', 'c', 'n', 's', 0, 0, 0, 32, 'a', 'b', 'c', 'd', 0, 0, 0, 0};
    icns.resize(32, 0x3A);
    const auto start = std::chrono::steady_clock::now();
    LoadImageFile(make("loop.act", icns), "act");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// DevIL writes every run of an Alias PIX or a run-length SGI file whole, wherever it ends: runs
// that pass the picture's end (or a row's) would be written past DevIL's buffer, so such a file
// is refused unread; runs that stop at the end are read.
TEST_P(LoaderSafety, RunsPastThePictureAreRefusedBeforeDevilReads) {
    auto pix = [](const std::vector<uint8_t>& counts) {
        Bytes b;
        for (uint32_t v : {4u, 4u, 0u, 0u, 24u}) test::put16be(b, v);
        for (uint8_t n : counts) b.insert(b.end(), {n, 10, 20, 30});
        return b;
    };
    expectRefused(make("one.pix", pix({15, 2})), "pix", "does not hold what its format needs");
    expectRefused(make("many.pix", pix({255, 255})), "pix", "does not hold what its format needs");
    // A row of four pixels whose one run repeats five.
    Bytes sgi = test::sgiShortRowsFile(4, 2, 4, 90);
    sgi[512 + 16 + 3] = 5;
    expectRefused(make("row.sgi", sgi), "sgi", "does not hold what its format needs");
    // Runs that end with the picture: 16 pixels of (R 30, G 20, B 10).
    const Bitmap32 whole = LoadImageFile(make("ok.pix", pix({15, 1})), "pix");
    ASSERT_EQ(whole.width, 4) << FreeImageLastError();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(test::bgrAt(whole, x, y), 0x1E140Au);
}

// DevIL finds a PNM file by its content under names it has no reader for, and reads its header
// otherwise than FreeImage: "128" followed by a stray byte and "4" is one number to it, 1284.
// The header is checked as DevIL reads it, so this file of 941 bytes claiming 1284 x 73777
// pixels is refused at once instead of being read as a picture of filler.
TEST_P(LoaderSafety, DevilPnmHeadersAreCheckedAsDevilReadsThem) {
    const std::string head = "P4\n128\x01"
                             "4 73777\n";
    Bytes odd(head.begin(), head.end());
    odd.resize(941, 0x55);
    const auto start = std::chrono::steady_clock::now();
    expectRefused(make("odd.act", odd), "act", "shorter than its format needs");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // A word of neither letters nor digits before the width or the height is passed over: this
    // file is 3 x 2, one byte short (DevIL, reading it short, frees the picture twice).
    const std::string skipped = "P5\n* 3 -- 2\n255\n";
    Bytes shortOne(skipped.begin(), skipped.end());
    shortOne.resize(shortOne.size() + 5, 0x55);
    expectRefused(make("skipped.act", shortOne), "act", "shorter than its format needs");
    // A tab inside a number is dropped too: "1\t2" is 12 to DevIL. Read whole: 12 x 2 grey.
    const std::string grey = "P5\n1\t2 2\n255\n";
    Bytes ok(grey.begin(), grey.end());
    for (int i = 0; i < 24; ++i) ok.push_back(uint8_t(10 * i));
    const Bitmap32 got = LoadImageFile(make("ok.pal", ok), "pal");
    ASSERT_EQ(got.width, 12) << FreeImageLastError();
    ASSERT_EQ(got.height, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(test::bgrAt(got, x, y), uint32_t(10 * (12 * y + x)) * 0x010101u) << x << y;
}

// DevIL reads each level of a DirectDraw surface into a buffer of the size it works out (from
// the header, in 32 bits) and decodes it without looking at that size; a file whose buffers
// would not hold what DevIL reads into them or decodes from them is refused unread.
TEST_P(LoaderSafety, DirectDrawSurfacesAreCheckedAsDevilReadsThem) {
    using test::DdsHeader;
    // Rows of one pixel of 2^31 bits, declared by their pitch: 16 rows of 2^28 bytes are 2^32
    // bytes, a buffer of 0 bytes in 32 bits, into which DevIL would read the whole file.
    DdsHeader wrapping{.width = 1, .height = 16, .linearSize = 1, .bits = 0x80000000u};
    wrapping.flags = 0x1007 | test::kDdsPitch;
    const struct {
        std::string name;
        Bytes file;
    } refused[] = {
        {"rows wrapping", test::ddsFile(wrapping, Bytes(4096, 0x55))},
        // 4 x 4 halves to 2 x 2 and 1 x 1: a fourth level is not the picture's.
        {"four levels of 4 x 4", test::ddsFile({.width = 4,
                                                .height = 4,
                                                .fourCC = "DXT1",
                                                .linearSize = 8,
                                                .flags = 0x81007 | test::kDdsMipmapCount,
                                                .mipmaps = 4},
                                               Bytes(32, 0))},
        // The ATI2 decoder writes a volume's last blocks whole, three rows past 4 x 3 x 2.
        {"ATI2 volume", test::ddsFile({.width = 4,
                                       .height = 3,
                                       .fourCC = "ATI2",
                                       .linearSize = 32,
                                       .depth = 2,
                                       .caps2 = test::kDdsVolume},
                                      Bytes(32, 0))},
        // A cube's first and third faces: DevIL looks for the third after the first, finds
        // none, and decodes into the face it has just freed.
        {"cube missing a face",
         test::ddsFile({.width = 4,
                        .height = 4,
                        .fourCC = "DXT1",
                        .linearSize = 8,
                        .caps1 = 0x1008,
                        .caps2 = test::kDdsCube | test::kDdsFirstFace | test::kDdsFirstFace << 2},
                       Bytes(16, 0))},
        // 10-bit masks have DevIL make the 2 x 2 level's floats in 16-bit channels.
        {"float levels", test::ddsFile({.width = 4,
                                        .height = 4,
                                        .fourCC = std::string("\x6F\0\0\0", 4),
                                        .linearSize = 32,
                                        .masks = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
                                        .flags = 0x81007 | test::kDdsMipmapCount,
                                        .mipmaps = 2},
                                       Bytes(48, 0))},
    };
    for (const auto& c : refused)
        expectRefused(make(c.name + ".dds", c.file), "dds", "does not hold what its format needs");
    // Pixels of 0 bits: 33,554,432 x 8 of them in 128 bytes, which DevIL walked over no data
    // until the timeout. Refused from the header, at once.
    const auto start = std::chrono::steady_clock::now();
    expectRefused(
        make("0-bit.dds", test::ddsFile({.width = 33554432, .height = 8, .flags = 0x1007}, {})),
        "dds", "does not hold what its format needs");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // 6 x 5 in DXT1 with its 3 x 2 and 1 x 1 levels: four magenta blocks (colour 0 of 5-6-5
    // bits F81F, every index 0), then a green block for each level.
    Bytes blocks;
    for (int i = 0; i < 6; ++i) {
        test::put16le(blocks, i < 4 ? 0xF81F : 0x07E0);
        for (int j = 0; j < 6; ++j) blocks.push_back(0);
    }
    const Bitmap32 dxt =
        LoadImageFile(make("levels.dds", test::ddsFile({.width = 6,
                                                        .height = 5,
                                                        .fourCC = "DXT1",
                                                        .linearSize = 32,
                                                        .flags = 0x81007 | test::kDdsMipmapCount,
                                                        .mipmaps = 3},
                                                       blocks)),
                      "dds");
    ASSERT_EQ(dxt.width, 6) << FreeImageLastError();
    ASSERT_EQ(dxt.height, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(test::bgrAt(dxt, x, y), 0xFF00FFu) << x << y;

    // 4 x 3 pixels of 16 bits under masks of 32: DevIL loads four bytes a pixel, so each red is
    // the first byte of the next pixel, and the last pixel's is whatever follows the 24 bytes
    // of data; that is nothing, not memory the file never held.
    DdsHeader wide{.width = 4, .height = 3, .linearSize = 24, .bits = 16};
    wide.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    Bytes pixels;
    for (uint8_t i = 0; i < 12; ++i)
        pixels.insert(pixels.end(), {uint8_t(0x10 + i), uint8_t(0x80 + i)});
    const Bitmap32 got = LoadImageFile(make("wide.dds", test::ddsFile(wide, pixels)), "dds");
    ASSERT_EQ(got.width, 4) << FreeImageLastError();
    ASSERT_EQ(got.height, 3);
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t red = i < 11 ? 0x11 + i : 0;
        EXPECT_EQ(test::bgrAt(got, int32_t(i % 4), int32_t(i / 4)),
                  red << 16 | (0x80 + i) << 8 | (0x10 + i))
            << i;
    }
}

TEST_P(LoaderSafety, OnlyRegularFilesAreOpened) {
    const std::string fifo = dir.file("f.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("d.jpg"));
    std::filesystem::create_symlink("/dev/zero", dir.file("z.bmp"));
    const auto start = std::chrono::steady_clock::now();
    expectRefused(fifo, "png", "Not a regular file");
    expectRefused(dir.file("d.jpg"), "jpg", "Not a regular file");
    expectRefused(dir.file("z.bmp"), "bmp", "Not a regular file");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    expectRefused(dir.file("missing.png"), "png", "does not exist");
    expectRefused(make("a.exe", {1}), "exe", "No reader takes the extension");
    // A readable picture behind a symbolic link is a regular file all the same.
    ASSERT_TRUE(test::writeWithFreeImage(test::patternBitmap(2, 2), FIF_PNG, dir.file("r.png")));
    std::filesystem::create_symlink(dir.file("r.png"), dir.file("l.png"));
    EXPECT_EQ(LoadImageFile(dir.file("l.png"), "png").width, 2);
}

INSTANTIATE_TEST_SUITE_P(Roads, LoaderSafety, ::testing::Values(true, false), test::roadName);

} // namespace
} // namespace tl
