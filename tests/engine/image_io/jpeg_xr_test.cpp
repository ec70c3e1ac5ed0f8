// JPEG XR files jxrlib's own encoder wrote (JxrEncApp), loaded by the decoder program and compared
// with its decoder's pictures (JxrDecApp) and with the picture written; the header's bound.
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;

// A picture written by FreeImage, or one jxrlib's decoder wrote, as a bitmap.
Bitmap32 readByFreeImage(const std::string& path) {
    InitFreeImage();
    Bitmap32 b;
    const FiBitmap dib(FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str(), 0));
    if (!dib || !FreeImage_BMP_From_DIB(dib.get(), b)) ADD_FAILURE() << "could not read " << path;
    return b;
}

// Each channel set to the picture's grey level (blue, green and red alike).
Bitmap32 grey(const Bitmap32& p) {
    Bitmap32 g = p;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
            uint8_t* px = g.row(y) + 4 * x;
            px[1] = px[2] = px[0];
        }
    return g;
}

struct Kind {
    const char* name;
    const char* options;
    bool grey;
    int most; // the largest difference from the picture written
    int bpp;
};

class JpegXrKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(JpegXrKinds, ReadsAsJxrlibsDecoderDecodesIt) {
    const Kind& k = GetParam();
    test::TempDir dir;
    const Bitmap32 picture =
        k.grey ? grey(test::smoothPicture(37, 23)) : test::smoothPicture(37, 23);
    const std::string in = dir.file(k.grey ? "in.pgm" : "in.ppm"), file = dir.file("in.jxr"),
                      ref = dir.file(k.grey ? "ref.pnm" : "ref.bmp");
    ASSERT_TRUE(test::writeWithFreeImage(picture, k.grey ? FIF_PGMRAW : FIF_PPMRAW, in, 0,
                                         k.grey ? 8 : 24));
    ASSERT_TRUE(test::tool("JxrEncApp -i " + in + " -o " + file + " " + k.options));
    ASSERT_TRUE(test::tool("JxrDecApp -i " + file + " -o " + ref));

    std::string reason;
    const HeaderBound b = test::boundAtGate(test::readBytes(file), "wdp", reason);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(b.format, "JPEG XR");
    EXPECT_EQ(b.width, 37);
    EXPECT_EQ(b.height, 23);

    Bitmap32 read;
    const LoadResult r = test::loadFile(file, "jxr", read); // through the decoder program
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.width, 37);
    EXPECT_EQ(r.height, 23);
    EXPECT_EQ(r.bpp, k.bpp);
    EXPECT_EQ(r.damage, "");
    EXPECT_EQ(test::largestDifference(read, readByFreeImage(ref)), 0);
    EXPECT_LE(test::largestDifference(read, picture), k.most);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegXrKinds,
                         ::testing::Values(Kind{"Lossless", "-q 1", false, 0, 24},
                                           Kind{"Lossy", "-q 0.8", false, 12, 24},
                                           Kind{"Grey", "-q 1", true, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are no JPEG XR, or whose directory does not match the coded picture's own header,
// are refused before jxrlib reads them.
TEST(JpegXr, OtherFilesAndMismatchedSizesAreRefused) {
    test::TempDir dir;
    const std::string in = dir.file("in.ppm"), file = dir.file("in.jxr");
    ASSERT_TRUE(test::writeWithFreeImage(test::smoothPicture(37, 23), FIF_PPMRAW, in));
    ASSERT_TRUE(test::tool("JxrEncApp -i " + in + " -o " + file + " -q 1"));
    Bytes bytes = test::readBytes(file);
    // The directory's width entry (tag 0xBC80, a long): one pixel more than the coded picture.
    const Bytes tag{0x80, 0xBC, 4, 0, 1, 0, 0, 0, 37};
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    at[8] = 38;
    std::string reason;
    test::boundAtGate(bytes, "jxr", reason);
    EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos) << reason;

    // A turn other than jxrlib's eight (the transformation entry, a long): jxrlib asserts on it,
    // ending the process.
    bytes = test::readBytes(file);
    const Bytes turn{0x02, 0xBC, 4, 0, 1, 0, 0, 0, 0};
    const auto turnAt = std::search(bytes.begin(), bytes.end(), turn.begin(), turn.end());
    ASSERT_NE(turnAt, bytes.end());
    turnAt[10] = 0x3F;
    test::boundAtGate(bytes, "jxr", reason);
    EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos) << reason;

    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(Bytes{'I', 'I', '*', 0, 8, 0, 0, 0}, "jxr", read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason, "");
}

} // namespace
} // namespace tl
