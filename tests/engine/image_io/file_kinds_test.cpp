// Files as people have them: the kinds the loader once read wrongly while saying it had read
// them, and the common kinds it refused though a well-kept reader on the machine takes them.
#include "engine/image_io/image_loader.h"
#include "file_kinds_fixtures.h"
#include "loader_roads.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;

using test::bgrAt;
using test::grey;
using test::pictureOf;
using test::rgb;

class FileKinds : public test::OnBothRoads {
public:
    test::TempDir dir;
    std::string make(const std::string& name, const Bytes& bytes) {
        return test::madeFile(dir, name, bytes);
    }
    std::string tiff(const std::string& name, uint32_t w, uint32_t h, const test::TiffLayout& l,
                     const std::function<uint32_t(int, int, int)>& value) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeTiff(p, w, h, l, value)) << name;
        return p;
    }
    // The loaded picture, with the reason in the failure message when there is none.
    Bitmap32 load(const std::string& path, const std::string& ext) {
        Bitmap32 b = LoadImageFile(path, ext);
        EXPECT_FALSE(b.empty()) << path << ": " << FreeImageLastError();
        return b;
    }
};

// DevIL's readers leave parts of a picture unwritten where a file ends early or its runs stop
// short; what DevIL allocates is zeroed, so an earlier picture's bytes, freed and handed out
// again, never show there. A new image of the size of a bright one just freed is all black.
TEST(DevilMemory, ABufferDevilTakesHoldsNoEarlierPicture) {
    InitDevil();
    const std::vector<ILubyte> bright(100 * 100 * 3, 0xEE); // on the heap, not mapped afresh
    {
        const DevilImage first;
        ASSERT_TRUE(ilTexImage(100, 100, 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                               const_cast<ILubyte*>(bright.data())));
    }
    const DevilImage second;
    ASSERT_TRUE(ilTexImage(100, 100, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, nullptr));
    const ILubyte* data = ilGetData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::count(data, data + bright.size(), 0), ptrdiff_t(bright.size()));
}

// Sizes from the header, before a pixel: a picture over 2^28 pixels, or a file shorter than its
// header declares, is refused at once.
TEST_P(FileKinds, DevilFormatsAreCheckedFromTheirHeader) {
    Bytes rleCut = test::sgiShortRowsFile(64, 64, 2, 90);
    rleCut.resize(rleCut.size() - 1); // the last row's run lies past the end
    Bytes dds{'D', 'D', 'S', ' '};
    for (uint32_t v : {124u, 0x1007u, 60000u, 60000u, 0u, 0u, 1u}) test::put32le(dds, v);
    dds.resize(128, 0);
    Bytes pix;
    for (uint32_t v : {65535u, 65535u, 0u, 0u, 24u}) test::put16be(pix, v);
    pix.insert(pix.end(), {255, 1, 2, 3});
    const struct {
        std::string name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"cut.sgi", test::sgiHeader(1024, 768), "shorter than its format needs"},
        {"cut.rgb", test::sgiHeader(16384, 16384), "shorter than its format needs"},
        {"huge.sgi", test::sgiHeader(30000, 30000), "too large (30000 x 30000 pixels)"},
        {"rle.bw", rleCut, "shorter than its format needs"},
        {"huge.dds", dds, "too large (60000 x 60000 pixels)"},
        {"huge.pix", pix, "too large (65535 x 65535 pixels)"},
        // DevIL recognises an SGI file by its content under these names.
        {"cut.act", test::sgiHeader(1024, 768), "shorter than its format needs"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        LoadedWidth = 77;
        EXPECT_TRUE(
            LoadImageFile(make(c.name, c.bytes), c.name.substr(c.name.find('.') + 1)).empty())
            << c.name;
        EXPECT_NE(FreeImageLastError().find(c.reason), std::string::npos)
            << c.name << ": " << FreeImageLastError();
        EXPECT_EQ(LoadedWidth, 77) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
    }
}

// 16-bit channels keep their top byte, in every reader: (0x1234, 0x5678, 0x9ABC) is (0x12,
// 0x56, 0x9A), and a grey of 4660 (0x1234) out of 65535 is 0x12 wherever it is found.
TEST_P(FileKinds, SixteenBitChannelsKeepTheirTopByte) {
    const Bitmap32 sgiRgb = load(
        make("c.sgi", test::sgiFile(3, 2, 3, 2,
                                    [](int c, int x, int y) {
                                        return uint32_t(0x1234 + 0x4444 * c + 0x100 * (x + 3 * y));
                                    })),
        "sgi");
    ASSERT_EQ(sgiRgb.width, 3);
    EXPECT_EQ(bgrAt(sgiRgb, 0, 0), rgb(0x12, 0x56, 0x9A));
    EXPECT_EQ(bgrAt(sgiRgb, 2, 1), rgb(0x17, 0x5B, 0x9F)); // + 0x500
    const Bitmap32 sgiGrey =
        load(make("g.bw", test::sgiFile(2, 2, 1, 2, [](int, int, int) { return 4660u; })), "bw");
    EXPECT_EQ(bgrAt(sgiGrey, 1, 1), grey(0x12));
    // 16-bit grey TIFF: flat 4660, and 12-bit data (0 to 4095) kept in 16 bits.
    test::TiffLayout grey16;
    grey16.samples = 1;
    grey16.bits = 16;
    grey16.photometric = PHOTOMETRIC_MINISBLACK;
    const Bitmap32 flat =
        load(tiff("flat.tif", 4, 2, grey16, [](int, int, int) { return 4660u; }), "tif");
    EXPECT_EQ(bgrAt(flat, 3, 1), grey(0x12));
    const Bitmap32 twelve = load(tiff("twelve.tif", 3, 1, grey16,
                                      [](int, int x, int) {
                                          return std::array<uint32_t, 3>{0, 0x800, 4095}[size_t(x)];
                                      }),
                                 "tif");
    EXPECT_EQ(bgrAt(twelve, 0, 0), grey(0));
    EXPECT_EQ(bgrAt(twelve, 1, 0), grey(0x08));
    EXPECT_EQ(bgrAt(twelve, 2, 0), grey(0x0F));
    // 16-bit grey PNG, written by FreeImage.
    InitFreeImage();
    FiBitmap png16(FreeImage_AllocateT(FIT_UINT16, 2, 1));
    ASSERT_TRUE(png16);
    auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(png16.get(), 0));
    row[0] = 4660;
    row[1] = 65535;
    const std::string png = dir.file("g16.png");
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, png16.get(), png.c_str(), 0));
    const Bitmap32 fromPng = load(png, "png");
    EXPECT_EQ(bgrAt(fromPng, 0, 0), grey(0x12));
    EXPECT_EQ(bgrAt(fromPng, 1, 0), grey(0xFF));
}

// Inks become light: each colour is what its ink leaves of white, times what black leaves,
// truncated. Red ink-free (C 0, M 255, Y 255, K 0) is red, K 255 black, no ink white, C 255 Y 255
// green, and half black over half cyan (C 128, K 128) is red (127 x 127 / 255 = 63), green and
// blue (255 x 127 / 255 = 127). Pictures in strips (FreeImage's) and in tiles (libtiff's) are
// compared whole, every pixel's colour its own.
TEST_P(FileKinds, InkPicturesComeOutInTheirColours) {
    // Cyan by column, magenta by row, yellow 77, black 64 on every other column.
    auto inkAt = [](int s, int x, int y) {
        return std::array<uint32_t, 4>{uint32_t(10 * x), uint32_t(20 * y), 77,
                                       uint32_t(64 * (x % 2))}[size_t(s)];
    };
    Bitmap32 want(20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint32_t white = 255 - inkAt(3, x, y);
            uint8_t* p = want.row(y) + x * 4;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((255 - inkAt(2 - c, x, y)) * white / 255);
        }
    test::TiffLayout cmyk;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    const std::string striped = tiff("strips.tif", 20, 12, cmyk, inkAt);
    cmyk.tile = 16;
    const std::string tiled = tiff("tiles.tif", 20, 12, cmyk, inkAt);
    for (const std::string& path : {striped, tiled}) {
        const Bitmap32 got = load(path, "tif");
        ASSERT_EQ(got.width, 20);
        EXPECT_EQ(got.pixels, want.pixels) << path;
    }
    const std::array<std::array<uint32_t, 4>, 5> inks{
        {{0, 255, 255, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 255, 0}, {128, 0, 0, 128}}};
    const uint32_t light[5] = {rgb(255, 0, 0), 0, rgb(255, 255, 255), rgb(0, 255, 0),
                               rgb(63, 127, 127)};
    auto ink = [&](int s, int x, int) { return inks[size_t(x / 16)][size_t(s)]; };
    // Tiled and JPEG-compressed: within what the compression changes.
    cmyk.compression = COMPRESSION_JPEG;
    const Bitmap32 jpeg = load(tiff("jpeg.tif", 80, 16, cmyk, ink), "tif");
    ASSERT_EQ(jpeg.width, 80);
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) {
            const int want = int(light[i] >> (8 * c) & 0xFF);
            EXPECT_NEAR(int(jpeg.row(8)[(i * 16 + 8) * 4 + c]), want, 6) << i << " " << c;
        }
}

// Photo CD stores its rows top first: the base picture's first two luma rows, 100 and 50, are
// the top ones (grey trunc(1.407488 * Y + 0.5): 141, 70; the rest 0), whatever the byte at 0x48
// holds, which is no part of the picture (0xFF in the files players read).
TEST_P(FileKinds, PhotoCdRowsComeTopFirst) {
    for (const uint8_t byte48 : {uint8_t(0xFF), uint8_t(0), uint8_t(8)}) {
        const Bitmap32 pcd = load(make("a.pcd", test::photoCdFile(byte48)), "pcd");
        ASSERT_EQ(pcd.height, 512);
        EXPECT_EQ(bgrAt(pcd, 0, 0), grey(141)) << int(byte48);
        EXPECT_EQ(bgrAt(pcd, 767, 1), grey(70)) << int(byte48);
        EXPECT_EQ(bgrAt(pcd, 0, 511), 0u) << int(byte48);
    }
}

// A plain PBM may run its digits together; its length is not that of the binary form, so what
// the reader says stands.
TEST_P(FileKinds, TextPnmHasNoLengthRule) {
    const std::string text = "P1\n3 2\n100110\n";
    const Bitmap32 got = LoadImageFile(make("t.pbm", Bytes(text.begin(), text.end())), "pbm");
    if (got.empty()) {
        EXPECT_EQ(FreeImageLastError().find("its format needs"), std::string::npos)
            << FreeImageLastError();
        EXPECT_NE(FreeImageLastError().find("FreeImage"), std::string::npos)
            << FreeImageLastError();
    }
    // A text PGM cut short fails with the reader's own reason too.
    const std::string cut = "P2\n2 2\n255\n1 2 3\n";
    EXPECT_TRUE(LoadImageFile(make("c.pgm", Bytes(cut.begin(), cut.end())), "pgm").empty());
    EXPECT_NE(FreeImageLastError().find("FreeImage"), std::string::npos) << FreeImageLastError();
}

INSTANTIATE_TEST_SUITE_P(Roads, FileKinds, ::testing::Values(true, false), test::roadName);

// What FreeImage refuses is read by a second reader in the decoder program, with the same caps:
// BMP by Qt's reader, Targa by DevIL's, TIFF by libtiff's (tiff_read_test.cpp).
class SecondReaders : public ::testing::Test {
public:
    test::TempDir dir;
    AsyncImageLoader loader;
    std::string make(const std::string& name, const Bytes& bytes) {
        return test::madeFile(dir, name, bytes);
    }
    LoadResult load(const std::string& path, const std::string& ext, Bitmap32& into) {
        loader.start(path, ext);
        return loader.collect(into);
    }
};

TEST_F(SecondReaders, CommonFilesFreeImageRefusesAreRead) {
    const Bitmap32 pattern = test::patternBitmap(5, 3);
    Bitmap32 got;
    // Version 4 and 5 BMP headers: the pattern itself, at 24 bits.
    ASSERT_TRUE(load(make("v3.bmp", test::bmpV45File(pattern, 40)), "bmp", got).ok);
    for (const uint32_t header : {108u, 124u}) {
        const LoadResult r = load(make("v.bmp", test::bmpV45File(pattern, header)), "bmp", got);
        ASSERT_TRUE(r.ok) << header << ": " << r.reason;
        EXPECT_EQ(got.pixels, pattern.pixels) << header;
        EXPECT_EQ(r.bpp, 24);
    }
    // A run-length BMP as a common encoder writes it (an end of line after the last row too,
    // which FreeImage refuses): twelve pixels of twelve palette colours, none alike.
    std::vector<uint32_t> colours(13);
    for (uint32_t i = 0; i < colours.size(); ++i)
        colours[i] = rgb(10 + 7 * i, 200 - 5 * i, 30 + 11 * i);
    const std::vector<std::vector<uint8_t>> indices{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    LoadResult r =
        load(make("rle.bmp", test::bmpFile(40, 4, 3, 8, 1, colours, test::rle8Rows(indices))),
             "bmp", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(got.pixels, pictureOf(4, 3, [&](int x, int y) {
                              return colours[indices[size_t(y)][size_t(x)]];
                          }).pixels);
    // Grey with alpha in a Targa, raw and run-length, rows stored either way: the grey levels,
    // none alike, and alpha values that are none of them.
    const std::vector<uint8_t> levels{7, 77, 177, 255, 0, 128}, alphas{19, 38, 57, 96, 133, 211};
    for (const bool runLength : {false, true})
        for (const bool topFirst : {false, true}) {
            r = load(make("ga.tga", test::tgaGreyAlphaFile(3, levels, alphas, runLength, topFirst)),
                     "tga", got);
            ASSERT_TRUE(r.ok) << runLength << topFirst << ": " << r.reason;
            EXPECT_EQ(got.pixels,
                      pictureOf(3, 2, [&](int x, int y) { return grey(levels[size_t(3 * y + x)]); })
                          .pixels)
                << runLength << topFirst;
        }
}

TEST_F(SecondReaders, KeepTheCapsAndTheReasons) {
    Bitmap32 got;
    // A version 5 BMP claiming 60000 x 60000, and one cut short: refused before either reader.
    Bytes huge = test::bmpV45File(test::patternBitmap(2, 2), 124);
    for (int i = 0; i < 4; ++i) huge[18 + i] = huge[22 + i] = uint8_t(60000 >> (8 * i));
    LoadResult r = load(make("huge.bmp", huge), "bmp", got);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("too large"), std::string::npos) << r.reason;
    Bytes cut = test::bmpV45File(test::patternBitmap(5, 3), 124);
    cut.resize(cut.size() - 1);
    r = load(make("cut.bmp", cut), "bmp", got);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("its format needs"), std::string::npos) << r.reason;
    // A file neither reader takes (a compression no reader knows) keeps FreeImage's reason.
    Bytes junk = test::bmpV45File(test::patternBitmap(5, 3), 40);
    junk[30] = 9;
    r = load(make("junk.bmp", junk), "bmp", got);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("FreeImage"), std::string::npos) << r.reason;
    // A BMP that wraps a JPEG or a PNG file says so, whatever its header's version.
    for (const uint32_t header : {40u, 124u})
        for (const auto& [compression, what] :
             {std::pair{4u, "holds a JPEG picture"}, std::pair{5u, "holds a PNG picture"}}) {
            r = load(
                make("wrap.bmp", test::bmpFile(header, 5, 3, 0, compression, {}, Bytes(64, 1))),
                "bmp", got);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.reason.find(what), std::string::npos) << header << ": " << r.reason;
        }
    // A good file after all of them.
    r = load(make("v.bmp", test::bmpV45File(test::patternBitmap(5, 3), 124)), "bmp", got);
    EXPECT_TRUE(r.ok) << r.reason;
}

// Qt's reader takes every version 5 BMP the pixel cap allows, not only those of up to 256 MiB:
// 8200 x 8200 pixels of 32 bits is 269 MB (a sparse file here, its pixels zero, so black).
TEST_F(SecondReaders, LargeVersion5FilesAreRead) {
    const Bytes header = test::bmpFile(124, 8200, 8200, 32, 0, {}, {});
    const std::string path = make("large.bmp", header);
    std::filesystem::resize_file(path, header.size() + uint64_t(8200) * 8200 * 4);
    Bitmap32 got;
    const LoadResult r = load(path, "bmp", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(got.width, 8200);
    EXPECT_EQ(got.height, 8200);
    EXPECT_EQ(std::count(got.pixels.begin(), got.pixels.end(), 0), ptrdiff_t(got.pixels.size()));
}

// A file the library reads only in part: loaded, with the library's word on it.
TEST_F(SecondReaders, DamagedFilesSayWhatTheLibrarySaid) {
    Bitmap32 picture = test::patternBitmap(64, 64);
    const std::string whole = dir.file("whole.jpg");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_JPEG, whole, JPEG_QUALITYSUPERB));
    Bytes bytes = test::readBytes(whole);
    Bitmap32 got;
    LoadResult r = load(whole, "jpg", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.damage, "");
    bytes.resize(bytes.size() * 2 / 3);
    r = load(make("cut.jpg", bytes), "jpg", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_NE(r.damage.find("Premature end of JPEG file"), std::string::npos) << r.damage;
    // The same in this process.
    AsyncImageLoader here(false);
    here.start(dir.file("cut.jpg"), "jpg");
    r = here.collect(got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_NE(r.damage.find("Premature end of JPEG file"), std::string::npos) << r.damage;
    // A run-length Targa: whole, nothing to say; cut short, the walk of its packets tells.
    const std::string tga = dir.file("whole.tga");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_TARGA, tga, TARGA_SAVE_RLE));
    r = load(tga, "tga", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.damage, "");
    Bytes cutTga = test::readBytes(tga);
    cutTga.resize(cutTga.size() * 2 / 3);
    r = load(make("cut.tga", cutTga), "tga", got);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.damage, "The file ends before its last pixels");
}

} // namespace
} // namespace tl
