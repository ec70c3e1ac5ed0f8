// FreeImage's roads for JPEG 2000, OpenEXR, Radiance and camera raw, on files their tools
// (opj_compress) or we wrote: loaded by the decoder program and compared with the reference
// decoders (opj_decompress, LibRaw's dcraw_emu), the tone mapping worked by hand, and the header
// bounds.
#include "dng_fixtures.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/tiff_icc.h"
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

extern "C" void omp_set_num_threads(int); // GCC's OpenMP runtime, which LibRaw uses

namespace tl {
namespace {

using test::Bytes;

// --- JPEG 2000 ---------------------------------------------------------------------------------

TEST(Jpeg2000Road, LosslessFilesReadAsWrittenAndAsOpenJpegsToolDecodesThem) {
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(41, 35); // more than 2^(3-1) each way
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, dir.file("in.ppm")));
    for (const char* ext : {"jp2", "j2k"}) {
        const std::string file = dir.file(std::string("a.") + ext);
        ASSERT_TRUE(test::tool("opj_compress -n 3 -i " + dir.file("in.ppm") + " -o " + file));
        ASSERT_TRUE(test::tool("opj_decompress -i " + file + " -o " + dir.file("ref.ppm")));
        Bitmap32 read;
        const LoadResult r = test::loadFile(file, ext, read);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.damage, "");
        EXPECT_EQ(test::largestDifference(read, picture), 0) << ext;
        InitFreeImage();
        Bitmap32 ref;
        const FiBitmap dib(FreeImage_Load(FIF_PPM, dir.file("ref.ppm").c_str(), 0));
        ASSERT_TRUE(dib && FreeImage_BMP_From_DIB(dib.get(), ref));
        EXPECT_EQ(test::largestDifference(read, ref), 0) << ext;
    }
}

// A bare codestream's size segment: the grid and its origin, and components of the sampling
// given.
Bytes codestream(uint32_t width, uint32_t height, uint32_t x0, uint32_t y0,
                 std::vector<uint8_t> sampling) {
    Bytes b{0xFF, 0x4F, 0xFF, 0x51};
    test::put16be(b, uint32_t(38 + 3 * sampling.size()));
    test::put16be(b, 0);
    for (uint32_t v : {width, height, x0, y0, width, height, 0u, 0u}) test::put32be(b, v);
    test::put16be(b, uint32_t(sampling.size()));
    for (uint8_t s : sampling) b.insert(b.end(), {7, s, s});
    b.resize(b.size() + 64, 0);
    return b;
}

TEST(Jpeg2000Road, HeaderBoundRefusesByNameBeforeOpenJpegDecodes) {
    struct Case {
        Bytes file;
        const char* why;
    };
    const Case cases[] = {
        {codestream(64, 64, 0, 0, {1, 1, 1, 1, 1}), "5 components"},
        {codestream(64, 64, 0, 0, {1, 2, 2}), "sampled more coarsely"},
        {codestream(64, 64, 64, 0, {1}), "no pixels"},
        {codestream(20000, 20000, 0, 0, {1, 1, 1}), "too large"},
        {Bytes{0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10}, "no codestream"},
    };
    std::string reason;
    for (const Case& c : cases) {
        test::boundAtGate(c.file, "j2k", reason);
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
    // The same segment within a JP2 file's codestream box is found there.
    Bytes jp2{0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    const Bytes cs = codestream(20000, 20000, 0, 0, {1, 1, 1});
    test::put32be(jp2, uint32_t(8 + cs.size()));
    jp2.insert(jp2.end(), {'j', 'p', '2', 'c'});
    jp2.insert(jp2.end(), cs.begin(), cs.end());
    test::boundAtGate(jp2, "jp2", reason);
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
    // A picture within the cap: declared at OpenJPEG's 32 bits a sample, not bounded by its data.
    const HeaderBound b =
        test::boundAtGate(codestream(300, 200, 100, 50, {1, 1, 1}), "j2c", reason);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(b.format, "JPEG 2000 codestream");
    EXPECT_EQ(b.width, 200);
    EXPECT_EQ(b.height, 150);
    EXPECT_EQ(b.bpp, 96);
    EXPECT_FALSE(b.bounded);
}

// --- High dynamic range ------------------------------------------------------------------------

// Radiance pixels of a flat file: red, green, blue and a shared exponent; m x 2^(e - 136).
Bytes radianceFile(int w, int h, const std::vector<std::array<uint8_t, 4>>& pixels) {
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) +
                               " +X " + std::to_string(w) + "\n";
    Bytes b(header.begin(), header.end());
    for (const auto& p : pixels) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Drago's adaptive logarithmic mapping worked by hand for a grey picture, with FreeImage's
// parameters (bias 0.85, the log-average of luminance plus 2.3e-5 as the world's, BT.709's
// curve for gamma 2.2), and the byte it becomes.
std::vector<int> dragoGreys(const std::vector<double>& greys) {
    double logSum = 0, most = 0;
    for (double g : greys) {
        logSum += std::log(2.3e-5 + g);
        most = std::max(most, g);
    }
    const double world = std::exp(logSum / double(greys.size()));
    const double top = most / world, divider = std::log10(top + 1);
    const double bias = std::log(0.85) / std::log(0.5);
    std::vector<int> bytes;
    for (double g : greys) {
        const double yw = g / world;
        const double mapped = std::log1p(yw) / std::log(2 + std::pow(yw / top, bias) * 8) / divider;
        const double shown =
            mapped <= 0.012 ? mapped * 6.75 : 1.099 * std::pow(mapped, 0.45 / 2.2 * 2) - 0.099;
        bytes.push_back(int(std::floor(255 * std::min(shown, 1.0) + 0.5)));
    }
    return bytes;
}

TEST(FloatPictures, RadianceIsToneMappedByDragosMapping) {
    // Greys 1 and 4 (128 x 2^-7 and 128 x 2^-5): the world's grey is 2, so they map to 170 and
    // 255; a mapping by another operator, or none, gives others (clamped: 255 and 255).
    const Bytes file = radianceFile(2, 1, {{128, 128, 128, 129}, {128, 128, 128, 131}});
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(file, "hdr", read);
    ASSERT_TRUE(r.ok) << r.reason;
    const std::vector<int> expected = dragoGreys({1.0, 4.0});
    ASSERT_EQ(expected, (std::vector<int>{170, 255}));
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(read.row(0)[4 * x + c], expected[size_t(x)], 1) << x;
}

// An OpenEXR file of colours (halves, written by FreeImage) reads as FreeImage's tone mapper
// makes the same colours held in memory: the file's samples, mapped. Samples that are no
// number, infinite or negative read as 0, the largest, and 0.
TEST(FloatPictures, OpenExrIsToneMappedAndItsNonNumbersTamed) {
    InitFreeImage();
    test::TempDir dir;
    const int w = 7, h = 5;
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    auto sample = [](int x, int y, int c) { return 0.125f * float((x * 3 + y * 5 + c * 7) % 17); };
    const FiBitmap exr(FreeImage_AllocateT(FIT_RGBF, w, h));
    const FiBitmap tamed(FreeImage_AllocateT(FIT_RGBF, w, h));
    float largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) largest = std::max(largest, sample(x, y, c));
    for (int y = 0; y < h; ++y) {
        auto* e = reinterpret_cast<float*>(FreeImage_GetScanLine(exr.get(), h - 1 - y));
        auto* t = reinterpret_cast<float*>(FreeImage_GetScanLine(tamed.get(), h - 1 - y));
        for (int i = 0; i < 3 * w; ++i) e[i] = t[i] = sample(i / 3, y, i % 3);
    }
    auto* row = reinterpret_cast<float*>(FreeImage_GetScanLine(exr.get(), h - 1));
    auto* tamedRow = reinterpret_cast<float*>(FreeImage_GetScanLine(tamed.get(), h - 1));
    row[0] = nan, tamedRow[0] = 0;
    row[4] = inf, tamedRow[4] = largest;
    row[8] = -2.5f, tamedRow[8] = 0;
    ASSERT_TRUE(FreeImage_Save(FIF_EXR, exr.get(), dir.file("a.exr").c_str(), EXR_DEFAULT));
    Bitmap32 read, expected;
    const LoadResult r = test::loadFile(dir.file("a.exr"), "exr", read);
    ASSERT_TRUE(r.ok) << r.reason;
    const FiBitmap mapped(FreeImage_ToneMapping(tamed.get(), FITMO_DRAGO03, 0, 0));
    ASSERT_TRUE(mapped && FreeImage_BMP_From_DIB(mapped.get(), expected));
    EXPECT_EQ(test::largestDifference(read, expected), 0);

    // All black stays black (the mapper would divide 0 by 0).
    const FiBitmap black(FreeImage_AllocateT(FIT_RGBF, 3, 2));
    ASSERT_TRUE(FreeImage_Save(FIF_EXR, black.get(), dir.file("black.exr").c_str(), EXR_DEFAULT));
    ASSERT_TRUE(test::decodeBytes(test::readBytes(dir.file("black.exr")), "exr", read).ok);
    EXPECT_EQ(test::largestDifference(read, test::pictureOf(3, 2, [](int, int) { return 0u; })), 0);
}

// FreeImage's OpenEXR stream reads on at the file's end: a header cut short would hang the
// library (a file cut inside its channel list read for ever). It is refused unread.
TEST(FloatPictures, OpenExrHeaderCutShortIsRefusedUnread) {
    InitFreeImage();
    test::TempDir dir;
    const FiBitmap floats(FreeImage_AllocateT(FIT_RGBF, 4, 3));
    ASSERT_TRUE(FreeImage_Save(FIF_EXR, floats.get(), dir.file("a.exr").c_str(), 0));
    const Bytes file = test::readBytes(dir.file("a.exr"));
    Bitmap32 read;
    for (size_t len : {size_t(12), size_t(50), size_t(150)}) {
        const DecodeResult r =
            test::decodeBytes(Bytes(file.begin(), file.begin() + std::ptrdiff_t(len)), "exr", read);
        EXPECT_NE(r.reason.find("shorter than its format needs"), std::string::npos)
            << len << r.reason;
    }
}

// A channel list, of whatever name, that does not end within its attribute: the library reads
// it on to its empty name, and at the file's end for ever (found by fuzzing). Refused unread.
TEST(FloatPictures, OpenExrChannelListPastItsAttributeIsRefusedUnread) {
    // The fuzzer's file: "channeps", a list of channels whose names run on to the file's end.
    const Bytes file{
        0x76, 0x2F, 0x31, 0x01, 0x02, 0x00, 0x00, 0x00, 0x63, 0x68, 0x61, 0x6E, 0x6E, 0x65, 0x70,
        0x73, 0x00, 0x63, 0x68, 0x6C, 0x69, 0x73, 0x74, 0x00, 0x49, 0x00, 0x00, 0x00, 0x41, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x72, 0x64,
        0x65, 0x72, 0x00, 0x6C, 0x69, 0x6E, 0x65, 0x4F, 0x72, 0x64, 0x65, 0x72, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x70, 0x69, 0x78, 0x65, 0x6C, 0x41, 0x73, 0x70, 0x65, 0x63, 0x74, 0x52,
        0x61, 0x74, 0x69, 0x6F, 0x00, 0x66, 0x6C, 0x6F, 0x61, 0x74, 0x00, 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x80, 0x3F, 0x73, 0x63, 0x72, 0x65, 0x65, 0x6E, 0x57, 0x69, 0x6E, 0x64, 0x6F,
        0x77, 0x43, 0x65, 0x6E, 0x74, 0x65, 0x72, 0x00, 0x76, 0x32, 0x66, 0x00, 0x08, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x73, 0x63, 0x72, 0x65, 0x65, 0x6E,
        0x57, 0x69, 0x6E, 0x64, 0x6F, 0x77, 0x57, 0x69, 0x64, 0x74, 0x68, 0x00, 0x66, 0x6C, 0x6F,
        0x61, 0x74, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x53, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x78, 0x5E,
        0x63, 0x68, 0x18, 0x05, 0xA3, 0x60, 0xF8, 0x01, 0x00, 0xFB, 0x14, 0x6B, 0x90};
    test::TempDir dir;
    Bitmap32 read;
    const LoadResult r = test::loadFile(test::madeFile(dir, "b.exr", file), "exr", read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("does not hold what its format needs"), std::string::npos) << r.reason;
}

// An attribute of a known type declared at another size than its type's: the library reads the
// type's size and the attributes after it from elsewhere than their sizes say (found by fuzzing:
// a size it read from a channel's bytes had it allocate for ever). Refused unread.
TEST(FloatPictures, OpenExrAttributeOfAnotherSizeThanItsTypeIsRefused) {
    InitFreeImage();
    test::TempDir dir;
    const FiBitmap floats(FreeImage_AllocateT(FIT_RGBF, 4, 3));
    ASSERT_TRUE(FreeImage_Save(FIF_EXR, floats.get(), dir.file("a.exr").c_str(), 0));
    const Bytes whole = test::readBytes(dir.file("a.exr"));
    // The header's end: attributes (a name, a type, a 4-byte size, the value) to an empty name.
    size_t end = 8;
    while (whole.at(end) != 0) {
        for (int strings = 0; strings < 2; ++strings)
            while (whole.at(end++) != 0) {
            }
        end += 4 + size_t(walk::le32(whole.data() + end));
    }
    for (const auto& [size, refused] : {std::pair{4u, false}, std::pair{8u, true}}) {
        Bytes odd{'o', 'd', 'd', 0, 'f', 'l', 'o', 'a', 't', 0, uint8_t(size), 0, 0, 0};
        odd.resize(odd.size() + size, 0);
        Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(end));
        file.insert(file.end(), odd.begin(), odd.end());
        file.insert(file.end(), whole.begin() + std::ptrdiff_t(end), whole.end());
        // The chunks' offsets, after the header, moved on by what was put before them.
        for (size_t at = end + odd.size() + 1;
             at + 8 <= file.size() && walk::le32(file.data() + at) >= end &&
             walk::le32(file.data() + at) < whole.size();
             at += 8) {
            const uint32_t moved = walk::le32(file.data() + at) + uint32_t(odd.size());
            for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(moved >> (8 * i));
        }
        std::string reason;
        test::boundAtGate(file, "exr", reason);
        EXPECT_EQ(reason.find("does not hold what its format needs") != std::string::npos, refused)
            << size << ": " << reason;
    }
}

// A header without its compression: the library takes a default for it, and sized its table of
// chunks from a window no check had bounded (found by fuzzing). Refused unread.
TEST(FloatPictures, OpenExrWithoutItsCompressionIsRefused) {
    InitFreeImage();
    test::TempDir dir;
    const FiBitmap floats(FreeImage_AllocateT(FIT_RGBF, 4, 3));
    ASSERT_TRUE(FreeImage_Save(FIF_EXR, floats.get(), dir.file("a.exr").c_str(), 0));
    Bytes file = test::readBytes(dir.file("a.exr"));
    const std::string name = "compression";
    const auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
    ASSERT_NE(at, file.end());
    *at = 'x'; // another name of the same length
    std::string reason;
    test::boundAtGate(file, "exr", reason);
    EXPECT_NE(reason.find("does not hold what its format needs"), std::string::npos) << reason;
}

TEST(FloatPictures, HeaderChecksBoundThem) {
    Bitmap32 read;
    // A Radiance picture of 30000 x 30000 pixels, and one whose file is far shorter than its rows.
    for (const char* size : {"-Y 30000 +X 30000", "-Y 200 +X 200"}) {
        const std::string text = std::string("#?RADIANCE\n\n") + size + "\n";
        const DecodeResult r = test::decodeBytes(Bytes(text.begin(), text.end()), "hdr", read);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.libraryFailed) << r.reason;
    }
    EXPECT_TRUE(read.empty());
    // Size lines the readers may read otherwise than we do: refused from the header, before
    // FreeImage reads them. The first, found by fuzzing: FreeImage took its height, beyond an
    // int's, as a size of its own and wrote outside its bitmap.
    test::TempDir dir;
    const std::string tall = "-Y " + std::string(48, '3') + " +X 1";
    for (const std::string& size : {tall, std::string("-Y 5 +X 0"), std::string("-Y 2 X 2")}) {
        const std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + size +
                                 "#?RADIANCE\nGAMMA=0.454545\xd1PRIMARIES=0.64 0.33 0.3 0.6 "
                                 "0." +
                                 std::string(1, '\0') + "#?RA3\nDIANCE\n";
        const LoadResult r = test::loadFile(
            test::madeFile(dir, "odd.hdr", Bytes(text.begin(), text.end())), "hdr", read);
        EXPECT_FALSE(r.ok) << size;
        EXPECT_NE(r.reason.find("does not hold what its format needs"), std::string::npos)
            << size << ": " << r.reason;
    }
}

// --- Camera raw --------------------------------------------------------------------------------

Bitmap32 developedByLibRaw(const test::TempDir& dir, const Bytes& dng, const char* options) {
    // PPM: FreeImage's TIFF reader frees the ICC profile dcraw_emu's TIFF carries before it
    // copies it.
    const std::string file = dir.file("shot.dng"), out = dir.file("ref.ppm");
    EXPECT_TRUE(test::writeBytes(file, dng));
    EXPECT_TRUE(test::tool(std::string("dcraw_emu ") + options + " -Z " + out + " " + file));
    InitFreeImage();
    Bitmap32 b;
    const FiBitmap dib(FreeImage_Load(FIF_PPM, out.c_str(), 0));
    if (!dib || !FreeImage_BMP_From_DIB(dib.get(), b)) ADD_FAILURE() << "no developed picture";
    return b;
}

// Developed as LibRaw's own tool develops it with the camera's white balance, 8 bits, no
// brightening, BT.709's curve as FreeImage sets it (-w -W -g 2.222 4.5): the same picture; the
// white balance worked out from the picture (-a) gives another, so the comparison tells them apart.
// A file that says it is turned comes upright.
TEST(CameraRawRoad, DevelopsAsLibRawDoesWithTheCamerasWhiteBalance) {
    test::TempDir dir;
    for (uint16_t orientation : {1, 6}) {
        const Bytes dng = test::dngFile(32, 24, test::twoPatches, orientation);
        Bitmap32 read;
        const LoadResult r = test::loadFile(test::madeFile(dir, "shot.dng", dng), "dng", read);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.width, orientation == 6 ? 24 : 32);
        const Bitmap32 camera = developedByLibRaw(dir, dng, "-w -W -g 2.222 4.5");
        EXPECT_EQ(test::largestDifference(read, camera), 0) << orientation;
        EXPECT_GT(test::largestDifference(read, developedByLibRaw(dir, dng, "-a -W")), 8);
    }
}

// dcraw_emu's TIFF carries an ICC profile and an EXIF directory: FreeImage's reader copied the
// profile after reading the EXIF directory had freed it (seen under AddressSanitizer; a large
// profile would be unmapped). The profile's entry is hidden from it, and the picture reads whole.
TEST(CameraRawRoad, DevelopedTiffWithItsIccProfileReadsWhole) {
    test::TempDir dir;
    const Bytes dng = test::dngFile(32, 24, test::twoPatches);
    const std::string file = test::madeFile(dir, "shot.dng", dng), tiff = dir.file("shot.tif");
    ASSERT_TRUE(test::tool("dcraw_emu -w -T -Z " + tiff + " " + file));
    const Bytes bytes = test::readBytes(tiff);
    const int fd = memfd_create("icc", MFD_CLOEXEC);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    const std::vector<uint64_t> tags = IccProfileTagBytes(fd, bytes.size());
    close(fd);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(bytes[tags[0]], 0x73);
    Bitmap32 read;
    const DecodeResult r = test::decodeBytes(bytes, "tif", read);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.damage, "");
    EXPECT_EQ(test::largestDifference(read, developedByLibRaw(dir, dng, "-w")), 0);
}

// LibRaw's OpenMP would start a thread per core; the road keeps it on the calling thread.
TEST(CameraRawRoad, DevelopsOnTheCallingThreadAlone) {
    const Bytes dng = test::dngFile(32, 24, test::twoPatches);
    EXPECT_EQ(test::inProcessWithoutThreads([&] {
                  omp_set_num_threads(4); // as OpenMP would start: a thread a core
                  Bitmap32 b;
                  return test::decodeBytes(dng, "dng", b).ok ? 0 : 1;
              }),
              0);
    // Read by FreeImage without the road, OpenMP's team starts, and the process ends.
    test::TempDir dir;
    const std::string path = test::madeFile(dir, "shot.dng", dng);
    EXPECT_EQ(test::inProcessWithoutThreads([&] {
                  omp_set_num_threads(4);
                  InitFreeImage();
                  FIBITMAP* b = FreeImage_Load(FIF_RAW, path.c_str(), RAW_DISPLAY);
                  return b ? 0 : 1;
              }),
              128 + SIGSYS);
}

// --- The jng name ------------------------------------------------------------------------------

// A file named jng is read as whatever FreeImage finds in it: one of today's formats takes its
// own row (its check, its road), as under its own name, and reads as it does there, where its
// check bounds the picture by what the data can make; where it cannot (JPEG 2000's, JPEG XR's and
// camera raw data), the kind is refused by name, and read only under its own.
TEST(ContentRoad, TodaysFormatsUnderTheJngNameTakeTheirOwnRows) {
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(21, 13);
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(test::writeWithFreeImage(picture, FIF_PPMRAW, ppm));
    const auto byTool = [&](const std::string& command, const std::string& out) {
        EXPECT_TRUE(test::tool(command + " " + dir.file(out))) << command;
        return test::readBytes(dir.file(out));
    };
    struct Case {
        const char* extension;
        const char* format;
        Bytes file;
        bool readByContent;
    };
    const Case cases[] = {
        {"webp", "WebP", byTool("cwebp -q 90 " + ppm + " -o", "a.webp"), true},
        {"jp2", "JPEG 2000", byTool("opj_compress -n 3 -i " + ppm + " -o", "a.jp2"), false},
        {"j2k", "JPEG 2000 codestream", byTool("opj_compress -n 3 -i " + ppm + " -o", "a.j2k"),
         false},
        {"jxr", "JPEG XR", byTool("JxrEncApp -q 1 -i " + ppm + " -o", "a.jxr"), false},
        {"dng", "Camera raw", test::dngFile(32, 24, test::twoPatches), false},
    };
    for (const Case& c : cases) {
        Bitmap32 asJng, asItself;
        const DecodeResult r = test::decodeBytes(c.file, "jng", asJng);
        ASSERT_TRUE(test::decodeBytes(c.file, c.extension, asItself).ok) << c.format;
        if (!c.readByContent) {
            EXPECT_FALSE(r.ok) << c.format;
            EXPECT_NE(r.reason.find(std::string("finds ") + c.format +
                                    " in the file, a kind not read by its content"),
                      std::string::npos)
                << r.reason;
            continue;
        }
        std::string reason;
        const HeaderBound b = test::boundAtGate(c.file, "jng", reason);
        EXPECT_EQ(reason, "") << c.format;
        EXPECT_EQ(b.format, c.format);
        ASSERT_TRUE(r.ok) << c.format << ": " << r.reason;
        EXPECT_EQ(test::largestDifference(asJng, asItself), 0) << c.format;
    }
}

} // namespace
} // namespace tl
