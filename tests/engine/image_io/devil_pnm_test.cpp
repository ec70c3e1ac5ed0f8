// Binary PNM files that DevIL's road reads (".act", ".pal" by content): samples of other than
// bytes up to 255 come out at FreeImage's levels for the same file as a ".pgm" or ".ppm", worked
// out here by hand; a picture DevIL describes otherwise than it holds is refused.
#include "engine/image_io/image_loader.h"
#include "image_fixtures.h"
#include "loader_roads.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;
using test::grey;
using test::rgb;

Bytes pnm(const std::string& head, const std::vector<uint32_t>& samples, bool wide) {
    Bytes b(head.begin(), head.end());
    for (uint32_t s : samples)
        if (wide)
            test::put16be(b, s);
        else
            b.push_back(uint8_t(s));
    return b;
}

class DevilPnm : public test::OnBothRoads {
public:
    test::TempDir dir;
    Bitmap32 load(const std::string& name, const Bytes& bytes) {
        const std::string ext = name.substr(name.rfind('.') + 1);
        return LoadImageFile(test::madeFile(dir, name, bytes), ext);
    }
};

TEST_P(DevilPnm, SamplesComeOutAtTheirLevels) {
    const struct {
        std::string name;
        Bytes file;
        Bitmap32 want;
        bool asFreeImage; // FreeImage's reader of the same file agrees
    } cases[] = {
        // 16 bits, high and low bytes none alike: the high bytes.
        {"grey 16",
         pnm("P5\n4 2\n65535\n", {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x0F1E, 0x2D3C, 0x4B5A, 0x6978},
             true),
         test::pictureOf(4, 2,
                         [](int x, int y) {
                             const uint32_t high[] = {0x12, 0x56, 0x9A, 0xDE,
                                                      0x0F, 0x2D, 0x4B, 0x69};
                             return grey(high[4 * y + x]);
                         }),
         true},
        {"colour 16",
         pnm("P6\n2 2\n65535\n",
             {0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE, 0xFF01, 0x2345, 0x6789,
              0xABCD, 0xEF10},
             true),
         test::pictureOf(2, 2,
                         [](int x, int y) {
                             const uint32_t c[] = {rgb(0x11, 0x33, 0x55), rgb(0x77, 0x99, 0xBB),
                                                   rgb(0xDD, 0xFF, 0x23), rgb(0x67, 0xAB, 0xEF)};
                             return c[2 * y + x];
                         }),
         true},
        // A maximum of 1000: 65535 x level / 1000 truncated, then its top byte (750 gives
        // 49151.25, 191 and not 192).
        {"grey of 1000", pnm("P5\n3 2\n1000\n", {0, 300, 500, 750, 999, 1000}, true),
         test::pictureOf(3, 2,
                         [](int x, int y) {
                             const uint32_t level[] = {0, 76, 127, 191, 255, 255};
                             return grey(level[3 * y + x]);
                         }),
         true},
        // A maximum of 100: 255 x level / 100 truncated; a level over the maximum is white.
        {"grey of 100", pnm("P5\n3 2\n100\n", {0, 33, 50, 99, 100, 150}, false),
         test::pictureOf(3, 2,
                         [](int x, int y) {
                             const uint32_t level[] = {0, 84, 127, 252, 255, 255};
                             return grey(level[3 * y + x]);
                         }),
         false},
    };
    for (const auto& c : cases) {
        for (const char* ext : {"act", "pal"}) {
            const Bitmap32 got = load(std::string("f.") + ext, c.file);
            ASSERT_EQ(got.width, c.want.width) << c.name << ": " << FreeImageLastError();
            EXPECT_EQ(got.pixels, c.want.pixels) << c.name << " " << ext;
        }
        if (!c.asFreeImage) continue;
        const Bitmap32 library = load(c.name[0] == 'g' ? "f.pgm" : "f.ppm", c.file);
        EXPECT_EQ(library.pixels, c.want.pixels) << c.name;
    }
}

// DevIL reads a text PNM of more than 8 bits a sample into a picture of one byte a channel that it
// calls 16-bit and of six channels: its conversion would read past it.
TEST_P(DevilPnm, APictureDevilMisdescribesIsRefused) {
    LoadedWidth = 77;
    EXPECT_TRUE(load("t.act", pnm("P3\n1 1\n1000\n500 1000 250\n", {}, false)).empty());
    EXPECT_NE(FreeImageLastError().find("otherwise than it describes"), std::string::npos)
        << FreeImageLastError();
    EXPECT_EQ(LoadedWidth, 77);
}

// Pictures DevIL describes as it holds them go on to its conversion as before: 16-bit PNG files
// under a name DevIL reads by content keep their channels' top bytes.
TEST_P(DevilPnm, WidePicturesDevilDescribesRightConvert) {
    InitFreeImage();
    FiBitmap grey16(FreeImage_AllocateT(FIT_UINT16, 2, 1)),
        colour16(FreeImage_AllocateT(FIT_RGB16, 2, 1));
    ASSERT_TRUE(grey16 && colour16);
    auto* g = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(grey16.get(), 0));
    g[0] = 0x1234;
    g[1] = 0xFEDC;
    auto* c = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(colour16.get(), 0));
    c[0] = {0x1122, 0x3344, 0x5566};
    c[1] = {0x7788, 0x99AA, 0xBBCC};
    const std::string gp = dir.file("g.png"), cp = dir.file("c.png");
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, grey16.get(), gp.c_str(), 0));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, colour16.get(), cp.c_str(), 0));
    EXPECT_EQ(load("g.act", test::readBytes(gp)).pixels,
              test::pictureOf(2, 1, [](int x, int) { return grey(x ? 0xFE : 0x12); }).pixels)
        << FreeImageLastError();
    EXPECT_EQ(
        load("c.act", test::readBytes(cp)).pixels,
        test::pictureOf(
            2, 1, [](int x, int) { return x ? rgb(0x77, 0x99, 0xBB) : rgb(0x11, 0x33, 0x55); })
            .pixels)
        << FreeImageLastError();
}

INSTANTIATE_TEST_SUITE_P(Roads, DevilPnm, ::testing::Values(true, false), test::roadName);

} // namespace
} // namespace tl
