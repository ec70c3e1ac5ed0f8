// The HEIF reader on files heif-enc, avifenc and libheif's encoders wrote: compared with
// heif-convert's and avifdec's pictures, a picture's rotation and mirroring, the primary of
// several pictures, deeper samples, the cap, and decoding on the calling thread alone.
#include "engine/image_io/readers/heif_read.h"
#include "engine/image_io/readers/webp_read.h"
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
    const PictureRead r = test::readInto(ReadHeif, test::readBytes(file), read);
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
    const PictureRead r = test::readInto(ReadHeif, test::readBytes(file), read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_LE(test::largestDifference(read, expected), kLossyLevels);
    ASSERT_TRUE(test::tool("heif-convert " + file + " " + dir.file("ref.png")));
    EXPECT_EQ(test::largestDifference(read, test::readPng(dir.file("ref.png"))), 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, HeifTurns, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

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
        ASSERT_TRUE(test::writeHeif(ctx, dir.file("two")));
        heif_image_handle_release(a);
        heif_image_handle_release(b);
        heif_context_free(ctx);
        Bitmap32 read;
        const PictureRead r = test::readInto(ReadHeif, test::readBytes(dir.file("two")), read);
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
    EXPECT_EQ(HeifBound(file.data(), file.size()).width, 20000);
    Bitmap32 read;
    const PictureRead r = test::readInto(ReadHeif, file, read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("too large"), std::string::npos) << r.reason;
    EXPECT_TRUE(read.empty());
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
    Bitmap32 read;
    const PictureRead r = test::readInto(ReadHeif, file, read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("does not declare its size"), std::string::npos) << r.reason;
    EXPECT_TRUE(read.empty());
}

TEST(HeifRead, OtherFilesAreRefusedByName) {
    const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    Bitmap32 read;
    const PictureRead r = test::readInto(ReadHeif, png, read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("boxes cannot be read"), std::string::npos) << r.reason;
    EXPECT_NE(HeifBound(png.data(), png.size()).refusal, "");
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
                  return test::readInto(ReadHeif, heic, a).ok &&
                                 test::readInto(ReadHeif, avif, b).ok &&
                                 test::readInto(ReadWebp, webp, c).ok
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
