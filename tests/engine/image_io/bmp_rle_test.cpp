// Run-length BMP files as a batch meets them, through the decoder program after a bright picture
// of their size: every header that holds a compression (version 3, 4, 5, OS/2 2.x), the pixels
// the runs skip black whatever the palette's first colour, runs that pass a row cut there, and
// a file that ends before its picture does read with the note. None of them ends the decoder.
#include "engine/image_io/image_loader.h"
#include "engine/image_io/readers/bmp_rle.h"
#include "file_kinds_fixtures.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;
using test::rgb;

constexpr uint32_t kBright = 0x00EBF5FAu;
constexpr int kBlack = -1;

// Sixteen colours none alike, none black or bright; index 0 too is a colour.
std::vector<uint32_t> palette(size_t n = 16) {
    std::vector<uint32_t> c(n);
    for (uint32_t i = 0; i < n; ++i) c[i] = rgb(20 + 13 * i, 200 - 11 * i, 7 + 15 * i);
    return c;
}

// The picture of palette indices (rows top first; kBlack for black).
Bitmap32 pictureOfIndices(const std::vector<std::vector<int>>& rows) {
    const std::vector<uint32_t> c = palette();
    return test::pictureOf(int32_t(rows[0].size()), int32_t(rows.size()), [&](int x, int y) {
        const int i = rows[size_t(y)][size_t(x)];
        return i == kBlack ? 0u : c[size_t(i)];
    });
}

constexpr int B = kBlack;

struct Case {
    std::string name;
    Bytes file;
    std::vector<std::vector<int>> want; // top row first
    int32_t bpp;
    bool damaged;
    std::string extension = "bmp";
};

std::vector<Case> cases() {
    const std::vector<uint32_t> c = palette();
    std::vector<Case> r;
    // Three of index 1, a delta of (1, 1), two of index 2, an end of line, three indices as
    // they are (an odd count, padded), the end of the picture.
    const Bytes skipping{3, 1, 0, 2, 1, 1, 2, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1};
    const std::vector<std::vector<int>> skipped{
        {B, B, B, B, B, B}, {4, 5, 6, B, B, B}, {B, B, B, B, 2, 2}, {1, 1, 1, B, B, B}};
    for (const uint32_t header : {40u, 64u, 108u, 124u})
        r.push_back({"RLE8 skipping pixels, header " + std::to_string(header),
                     test::bmpFile(header, 6, 4, 8, 1, c, skipping), skipped, 8, false});
    // A palette of 16 colours where the header declares all 256 (a count of 0): the pixels
    // begin where the file header says, not after 256 entries.
    Bytes fewer = test::bmpFile(124, 6, 4, 8, 1, c, skipping);
    std::fill_n(fewer.begin() + 46, 4, 0);
    r.push_back({"RLE8, fewer colours than declared", fewer, skipped, 8, false});
    // A name DevIL has no reader of: DevIL would pick its BMP reader by the content.
    r.push_back({"RLE8 in an .act file", test::bmpFile(40, 6, 4, 8, 1, c, skipping), skipped, 8,
                 false, "act"});
    // As common tools write it: every row whole, each ended by an end of line, the last too,
    // then the end of the picture (FreeImage refuses it).
    r.push_back({"RLE8 as common tools write it",
                 test::bmpFile(40, 6, 4, 8, 1, c, {6, 1, 0, 0, 3, 2, 3, 3, 0, 0, 0, 6, 1, 2,
                                                   3, 4, 5, 6, 0, 0, 1, 7, 5, 8, 0, 0, 0, 1}),
                 {{7, 8, 8, 8, 8, 8}, {1, 2, 3, 4, 5, 6}, {2, 2, 2, 3, 3, 3}, {1, 1, 1, 1, 1, 1}},
                 8,
                 false});
    // RLE4 under OS/2 2.x headers (64 bytes, and 36, cut after the colour count): pixels of two
    // indices in turn, five indices as they are (three bytes and a pad), an end of line, a
    // delta over a row and two pixels, four pixels in turn.
    const Bytes nibbles{3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 2, 1, 4, 0xEF, 0, 1};
    for (const uint32_t header : {64u, 36u})
        r.push_back(
            {"RLE4, OS/2 header " + std::to_string(header),
             test::bmpFile(header, 8, 3, 4, 2, c, nibbles),
             {{B, B, 14, 15, 14, 15, B, B}, {B, B, B, B, B, B, B, B}, {1, 2, 1, 3, 4, 5, 6, 7}},
             4,
             false});
    // Rows stored top-down (a negative height), as Qt reads them.
    r.push_back({"RLE8 top-down",
                 test::bmpFile(124, 4, -3, 8, 1, c, {4, 1, 0, 0, 2, 2, 0, 1}),
                 {{1, 1, 1, 1}, {2, 2, B, B}, {B, B, B, B}},
                 8,
                 false});
    // Runs passing the row's end are cut there (six of index 5, then one of 7 dropped; five
    // indices as they are, the fifth and the next run dropped); a delta past the row's end
    // drops the rest of the row; an end of line past the top ends the picture, whatever follows.
    r.push_back(
        {"runs passing the row's end",
         test::bmpFile(108, 4, 3, 8, 1, c, {6,  5, 1, 7, 0, 0, 0, 5, 8, 9, 10, 11, 12, 0, 1,
                                            13, 0, 0, 1, 3, 0, 2, 9, 0, 1, 14, 0,  0,  1, 15}),
         {{3, B, B, B}, {8, 9, 10, 11}, {5, 5, 5, 5}},
         8,
         false});
    // A palette of four colours: indices past it are black.
    r.push_back(
        {"indices past the palette",
         test::bmpFile(40, 4, 2, 8, 1, palette(4), {2, 3, 2, 9, 0, 0, 0, 4, 1, 200, 2, 15, 0, 1}),
         {{1, B, 2, B}, {3, 3, B, B}},
         8,
         false});
    // Files that end before their picture: in an absolute run, without an end of picture, in a
    // delta, in the palette; and one whose last run ends the last row (nothing is missing).
    r.push_back({"cut in an absolute run",
                 test::bmpFile(40, 6, 2, 8, 1, c, {2, 1, 0, 5, 3, 4}),
                 {{B, B, B, B, B, B}, {1, 1, 3, 4, B, B}},
                 8,
                 true});
    r.push_back({"no end of the picture",
                 test::bmpFile(64, 6, 2, 8, 1, c, {6, 2, 0, 0, 3, 3}),
                 {{3, 3, 3, B, B, B}, {2, 2, 2, 2, 2, 2}},
                 8,
                 true});
    r.push_back({"cut in a delta",
                 test::bmpFile(124, 3, 2, 4, 2, c, {2, 0x12, 0, 2, 1}),
                 {{B, B, B}, {1, 2, B}},
                 4,
                 true});
    Bytes inPalette = test::bmpFile(108, 3, 2, 8, 1, c, {});
    inPalette.resize(14 + 108 + 4 * 3 + 2); // three colours and part of a fourth
    r.push_back({"cut in the palette", inPalette, {{B, B, B}, {B, B, B}}, 8, true});
    r.push_back({"last row whole, no end",
                 test::bmpFile(40, 3, 2, 8, 1, c, {3, 1, 0, 0, 3, 2}),
                 {{2, 2, 2}, {1, 1, 1}},
                 8,
                 false});
    return r;
}

class RunLengthBmp : public ::testing::Test {
public:
    test::TempDir dir;
    AsyncImageLoader loader;
    LoadResult load(const std::string& name, const Bytes& bytes, Bitmap32& into,
                    const std::string& extension = "bmp") {
        loader.start(test::madeFile(dir, name, bytes), extension);
        return loader.collect(into);
    }
    // A bright picture of the given size, whose freed memory the decoder keeps.
    void loadBright(int32_t w, int32_t h) {
        Bitmap32 bright = test::pictureOf(w, h, [](int, int) { return kBright; });
        const std::string path = dir.file("bright.png");
        ASSERT_TRUE(test::writeWithFreeImage(bright, FIF_PNG, path));
        loader.start(path, "png");
        ASSERT_TRUE(loader.collect(bright).ok);
    }
};

TEST_F(RunLengthBmp, EveryHeaderReadsTheRunsInOneDecoder) {
    for (const Case& c : cases()) {
        const Bitmap32 want = pictureOfIndices(c.want);
        loadBright(want.width, want.height);
        Bitmap32 got;
        const LoadResult r = load("runs." + c.extension, c.file, got, c.extension);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
        if (!r.ok) continue;
        EXPECT_EQ(got.width, want.width) << c.name;
        EXPECT_EQ(got.height, want.height) << c.name;
        EXPECT_TRUE(got.pixels == want.pixels) << c.name;
        EXPECT_EQ(r.bpp, c.bpp) << c.name;
        EXPECT_EQ(r.damage, c.damaged ? kBmpEndsEarly : "") << c.name;
    }
}

// Codings no reader here takes are refused by name, before any library reads them: runs that do
// not fit the pixels' depth, and OS/2's Huffman rows and 24-bit runs (its numbers 3 and 4,
// which a version 3 header gives to bit fields and JPEG files).
TEST_F(RunLengthBmp, UnreadCodingsAreRefusedByName) {
    const std::vector<uint32_t> c = palette();
    const Bytes runs{2, 1, 0, 1};
    const struct {
        Bytes file;
        const char* reason;
    } refused[] = {
        {test::bmpFile(40, 4, 2, 4, 1, c, runs), "runs are of 8-bit pixels, but its pixels have 4"},
        {test::bmpFile(124, 4, 2, 8, 2, c, runs),
         "runs are of 4-bit pixels, but its pixels have 8"},
        {test::bmpFile(64, 4, 2, 24, 4, {}, runs), "OS/2 picture of 24-bit runs"},
        {test::bmpFile(64, 4, 2, 1, 3, palette(2), runs), "OS/2 picture of Huffman coded rows"},
        {test::bmpFile(40, 4, 2, 24, 4, {}, runs), "holds a JPEG picture"},
    };
    Bitmap32 got;
    ASSERT_TRUE(load("first.bmp", test::bmpFile(40, 2, 1, 8, 1, c, runs), got).ok);
    for (const auto& [file, reason] : refused) {
        const LoadResult r = load("odd.bmp", file, got);
        EXPECT_FALSE(r.ok) << reason;
        EXPECT_NE(r.reason.find(reason), std::string::npos) << r.reason;
    }
}

// Each file cut at every length: every byte of the storage written (none of what it held
// before), each pixel black or the whole file's, and the note wherever the cut takes a byte of
// the runs (each seed's last run leaves pixels, so no cut is whole).
TEST(RunLengthBmpCuts, EveryCutIsWrittenWholeAndSaysSo) {
    const std::vector<uint32_t> c = palette();
    const Bytes seeds[] = {
        test::bmpFile(40, 6, 4, 8, 1, c, {3, 1, 0, 2, 1, 1, 2, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1}),
        test::bmpFile(64, 8, 3, 4, 2, c,
                      {3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 2, 1, 4, 0xEF, 0, 1}),
        test::bmpFile(108, 5, -2, 4, 2, c, {0, 3, 0x9A, 0xB0, 2, 0x11, 0, 0, 3, 0x77, 0, 1}),
        test::bmpFile(124, 6, 3, 8, 1, c, {0, 4, 9, 8, 7, 6, 0, 0, 5, 13, 0, 1}),
    };
    for (const Bytes& seed : seeds) {
        std::vector<uint8_t> whole, got;
        auto into = [](std::vector<uint8_t>& pixels) {
            return [&pixels](int32_t w, int32_t h) {
                pixels.assign(size_t(w) * size_t(h) * 4, 0xEB); // what an earlier picture left
                return pixels.data();
            };
        };
        const RunLengthBmpRead all = ReadRunLengthBmp(seed.data(), seed.size(), into(whole));
        ASSERT_TRUE(all.ok) << all.reason;
        ASSERT_EQ(all.damage, "");
        ASSERT_EQ(std::count(whole.begin(), whole.end(), 0xEB), 0);
        for (size_t n = 0; n < seed.size(); ++n) {
            const RunLengthBmpRead r = ReadRunLengthBmp(seed.data(), n, into(got));
            if (n < 34) { // the header's compression
                EXPECT_FALSE(r.ok) << n;
                continue;
            }
            ASSERT_TRUE(r.ok) << n << ": " << r.reason;
            EXPECT_EQ(r.damage, kBmpEndsEarly) << n;
            ASSERT_EQ(got.size(), whole.size());
            for (size_t i = 0; i < got.size(); i += 4) {
                const bool black = std::memcmp(&got[i], "\0\0\0\0", 4) == 0;
                ASSERT_TRUE(black || std::memcmp(&got[i], &whole[i], 4) == 0) << n << " at " << i;
            }
        }
    }
}

// Files of 8-bit rows cut in their last (top) row, palette colour 0 not black, under a version
// 3 and a version 5 header: Qt's reader reads them once, the rows they do not hold whole black,
// with the note, and the decoder goes on (FreeImage would refuse the first after reading). A
// whole file whose palette holds fewer colours than it declares is no cut file (FreeImage reads
// it from where the file header says).
TEST_F(RunLengthBmp, RowsCutShortAreBlackWithTheNote) {
    const Bytes rows{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // bottom row first, 4 bytes a row
    const Bitmap32 whole = pictureOfIndices({{9, 10, 11, 12}, {5, 6, 7, 8}, {1, 2, 3, 4}});
    const Bitmap32 cut = pictureOfIndices({{B, B, B, B}, {5, 6, 7, 8}, {1, 2, 3, 4}});
    const struct {
        uint32_t header;
        size_t cutBytes;
        bool fewerColours;
    } files[] = {{40, 2, false}, {124, 2, false}, {40, 0, true}};
    for (const auto& f : files) {
        Bytes file = test::bmpFile(f.header, 4, 3, 8, 0, palette(), rows);
        file.resize(file.size() - f.cutBytes);
        if (f.fewerColours) std::fill_n(file.begin() + 46, 4, 0);
        const std::string name = std::to_string(f.header) + (f.fewerColours ? " fewer" : " cut");
        loadBright(4, 3);
        Bitmap32 got;
        const LoadResult r = load("rows.bmp", file, got);
        ASSERT_TRUE(r.ok) << name << ": " << r.reason;
        EXPECT_TRUE(got.pixels == (f.cutBytes ? cut : whole).pixels) << name;
        EXPECT_EQ(r.damage, f.cutBytes ? kBmpEndsEarly : "") << name;
        EXPECT_EQ(r.bpp, 8) << name;
    }
}

} // namespace
} // namespace tl
