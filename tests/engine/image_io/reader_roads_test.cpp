// Every reader road of the decoder program, as a batch takes it: a bright picture first, then in
// the same decoder a file of the road that skips pixels, is damaged or is cut short. Whatever
// the file does not set comes out black (or as the reader fills it), never as the bright
// picture, whose freed memory the decoder keeps for the next one; and the file gives the same
// pixels whatever the decoder loaded before it.
#include "engine/image_io/image_loader.h"
#include "reader_road_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>

namespace tl {
namespace {

using namespace test;

constexpr uint32_t kBright = 0x00EBF5FAu; // blue FA, green F5, red EB

size_t brightPixels(const Bitmap32& b) {
    size_t n = 0;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) n += test::bgrAt(b, x, y) == kBright;
    return n;
}

TEST(ReaderRoads, NoPixelOfAnEarlierPictureShows) {
    test::TempDir dir;
    const std::string bright = dir.file("bright.png");
    AsyncImageLoader loader;
    for (const Road& road : roads(dir)) {
        const int32_t w = road.brightWidth, h = road.brightHeight;
        ASSERT_TRUE(test::writeWithFreeImage(filled(w, h, kBright), FIF_PNG, bright));
        Bitmap32 got;
        loader.start(bright, "png");
        ASSERT_TRUE(loader.collect(got).ok) << road.name;
        ASSERT_EQ(brightPixels(got), size_t(w) * size_t(h)) << road.name;
        // The bright picture's decoder goes on: it failed on nothing.
        loader.start(test::madeFile(dir, "road." + road.extension, road.file), road.extension);
        const LoadResult r = loader.collect(got);
        if (road.loads) {
            EXPECT_TRUE(r.ok) << road.name << ": " << r.reason;
        }
        if (!r.ok) continue;
        EXPECT_EQ(brightPixels(got), 0u) << road.name;
        if (road.picture) {
            EXPECT_TRUE(got.pixels == road.picture->pixels) << road.name;
        }
        EXPECT_NE(r.damage.find(road.damage), std::string::npos) << road.name << ": " << r.damage;
    }
}

// A picture of values none alike (a noise of its own per seed), unlike the bright one in size too.
Bitmap32 noise(int32_t w, int32_t h, uint32_t seed) {
    Bitmap32 b(w, h);
    uint32_t state = seed;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            put(b, x, y, state >> 8);
        }
    return b;
}

TEST(ReaderRoads, EachFileGivesTheSamePixelsWhateverCameBefore) {
    test::TempDir dir;
    AsyncImageLoader loader;
    const auto load = [&](const std::string& path, const std::string& extension, Bitmap32& got) {
        loader.start(path, extension);
        return loader.collect(got);
    };
    for (const Road& road : roads(dir)) {
        const std::string file = test::madeFile(dir, "road." + road.extension, road.file);
        const int32_t w = road.brightWidth, h = road.brightHeight;
        // Two earlier pictures of other sizes and contents, each followed by the file.
        const Bitmap32 before[] = {filled(w, h, kBright), noise(w + 13, h + 5, 7)};
        LoadResult results[2];
        Bitmap32 pictures[2];
        for (int i = 0; i < 2; ++i) {
            const std::string earlier = dir.file("earlier" + std::to_string(i) + ".png");
            ASSERT_TRUE(test::writeWithFreeImage(before[i], FIF_PNG, earlier));
            Bitmap32 got;
            ASSERT_TRUE(load(earlier, "png", got).ok) << road.name;
            results[i] = load(file, road.extension, pictures[i]);
        }
        EXPECT_EQ(results[0].ok, results[1].ok) << road.name;
        EXPECT_EQ(results[0].damage, results[1].damage) << road.name;
        EXPECT_EQ(pictures[0].width, pictures[1].width) << road.name;
        EXPECT_EQ(pictures[0].height, pictures[1].height) << road.name;
        EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels) << road.name;
    }
}

} // namespace
} // namespace tl
