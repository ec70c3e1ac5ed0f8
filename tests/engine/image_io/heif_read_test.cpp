// HEIF and AVIF files heif-enc, avifenc and libheif's encoders wrote, loaded by the decoder
// program: compared with heif-convert's and avifdec's pictures, a picture's rotation and
// mirroring, a grid of tiles, the primary of several pictures, deeper samples; the header's bound
// (the cap, a picture that declares no size, a grid that does not match it), and decoding on the
// calling thread alone.
#include "heif_fixtures.h"
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace tl {
namespace {

using test::Bytes;

// Lossy coding keeps this picture within a few levels; a misplaced row or channel differs by far
// more.
constexpr int kLossyLevels = 14;

struct Coded {
    const char* name;
    const char* encode; // a command line with IN and OUT in it
    const char* extension;
};

std::string filled(std::string command, const std::string& in, const std::string& out) {
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    return command;
}

class HeifTools : public ::testing::TestWithParam<Coded> {};

TEST_P(HeifTools, ReadsAsTheReferenceDecodersDecodeIt) {
    const Coded& c = GetParam();
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(45, 29); // odd: chroma halves round up
    const std::string png = dir.file("in.png"), file = dir.file(std::string("in.") + c.extension);
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PNG, png));
    ASSERT_TRUE(test::tool(filled(c.encode, png, file)));
    ASSERT_TRUE(test::tool("heif-convert " + file + " " + dir.file("heif.png")));

    Bitmap32 read;
    const LoadResult r = test::loadFile(file, c.extension, read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.width, 45);
    EXPECT_EQ(r.height, 29);
    EXPECT_EQ(r.bpp, 24);
    EXPECT_EQ(r.damage, "");
    // libheif's own tool with its own plugins: the same decoders, the same conversion.
    EXPECT_EQ(test::largestDifference(read, test::readPng(dir.file("heif.png"))), 0);
    EXPECT_LE(test::largestDifference(read, picture), kLossyLevels);
    if (std::string(c.extension) == "avif") {
        // libavif's conversion rounds its own way; its chroma taken as libheif takes it.
        ASSERT_TRUE(test::tool("avifdec -d 8 -u nearest " + file + " " + dir.file("avif.png")));
        EXPECT_LE(test::largestDifference(read, test::readPng(dir.file("avif.png"))), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeifTools,
    ::testing::Values(Coded{"Heic", "heif-enc -q 90 IN -o OUT", "heic"},
                      Coded{"AvifByHeifEnc", "heif-enc -A -q 90 IN -o OUT", "avif"},
                      Coded{"Avif", "avifenc -s 8 --min 0 --max 10 IN OUT", "avif"},
                      Coded{"Avif420", "avifenc -s 8 -y 420 --min 0 --max 10 IN OUT", "avif"},
                      Coded{"Avif10Bit", "avifenc -s 8 -d 10 --min 0 --max 10 IN OUT", "avif"}),
    [](const auto& info) { return std::string(info.param.name); });

// The orientations an encoder stores as rotation and mirroring, and where each puts the stored
// picture's pixel (x, y) of a w x h picture.
struct Turn {
    heif_orientation orientation;
    const char* name;
    bool across; // the shown picture is h x w
    int (*x)(int x, int y, int w, int h);
    int (*y)(int x, int y, int w, int h);
};

const Turn kTurns[] = {
    {heif_orientation_flip_horizontally, "Mirrored", false,
     [](int x, int, int w, int) { return w - 1 - x; }, [](int, int y, int, int) { return y; }},
    {heif_orientation_rotate_180, "Rotated180", false,
     [](int x, int, int w, int) { return w - 1 - x; },
     [](int, int y, int, int h) { return h - 1 - y; }},
    {heif_orientation_rotate_90_cw, "Rotated90Clockwise", true,
     [](int, int y, int, int h) { return h - 1 - y; }, [](int x, int, int, int) { return x; }},
    {heif_orientation_rotate_270_cw, "Rotated270Clockwise", true,
     [](int, int y, int, int) { return y; }, [](int x, int, int w, int) { return w - 1 - x; }},
};

class HeifTurns : public ::testing::TestWithParam<Turn> {};

TEST_P(HeifTurns, RotationAndMirroringArePartOfThePicture) {
    const Turn& t = GetParam();
    test::TempDir dir;
    const int w = 40, h = 24;
    const Bitmap32 picture = test::smoothPicture(w, h);
    const std::string file = dir.file("turned.heic");
    ASSERT_TRUE(test::writeHeif(picture, heif_compression_HEVC, file, t.orientation));
    Bitmap32 expected(t.across ? h : w, t.across ? w : h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(expected.row(t.y(x, y, w, h)) + 4 * t.x(x, y, w, h), picture.row(y) + 4 * x,
                        4);
    Bitmap32 read;
    const LoadResult r = test::loadFile(file, "heic", read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_LE(test::largestDifference(read, expected), kLossyLevels);
    ASSERT_TRUE(test::tool("heif-convert " + file + " " + dir.file("ref.png")));
    EXPECT_EQ(test::largestDifference(read, test::readPng(dir.file("ref.png"))), 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, HeifTurns, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid of 2 x 2 tiles reads as one picture, as heif-convert puts it together. A grid whose
// output is not the size its primary declares is refused before libheif allocates it.
TEST(HeifRead, GridOfTilesIsOnePictureAndMustMatchItsSize) {
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(160, 128); // tiles of 80 x 64, avifenc's least
    const std::string png = dir.file("in.png"), file = dir.file("grid.avif");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PNG, png));
    ASSERT_TRUE(test::tool("avifenc -s 8 --min 0 --max 10 --grid 2x2 " + png + " " + file));
    ASSERT_TRUE(test::tool("heif-convert " + file + " " + dir.file("ref.png")));
    Bitmap32 read;
    const LoadResult r = test::loadFile(file, "avif", read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(test::largestDifference(read, test::readPng(dir.file("ref.png"))), 0);
    EXPECT_LE(test::largestDifference(read, picture), kLossyLevels);

    // The grid's data: version, flags, rows and columns less one, then 16-bit sizes.
    Bytes bytes = test::readBytes(file);
    const Bytes grid{0, 0, 1, 1, 0, 160, 0, 128};
    const auto at = std::search(bytes.begin(), bytes.end(), grid.begin(), grid.end());
    ASSERT_NE(at, bytes.end());
    std::string reason;
    const HeaderBound b = test::boundAtGate(bytes, "avif", reason);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(b.format, "AVIF");
    EXPECT_EQ(b.width, 160);
    EXPECT_EQ(b.height, 128);
    for (const uint8_t width : {uint8_t(159), uint8_t(200)}) {
        at[5] = width; // one pixel short of its tiles, or past them
        test::boundAtGate(bytes, "avif", reason);
        EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos)
            << int(width) << ": " << reason;
    }
}

// A file of two pictures whose second is the primary one gives the second.
TEST(HeifRead, GivesThePrimaryOfSeveralPictures) {
    test::TempDir dir;
    const Bitmap32 first = test::pictureOf(32, 16, [](int, int) { return test::grey(231); });
    const Bitmap32 second = test::smoothPicture(24, 20);
    for (heif_compression_format format : {heif_compression_HEVC, heif_compression_AV1}) {
        heif_context* ctx = heif_context_alloc();
        heif_image_handle* a = test::encodeInto(ctx, first, format);
        heif_image_handle* b = test::encodeInto(ctx, second, format);
        ASSERT_TRUE(a && b);
        heif_context_set_primary_image(ctx, b);
        ASSERT_TRUE(test::writeHeif(ctx, dir.file("two.heif")));
        heif_image_handle_release(a);
        heif_image_handle_release(b);
        heif_context_free(ctx);
        Bitmap32 read;
        const DecodeResult r =
            test::decodeBytes(test::readBytes(dir.file("two.heif")), "heif", read);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_LE(test::largestDifference(read, second), kLossyLevels) << format;
    }
}

// The picture a file declares over the cap is refused before anything is decoded or stored.
TEST(HeifRead, DeclaredPictureOverTheCapIsRefusedUndecoded) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeHeif(test::smoothPicture(16, 16), heif_compression_HEVC, dir.file("a")));
    Bytes file = test::readBytes(dir.file("a"));
    // The last size box is the picture's (libheif puts its coded tile's first).
    const auto ispe =
        std::find_end(file.begin(), file.end(), std::begin("ispe"), std::end("ispe") - 1);
    ASSERT_NE(ispe, file.end());
    const size_t at = size_t(ispe - file.begin()) + 8; // past the type and the box's version
    // 20000 x 20000: within libheif's limits, over ours.
    for (size_t i = 0; i < 8; ++i) file[at + i] = i % 4 == 2 ? 0x4E : i % 4 == 3 ? 0x20 : 0;
    std::string reason;
    test::boundAtGate(file, "heic", reason);
    EXPECT_NE(reason.find("too large (20000 x 20000"), std::string::npos) << reason;
}

// A picture without a size box: libheif would size its picture from the coded data alone (a
// file fuzzing made asked for 14441 x 27759 pixels and 4.7 GB that way).
TEST(HeifRead, PictureThatDeclaresNoSizeIsRefusedUndecoded) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeHeif(test::smoothPicture(16, 16), heif_compression_HEVC, dir.file("a")));
    Bytes file = test::readBytes(dir.file("a"));
    for (auto at = file.begin(); (at = std::search(at, file.end(), std::begin("ispe"),
                                                   std::end("ispe") - 1)) != file.end();)
        *at++ = 'x'; // an unknown box in its place
    std::string reason;
    test::boundAtGate(file, "heic", reason);
    EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos) << reason;
}

TEST(HeifRead, OtherFilesAreRefusedByName) {
    const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(png, "heic", read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("boxes cannot be read"), std::string::npos) << r.reason;
}

// Every reader of libraries that could start threads decodes on the calling thread: in a
// process where a new thread ends the process, each file reads. libheif's own decoders, chosen
// by name, start threads there and end it, so the check would see them.
TEST(HeifRead, DecodesOnTheCallingThreadAlone) {
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(64, 48);
    ASSERT_TRUE(test::writeHeif(picture, heif_compression_HEVC, dir.file("a.heic")));
    ASSERT_TRUE(test::writeHeif(picture, heif_compression_AV1, dir.file("a.avif")));
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PNG, dir.file("a.png")));
    ASSERT_TRUE(test::tool("cwebp -q 80 -mt " + dir.file("a.png") + " -o " + dir.file("a.webp")));
    const Bytes heic = test::readBytes(dir.file("a.heic")),
                avif = test::readBytes(dir.file("a.avif")),
                webp = test::readBytes(dir.file("a.webp"));
    EXPECT_EQ(test::inProcessWithoutThreads([&] {
                  Bitmap32 a, b, c;
                  return test::decodeBytes(heic, "heic", a).ok &&
                                 test::decodeBytes(avif, "avif", b).ok &&
                                 test::decodeBytes(webp, "webp", c).ok
                             ? 0
                             : 1;
              }),
              0);

    // The check itself: a thread, or libheif's own decoders, end the process.
    EXPECT_EQ(test::inProcessWithoutThreads([] {
                  std::thread([] {}).join();
                  return 0;
              }),
              128 + SIGSYS);
    for (const char* id : {"libde265", "dav1d"}) {
        const Bytes& file = std::string(id) == "dav1d" ? avif : heic;
        EXPECT_EQ(
            test::inProcessWithoutThreads([&] {
                heif_context* ctx = heif_context_alloc();
                heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr);
                heif_image_handle* h = nullptr;
                heif_context_get_primary_image_handle(ctx, &h);
                heif_decoding_options* o = heif_decoding_options_alloc();
                o->decoder_id = id;
                heif_image* img = nullptr;
                heif_decode_image(h, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGB, o);
                return 0;
            }),
            128 + SIGSYS)
            << id;
    }
}

} // namespace
} // namespace tl
