#include "engine/image_io/image_loader.h"
#include "image_fixtures.h"
#include "loader_roads.h"
#include "temp_dir.h"

#include <functional>
#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;

using test::bgrAt;

// Largest difference of any channel; the fourth byte must be 0 everywhere.
int maxDifference(const Bitmap32& a, const Bitmap32& b) {
    if (a.width != b.width || a.height != b.height) return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3) {
            if (a.pixels[i] != 0) return 1000;
            continue;
        }
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return worst;
}

// The picture after 5-bit quantization of each channel, widened back as v x 255 / 31.
Bitmap32 to555(const Bitmap32& b) {
    Bitmap32 out = b;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        if (i % 4 != 3) out.pixels[i] = uint8_t((out.pixels[i] >> 3) * 255 / 31);
    return out;
}

// Every format test runs on both roads: through the decoder program and in this process.
class Loader : public test::OnBothRoads {
public:
    test::TempDir dir;
    const Bitmap32 pattern = test::patternBitmap(5, 3);

    std::string make(const std::string& name, const Bytes& bytes) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeBytes(p, bytes));
        return p;
    }
    std::string withFreeImage(const std::string& name, FREE_IMAGE_FORMAT fif, int bpp = 24,
                              int flags = 0) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeWithFreeImage(pattern, fif, p, flags, bpp)) << name;
        return p;
    }
    std::string withDevil(const std::string& name, ILenum type) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeWithDevil(pattern, type, p)) << name;
        return p;
    }
};

// Lossless fixtures come back exactly: the pattern picture in every extension these libraries
// can write or that we can build by hand.
TEST_P(Loader, LosslessFormatsGiveThePicture) {
    struct Case {
        std::string ext;
        std::function<std::string(Loader&, const std::string&)> make;
        int32_t bpp;
    };
    auto fi = [](FREE_IMAGE_FORMAT f, int bpp = 24, int flags = 0) {
        return [=](Loader& t, const std::string& n) { return t.withFreeImage(n, f, bpp, flags); };
    };
    auto il = [](ILenum type) {
        return [=](Loader& t, const std::string& n) { return t.withDevil(n, type); };
    };
    const Case cases[] = {
        {"bmp", fi(FIF_BMP), 24},
        {"png", fi(FIF_PNG), 24},
        {"png", fi(FIF_PNG, 32), 32},
        {"tif", fi(FIF_TIFF), 24},
        {"tiff", fi(FIF_TIFF, 24, TIFF_LZW), 24},
        {"tga", fi(FIF_TARGA), 24},
        {"vda", fi(FIF_TARGA), 24},
        {"icb", fi(FIF_TARGA), 24},
        {"vst", fi(FIF_TARGA), 24},
        {"targa", fi(FIF_TARGA, 32, TARGA_SAVE_RLE), 24}, // 32-bit pixels read as 24-bit
        {"ppm", fi(FIF_PPMRAW), 24},
        {"ppm", fi(FIF_PPM), 24},
        {"psd", il(IL_PSD), 24}, // FreeImage's own PSD writer leaks
        {"pdd", il(IL_PSD), 24},
        {"xpm", fi(FIF_XPM), 8}, // read as a paletted picture
        {"pcx", il(IL_PCX), 24},
        {"ras", [](Loader& t, const std::string& n) { return t.make(n, test::rasFile(t.pattern)); },
         24},
        {"sgi", il(IL_SGI), 24},
        {"bw", il(IL_SGI), 24},
        {"rgb", il(IL_SGI), 24},
        {"rgba", il(IL_SGI), 24},
        {"pix", [](Loader& t, const std::string& n) { return t.make(n, test::pixFile(t.pattern)); },
         24},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = c.make(*this, "f" + std::to_string(i++) + "." + c.ext);
        LoadedBpp = 0;
        const Bitmap32 got = LoadImageFile(path, c.ext);
        EXPECT_EQ(maxDifference(got, pattern), 0) << c.ext << " " << FreeImageLastError();
        EXPECT_EQ(LoadedWidth, 5) << c.ext;
        EXPECT_EQ(LoadedHeight, 3) << c.ext;
        EXPECT_EQ(LoadedBpp, c.bpp) << c.ext;
    }
}

TEST_P(Loader, LossyAndReducedFormats) {
    // JPEG and JNG: near the picture (a flat picture keeps them honest without a wide margin).
    const Bitmap32 flat = [] {
        Bitmap32 b(16, 16);
        for (size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = i % 4 == 3 ? 0 : uint8_t(40 + i % 4 * 50);
        return b;
    }();
    for (const std::string ext : {"jpg", "jpeg", "JPG", "Jpg", "jng"}) {
        const std::string p = dir.file("f." + ext);
        ASSERT_TRUE(test::writeWithFreeImage(flat, ext == "jng" ? FIF_JNG : FIF_JPEG, p,
                                             JPEG_QUALITYSUPERB));
        EXPECT_LE(maxDifference(LoadImageFile(p, ext), flat), 3) << ext;
    }
    // Grey and two-level files.
    const Bitmap32 greyPattern = [] {
        Bitmap32 b(3, 2);
        const uint8_t v[6] = {0, 255, 255, 0, 128, 7};
        for (int i = 0; i < 6; ++i)
            for (int c = 0; c < 3; ++c) b.pixels[size_t(i) * 4 + c] = v[i];
        return b;
    }();
    for (const auto& [ext, fif] : {std::pair{"pgm", FIF_PGM}, std::pair{"pgm", FIF_PGMRAW}}) {
        const std::string p = dir.file(std::string("g.") + ext);
        ASSERT_TRUE(test::writeWithFreeImage(greyPattern, fif, p, 0, 8));
        EXPECT_EQ(maxDifference(LoadImageFile(p, ext), greyPattern), 0) << ext;
        EXPECT_EQ(LoadedBpp, 8);
    }
    Bitmap32 bilevel = greyPattern;
    bilevel.row(1)[2 * 4] = bilevel.row(1)[2 * 4 + 1] = bilevel.row(1)[2 * 4 + 2] = 255;
    bilevel.row(1)[0] = bilevel.row(1)[1] = bilevel.row(1)[2] = 0;
    bilevel.row(1)[4] = bilevel.row(1)[5] = bilevel.row(1)[6] = 0;
    // Two-level files (PBM: 1 is black): rows 0 1 1 and 0 0 1 in white-is-1 terms.
    const std::string ascii = "P1\n3 2\n1 0 0\n1 1 0\n";
    const Bytes pbms[] = {Bytes(ascii.begin(), ascii.end()),
                          Bytes{'P', '4', '\n', '3', ' ', '2', '\n', 0x80, 0xC0}};
    for (const Bytes& pbm : pbms) {
        EXPECT_EQ(maxDifference(LoadImageFile(make("b.pbm", pbm), "pbm"), bilevel), 0);
        EXPECT_EQ(LoadedBpp, 1);
    }
    const std::string wbmp = dir.file("b.wbmp");
    ASSERT_TRUE(test::writeWithFreeImage(bilevel, FIF_WBMP, wbmp, 0, 1));
    EXPECT_EQ(maxDifference(LoadImageFile(wbmp, "wbmp"), bilevel), 0);
    EXPECT_EQ(LoadedBpp, 1);
    // 16-bit Targa pixels come back as 24-bit.
    const Bitmap32 tga = LoadImageFile(make("s.tga", test::tga16File(pattern)), "tga");
    EXPECT_EQ(maxDifference(tga, to555(pattern)), 0);
    EXPECT_EQ(LoadedBpp, 24);
    // DDS through DevIL: block compression keeps colours near.
    const Bitmap32 flatDds = LoadImageFile(
        [&] {
            const std::string p = dir.file("f.dds");
            EXPECT_TRUE(test::writeWithDevil(flat, IL_DDS, p));
            return p;
        }(),
        "dds");
    EXPECT_LE(maxDifference(flatDds, flat), 8);
}

TEST_P(Loader, PalettedHandMadeFormats) {
    // Dr. Halo CUT without a palette file: indices read as grey levels.
    Bitmap32 got = LoadImageFile(make("a.cut", test::cutFile({{1, 2, 3}, {200, 5, 6}})), "cut");
    ASSERT_EQ(got.width, 3);
    ASSERT_EQ(got.height, 2);
    EXPECT_EQ(bgrAt(got, 2, 0), 0x030303u);
    EXPECT_EQ(bgrAt(got, 0, 1), 0xC8C8C8u);
    EXPECT_EQ(LoadedBpp, 8);
    // IFF / LBM with one bit plane: set bits take colour 1.
    const uint8_t c0[3] = {1, 2, 3}, c1[3] = {200, 100, 50};
    for (const std::string ext : {"iff", "lbm"}) {
        got = LoadImageFile(make("a." + ext, test::ilbmFile(4, {0xA000, 0x5000}, c0, c1)), ext);
        ASSERT_EQ(got.width, 4) << ext;
        ASSERT_EQ(got.height, 2) << ext;
        EXPECT_EQ(bgrAt(got, 0, 0), 0xC86432u) << ext; // red 200, green 100, blue 50
        EXPECT_EQ(bgrAt(got, 1, 0), 0x010203u) << ext;
        EXPECT_EQ(bgrAt(got, 1, 1), 0xC86432u) << ext;
    }
    // Koala: 320 x 200 (double-wide pixels), all showing the background colour, white.
    got = LoadImageFile(make("a.koa", test::koalaFile(1)), "koa");
    ASSERT_EQ(got.width, 320);
    ASSERT_EQ(got.height, 200);
    EXPECT_EQ(bgrAt(got, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(bgrAt(got, 319, 199), 0xFFFFFFu);
    // Quake II textures use the built-in palette: one index, one colour.
    got = LoadImageFile(make("a.wal", test::walFile(8, 8, 7)), "wal");
    ASSERT_EQ(got.width, 8) << FreeImageLastError();
    ASSERT_EQ(got.height, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(bgrAt(got, x, y), bgrAt(got, 0, 0));
}

TEST_P(Loader, MngAndPhotoCd) {
    const std::string png = withFreeImage("p.png", FIF_PNG);
    const Bitmap32 got =
        LoadImageFile(make("a.mng", test::mngFromPng(test::readBytes(png), 5, 3)), "mng");
    EXPECT_EQ(maxDifference(got, pattern), 0) << FreeImageLastError();
    // Photo CD (test::photoCdFile): with the chroma at its neutral point a luma Y gives grey
    // trunc(1.407488 * Y + 0.5): 100 gives 141, 50 gives 70 and 0 gives 0.
    const Bytes photo = test::photoCdFile(8);
    const Bitmap32 pcd = LoadImageFile(make("a.pcd", photo), "pcd");
    ASSERT_EQ(pcd.width, 768);
    ASSERT_EQ(pcd.height, 512);
    for (int32_t x : {0, 767}) {
        EXPECT_EQ(bgrAt(pcd, x, 0), 0x8D8D8Du) << x;
        EXPECT_EQ(bgrAt(pcd, x, 1), 0x464646u) << x;
        EXPECT_EQ(bgrAt(pcd, x, 511), 0u) << x;
    }
}

TEST_P(Loader, UnreadableExtensionsGiveNothing) {
    // Extensions in no row load nothing, whatever the file holds.
    for (const std::string ext : {"gif", "wmf", "emf", "dib", "exe", ""}) {
        const std::string p = withFreeImage("u." + ext, FIF_BMP);
        EXPECT_TRUE(LoadImageFile(p, ext).empty()) << ext;
    }
    // DevIL has no reader for these extensions; it reads them only when their bytes are of a
    // kind it recognises by content. Its own raw files, Quake lumps and multi-page PCX files
    // (as we can make them) are not read.
    EXPECT_TRUE(LoadImageFile(withDevil("r.raw", IL_RAW), "raw").empty());
    EXPECT_TRUE(LoadImageFile(make("q.lmp", test::lmpFile(6, 4, 7)), "lmp").empty());
    const std::string pcx = withDevil("page.pcx", IL_PCX);
    EXPECT_TRUE(LoadImageFile(make("m.dcx", test::dcxFile(test::readBytes(pcx))), "dcx").empty());
    for (const std::string ext : {"oil", "act", "pal"}) {
        const std::string sgi = withDevil("s." + ext, IL_SGI);
        EXPECT_EQ(maxDifference(LoadImageFile(sgi, ext), pattern), 0) << ext;
        EXPECT_TRUE(LoadImageFile(make("z." + ext, Bytes(768, 9)), ext).empty()) << ext;
    }
    // Formats no file of ours reaches: a file that is not one fails cleanly.
    for (const std::string ext : {"psp", "pic", "pxr", "lif", "mdl"})
        EXPECT_TRUE(LoadImageFile(make("z." + ext, Bytes(600, 0x11)), ext).empty()) << ext;
}

TEST_P(Loader, FailuresKeepTheLastSizeAndLeaveAReason) {
    ASSERT_FALSE(LoadImageFile(withFreeImage("ok.png", FIF_PNG), "png").empty());
    EXPECT_EQ(LoadedWidth, 5);
    EXPECT_TRUE(LoadImageFile(dir.file("missing.png"), "png").empty());
    EXPECT_FALSE(FreeImageLastError().empty());
    EXPECT_TRUE(LoadImageFile(make("bad.png", Bytes{1, 2, 3}), "png").empty());
    EXPECT_TRUE(LoadImageFile(make("bad.sgi", Bytes{1, 2, 3}), "sgi").empty());
    EXPECT_EQ(LoadedWidth, 5);
    EXPECT_EQ(LoadedHeight, 3);
}

TEST_P(Loader, DevilLoadsDoNotReuseAnEarlierPicture) {
    const Bitmap32 other = test::patternBitmap(2, 7);
    const std::string a = withDevil("a.sgi", IL_SGI);
    const std::string b = dir.file("b.sgi");
    ASSERT_TRUE(test::writeWithDevil(other, IL_SGI, b));
    EXPECT_EQ(maxDifference(LoadImageFile(a, "sgi"), pattern), 0);
    EXPECT_EQ(maxDifference(LoadImageFile(b, "sgi"), other), 0);
    EXPECT_TRUE(LoadImageFile(dir.file("missing.sgi"), "sgi").empty());
}

// The form of collect that hands rows to the caller gives the picture whole, and nothing for a
// file that fails.
TEST_P(Loader, RowsTakenByTheCallerAreThePicture) {
    AsyncImageLoader loader(GetParam());
    Bitmap32 got;
    int calls = 0;
    const auto take = [&](const uint8_t* rows, int32_t w, int32_t h) {
        ++calls;
        got.width = w;
        got.height = h;
        got.pixels.assign(rows, rows + size_t(w) * size_t(h) * 4);
    };
    loader.start(withFreeImage("rows.png", FIF_PNG), "png");
    const LoadResult r = loader.collect(take);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(maxDifference(got, pattern), 0);

    loader.start(make("cut.png", Bytes{0x89, 'P', 'N', 'G'}), "png");
    EXPECT_FALSE(loader.collect(take).ok);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, Loader, ::testing::Values(true, false), test::roadName);

} // namespace
} // namespace tl
