// WebP files cwebp, webpmux and img2webp wrote: every kind libwebp writes, loaded by the decoder
// program and compared with dwebp's picture (lossless ones also with the picture written); an
// animation's first frame on its canvas, the header's bound, and the refusals.
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;

// The picture with alpha: a level unlike its colours, and two pixels wholly transparent, whose
// colour a lossless file keeps with -exact.
Bitmap32 withAlphaPng(const Bitmap32& picture, const std::string& path) {
    InitFreeImage();
    FiBitmap dib;
    EXPECT_TRUE(FreeImage_DIB_From_BMP(picture, dib));
    for (int32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = FreeImage_GetScanLine(dib.get(), picture.height - 1 - y);
        for (int32_t x = 0; x < picture.width; ++x)
            row[4 * x + FI_RGBA_ALPHA] = (x + y) % 11 == 0 ? 0 : uint8_t(100 + (x * 3 + y) % 150);
    }
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib.get(), path.c_str(), 0));
    return picture;
}

struct Kind {
    const char* name;
    const char* options;
    bool alpha, lossless;
};

class WebpKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(WebpKinds, ReadsAsDwebpDecodesIt) {
    const Kind& k = GetParam();
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(37, 23);
    const std::string png = dir.file("in.png"), webp = dir.file("in.webp"),
                      ref = dir.file("ref.png");
    if (k.alpha)
        withAlphaPng(picture, png);
    else
        ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PNG, png));
    ASSERT_TRUE(test::tool("cwebp " + std::string(k.options) + " " + png + " -o " + webp));
    ASSERT_TRUE(test::tool("dwebp " + webp + " -o " + ref));

    Bitmap32 read;
    const LoadResult r = test::loadFile(webp, "webp", read); // through the decoder program
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.width, 37);
    EXPECT_EQ(r.height, 23);
    EXPECT_EQ(r.bpp, k.alpha ? 32 : 24);
    EXPECT_EQ(r.damage, "");
    EXPECT_EQ(test::largestDifference(read, test::readPng(ref)), 0);
    // What was written, exactly where nothing was lost; within a few levels where it was.
    EXPECT_LE(test::largestDifference(read, picture), k.lossless ? 0 : 12);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebpKinds,
                         ::testing::Values(Kind{"Lossy", "-q 90", false, false},
                                           Kind{"Lossless", "-lossless", false, true},
                                           Kind{"LossyWithAlpha", "-q 90 -exact", true, false},
                                           Kind{"LosslessWithAlpha", "-lossless -exact", true,
                                                true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An animation gives its first frame where it lies on the canvas, the rest of the canvas black;
// the second frame, bright, is never seen.
TEST(WebpRead, AnimationGivesItsFirstFrameOnItsCanvas) {
    test::TempDir dir;
    const Bitmap32 first = test::patternBitmap(9, 5);
    const Bitmap32 second = test::pictureOf(19, 11, [](int, int) { return test::grey(231); });
    ASSERT_TRUE(test::writeWithFreeImage(first, FIF_PNG, dir.file("1.png")));
    ASSERT_TRUE(test::writeWithFreeImage(second, FIF_PNG, dir.file("2.png")));
    ASSERT_TRUE(
        test::tool("cwebp -lossless -exact " + dir.file("1.png") + " -o " + dir.file("1.webp")));
    ASSERT_TRUE(
        test::tool("cwebp -lossless -exact " + dir.file("2.png") + " -o " + dir.file("2.webp")));
    // The first frame at (6, 4) of a canvas 19 x 11 that the second frame fills.
    ASSERT_TRUE(test::tool("webpmux -frame " + dir.file("1.webp") + " +100+6+4 -frame " +
                           dir.file("2.webp") + " +100+0+0 -o " + dir.file("anim.webp")));

    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(test::readBytes(dir.file("anim.webp")), "webp", read);
    ASSERT_TRUE(r.ok) << r.reason;
    const Bitmap32 expected = test::pictureOf(19, 11, [&](int x, int y) {
        const bool in = x >= 6 && x < 15 && y >= 4 && y < 9;
        return in ? test::bgrAt(first, x - 6, y - 4) : 0u;
    });
    EXPECT_EQ(test::largestDifference(read, expected), 0);
}

// A file made by img2webp from two pictures reads as its first, as a still picture does.
TEST(WebpRead, AnimationOfWholeFramesGivesItsFirst) {
    test::TempDir dir;
    const Bitmap32 first = test::patternBitmap(6, 4);
    ASSERT_TRUE(test::writeWithFreeImage(first, FIF_PNG, dir.file("1.png")));
    ASSERT_TRUE(test::writeWithFreeImage(test::pictureOf(6, 4, [](int, int) { return 0xE7E7E7u; }),
                                         FIF_PNG, dir.file("2.png")));
    ASSERT_TRUE(test::tool("img2webp -lossless " + dir.file("1.png") + " " + dir.file("2.png") +
                           " -o " + dir.file("anim.webp")));
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(test::readBytes(dir.file("anim.webp")), "webp", read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(test::largestDifference(read, first), 0);
}

// A lossy frame header: a key frame of the given size whose first partition holds `modes` bytes,
// in a RIFF file of `filler` more bytes.
Bytes lossyHeader(uint32_t width, uint32_t height, uint32_t modes, size_t filler) {
    Bytes vp8;
    const uint32_t tag = modes << 5 | 1u << 4; // a key frame, shown
    vp8.insert(vp8.end(), {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), 0x9D, 0x01, 0x2A});
    test::put16le(vp8, width);
    test::put16le(vp8, height);
    vp8.resize(vp8.size() + filler, 0);
    Bytes b{'R', 'I', 'F', 'F'};
    test::put32le(b, uint32_t(12 + vp8.size()));
    b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', ' '});
    test::put32le(b, uint32_t(vp8.size()));
    b.insert(b.end(), vp8.begin(), vp8.end());
    return b;
}

TEST(WebpRead, LossyDataTooShortForItsPictureIsRefusedUnread) {
    // 16383 x 16383 pixels are 1024 x 1024 blocks: at least 3 x 1048576 bits of modes, 393208
    // bytes with the look-ahead.
    std::string reason;
    for (uint32_t modes : {100u, 393207u}) {
        test::boundAtGate(lossyHeader(16383, 16383, modes, 64), "webp", reason);
        EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos) << modes;
    }
    const HeaderBound b = test::boundAtGate(lossyHeader(16383, 16383, 393208, 64), "webp", reason);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(b.format, "WebP");
    EXPECT_EQ(b.width, 16383);
    EXPECT_EQ(b.height, 16383);
    EXPECT_TRUE(b.bounded);
    // A frame header that ends the file: its last bytes are its height, and nothing past them
    // is read (the sanitizers' build sees any byte read beyond).
    test::boundAtGate(lossyHeader(16383, 16383, 100, 0), "webp", reason);
    EXPECT_NE(reason, "");
}

// The bound refuses nothing a real encoder makes: the fewest bytes cwebp spends on a large flat
// picture still give every block its three bits.
TEST(WebpRead, FlatPictureCwebpMakesPassesTheBound) {
    test::TempDir dir;
    ASSERT_TRUE(
        test::writeWithFreeImage(test::pictureOf(1024, 768, [](int, int) { return 0x406080u; }),
                                 FIF_PNG, dir.file("flat.png")));
    ASSERT_TRUE(test::tool("cwebp -q 0 -m 6 -f 0 -sns 100 " + dir.file("flat.png") + " -o " +
                           dir.file("flat.webp")));
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(test::readBytes(dir.file("flat.webp")), "webp", read);
    EXPECT_TRUE(r.ok) << r.reason;
}

TEST(WebpRead, CanvasOverTheCapIsRefusedUnread) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    test::put32le(b, 10);
    b.insert(b.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0x3F}); // 4194304 x 4194304
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(b, "webp", read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("too large"), std::string::npos) << r.reason;
    EXPECT_TRUE(read.empty());
}

TEST(WebpRead, OtherFilesAreRefusedByName) {
    Bitmap32 read;
    EXPECT_NE(
        test::decodeBytes(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "webp", read)
            .reason.find("not a WebP"),
        std::string::npos);
    EXPECT_FALSE(test::decodeBytes(Bytes{}, "webp", read).ok);
}

} // namespace
} // namespace tl
