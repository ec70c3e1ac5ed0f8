// Run-length Targa files, read by our own packets: sound files give what FreeImage's reader gives
// (both checked against pictures built by hand), and a file cut at any byte gives its pixels up
// to the cut, black after, with the note, after a bright picture in the same decoder.
#include "engine/image_io/image_loader.h"
#include "loader_roads.h"
#include "targa_fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;
using test::grey;
using test::rgb;
using test::TgaRle;

constexpr const char* kEndsEarly = "The file ends before its last pixels";

// Five-bit channels and what they widen to (v x 255 / 31, truncated), worked out by hand.
constexpr uint32_t kFive[9][2] = {{0, 0},    {1, 8},    {4, 32},   {9, 74},  {10, 82},
                                  {16, 131}, {22, 180}, {27, 222}, {31, 255}};

// A 16-bit word of five-bit channels, its top bit set or not, and the colour it stands for.
uint32_t word555(int e, bool top) {
    return (top ? 0x8000u : 0u) | kFive[e % 9][0] << 10 | kFive[(e / 3) % 9][0] << 5 |
           kFive[(e * 5 + 1) % 9][0];
}
uint32_t colour555(int e) {
    return rgb(kFive[e % 9][1], kFive[(e / 3) % 9][1], kFive[(e * 5 + 1) % 9][1]);
}

// Colour e of the 24- and 32-bit maps and pictures: red, green, blue none alike.
uint32_t colourOf(int e) {
    return rgb(uint32_t(15 * e + 3), uint32_t(250 - 11 * e), uint32_t(7 * e + 40));
}

// 5 x 3 pixels in the file's order: index k of the pattern, where three equal pixels (a repeat
// packet) run on from the first row into the second.
constexpr int kPattern[15] = {1, 2, 3, 4, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13};

struct Sound {
    std::string name;
    TgaRle tga;
    std::vector<uint32_t> colours; // in the file's order
    int32_t bpp;
    bool asFreeImage; // FreeImage's reader gives the same picture
};

std::vector<Sound> soundFiles() {
    std::vector<Sound> s;
    auto add = [&](std::string name, TgaRle t, const std::function<uint32_t(int)>& pixel,
                   const std::function<uint32_t(int)>& colour, int32_t bpp, bool asFreeImage) {
        t.width = 5;
        t.height = 3;
        std::vector<uint32_t> colours;
        for (int e : kPattern) {
            t.pixels.push_back(pixel(e));
            colours.push_back(colour(e));
        }
        s.push_back({std::move(name), std::move(t), std::move(colours), bpp, asFreeImage});
    };
    auto map = [](int n, const std::function<uint32_t(int)>& entry) {
        std::vector<uint32_t> m;
        for (int e = 0; e < n; ++e) m.push_back(entry(e));
        return m;
    };
    auto same = [](int e) { return uint32_t(e); };
    auto bgr = [](int e) { return colourOf(e); }; // 0x00RRGGBB is B, G, R little-endian
    auto bgra = [](int e) { return colourOf(e) | uint32_t(0x90 + e) << 24; };
    // Grey: the level is the index, 20 apart.
    add(
        "grey, bottom row first", {.type = 11, .depth = 8},
        [](int e) { return uint32_t(17 * e + 9); },
        [](int e) { return grey(uint32_t(17 * e + 9)); }, 8, true);
    add("24-bit map, top row first",
        {.type = 9, .depth = 8, .descriptor = 0x20, .mapBits = 24, .map = map(16, bgr)}, same,
        colourOf, 8, true);
    add("32-bit map, top row first, right to left",
        {.type = 9, .depth = 8, .descriptor = 0x30, .mapBits = 32, .map = map(16, bgra)}, same,
        colourOf, 8, true);
    // A map whose first entry is index 2: index i is entry i - 2.
    add(
        "16-bit map from index 2, right to left",
        {.type = 9,
         .depth = 8,
         .descriptor = 0x10,
         .mapBits = 16,
         .mapFirst = 2,
         .map = map(16, [](int e) { return word555(e, e % 2); })},
        [](int e) { return uint32_t(e + 2); }, colour555, 8, true);
    // FreeImage reads a 15-bit map's length short and misplaces the pixels after it.
    add("15-bit map",
        {.type = 9,
         .depth = 8,
         .mapBits = 15,
         .map = map(16, [](int e) { return word555(e, false); })},
        same, colour555, 8, false);
    // Entries counted from the first entry's index: FreeImage leaves indices from the map's
    // length on (here 10 to 13, entries 6 to 9) to its grey ramp.
    add(
        "24-bit map from index 4",
        {.type = 9, .depth = 8, .mapBits = 24, .mapFirst = 4, .map = map(10, bgr)},
        [](int e) { return uint32_t(e + 4) - (e > 9 ? 10 : 0); },
        [](int e) { return colourOf(e > 9 ? e - 10 : e); }, 8, false);
    add(
        "16-bit, top bits set, top row first", {.type = 10, .depth = 16, .descriptor = 0x20},
        [](int e) { return word555(e, true); }, colour555, 24, true);
    add(
        "15-bit", {.type = 10, .depth = 15}, [](int e) { return word555(e, false); }, colour555, 24,
        true);
    add("24-bit", {.type = 10, .depth = 24}, bgr, colourOf, 24, true);
    add("24-bit, right to left", {.type = 10, .depth = 24, .descriptor = 0x10}, bgr, colourOf, 24,
        true);
    add("32-bit, top row first, alpha dropped", {.type = 10, .depth = 32, .descriptor = 0x28}, bgra,
        colourOf, 24, true);
    // Grey with alpha, which FreeImage refuses: its grey, at the depth DevIL's road gives.
    add(
        "grey with alpha", {.type = 11, .depth = 16, .descriptor = 0x28},
        [](int e) { return uint32_t(12 + 17 * e) | uint32_t(200 - e) << 8; },
        [](int e) { return grey(uint32_t(12 + 17 * e)); }, 24, false);
    return s;
}

class TargaRle : public test::OnBothRoads {
public:
    test::TempDir dir;
};

TEST_P(TargaRle, SoundFilesReadAsFreeImageReadsThem) {
    InitFreeImage();
    for (const Sound& c : soundFiles()) {
        const test::TgaFile f = test::tgaRleFile(c.tga);
        const Bitmap32 want = test::tgaPicture(c.tga, c.colours, f.pixelEnds, f.bytes.size());
        const std::string path = test::madeFile(dir, "s.tga", f.bytes);
        LoadedBpp = 0;
        const Bitmap32 got = LoadImageFile(path, "tga");
        ASSERT_EQ(got.width, 5) << c.name << ": " << FreeImageLastError();
        EXPECT_EQ(got.pixels, want.pixels) << c.name;
        EXPECT_EQ(LoadedBpp, c.bpp) << c.name;
        if (!c.asFreeImage) continue;
        const FiBitmap dib(FreeImage_Load(FIF_TARGA, path.c_str(), TARGA_LOAD_RGB888));
        Bitmap32 library;
        ASSERT_TRUE(FreeImage_BMP_From_DIB(dib.get(), library)) << c.name;
        EXPECT_EQ(library.pixels, want.pixels) << c.name;
        EXPECT_EQ(int32_t(FreeImage_GetBPP(dib.get())), c.bpp) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TargaRle, ::testing::Values(true, false), test::roadName);

// Pixel k of a cut seed: runs of two to five equal values among values that change, so that the
// packets are of both kinds and of many lengths.
uint32_t seedValue(size_t k, uint32_t modulus) {
    const size_t group = k / 3;
    return uint32_t((group % 4 == 0 ? group * 7 : k * 13 + 5) % modulus);
}

// Every cut of every kind, each loaded after a bright picture of its size in one decoder: the
// pixels up to the cut, black after, with the note; a file shorter than a packet for every 128
// pixels refused by its header. Never a crash, never the bright picture.
TEST(TargaRleCut, EveryCutGivesItsPixelsAndTheNote) {
    std::vector<uint32_t> palette;
    for (int e = 0; e < 40; ++e) palette.push_back(colourOf(e % 17) ^ uint32_t(e));
    struct Seed {
        std::string name;
        TgaRle tga;
        std::function<uint32_t(size_t)> pixel, colour; // of pixel k in the file's order
        int32_t bpp;
    };
    auto v = [](size_t k, uint32_t modulus) { return seedValue(k, modulus); };
    const std::vector<Seed> seeds{
        {"grey, top row first",
         {.type = 11, .depth = 8, .descriptor = 0x20, .width = 37, .height = 19},
         [&](size_t k) { return v(k, 256); },
         [&](size_t k) { return grey(v(k, 256)); },
         8},
        {"16-bit map, bottom row first",
         {.type = 9,
          .depth = 8,
          .width = 1,
          .height = 300,
          .mapBits = 16,
          .map =
              [] {
                  std::vector<uint32_t> m;
                  for (int e = 0; e < 16; ++e) m.push_back(word555(e, false));
                  return m;
              }()},
         [&](size_t k) { return v(k, 16); },
         [&](size_t k) { return colour555(int(v(k, 16))); },
         8},
        {"24-bit map, top row first",
         {.type = 9,
          .depth = 8,
          .descriptor = 0x20,
          .width = 13,
          .height = 7,
          .mapBits = 24,
          .map = palette},
         [&](size_t k) { return v(k, 40); },
         [&](size_t k) { return palette[v(k, 40)]; },
         8},
        {"24-bit, bottom row first",
         {.type = 10, .depth = 24, .width = 13, .height = 7},
         [&](size_t k) { return colourOf(int(v(k, 17))); },
         [&](size_t k) { return colourOf(int(v(k, 17))); },
         24},
        {"32-bit, top row first",
         {.type = 10, .depth = 32, .descriptor = 0x28, .width = 13, .height = 7},
         [&](size_t k) { return colourOf(int(v(k, 17))) | uint32_t(k % 251) << 24; },
         [&](size_t k) { return colourOf(int(v(k, 17))); },
         24},
        {"16-bit, right to left",
         {.type = 10, .depth = 16, .descriptor = 0x10, .width = 13, .height = 7},
         [&](size_t k) { return word555(int(v(k, 40)), k % 2); },
         [&](size_t k) { return colour555(int(v(k, 40))); },
         24},
    };
    test::TempDir dir;
    AsyncImageLoader loader;
    for (Seed s : seeds) {
        std::vector<uint32_t> colours;
        for (size_t k = 0; k < size_t(s.tga.width) * size_t(s.tga.height); ++k) {
            s.tga.pixels.push_back(s.pixel(k));
            colours.push_back(s.colour(k));
        }
        const test::TgaFile f = test::tgaRleFile(s.tga);
        const std::string bright = dir.file("bright.png");
        ASSERT_TRUE(test::writeWithFreeImage(
            test::pictureOf(s.tga.width, s.tga.height, [](int, int) { return 0xEBF5FAu; }), FIF_PNG,
            bright));
        for (size_t n = 0; n <= f.bytes.size(); ++n) {
            Bitmap32 got;
            loader.start(bright, "png");
            ASSERT_TRUE(loader.collect(got).ok) << s.name << " " << n;
            loader.start(
                test::madeFile(dir, "cut.tga", Bytes(f.bytes.begin(), f.bytes.begin() + n)), "tga");
            const LoadResult r = loader.collect(got);
            if (n < f.leastSize) {
                EXPECT_FALSE(r.ok) << s.name << " " << n;
                EXPECT_NE(r.reason.find("shorter than its format needs"), std::string::npos)
                    << s.name << " " << n << ": " << r.reason;
                continue;
            }
            ASSERT_TRUE(r.ok) << s.name << " " << n << ": " << r.reason;
            EXPECT_EQ(got.pixels, test::tgaPicture(s.tga, colours, f.pixelEnds, n).pixels)
                << s.name << " " << n;
            EXPECT_EQ(r.bpp, s.bpp) << s.name;
            EXPECT_EQ(r.damage, n < f.bytes.size() ? kEndsEarly : "") << s.name << " " << n;
        }
    }
}

} // namespace
} // namespace tl
