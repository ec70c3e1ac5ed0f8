// WebP and AVIF written by the saver, read back by their reference decoders (dwebp, avifdec):
// the picture within what each quality loses, the five qualities in order of size, and the
// choices' positions, which never move the earlier ones.
#include "engine/image_io/image_saver.h"
#include "new_format_fixtures.h"
#include "temp_dir.h"
#include "workbench/state/output_formats.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

PictureBox boxOf(const Bitmap32& b) {
    PictureBox box;
    box.image = b;
    return box;
}

struct Written {
    const char* extension;
    int first;          // the position of its bad quality; superb is four on
    const char* decode; // IN, OUT
};

class NewWriters : public ::testing::TestWithParam<Written> {};

TEST_P(NewWriters, RoundTripThroughTheReferenceDecoder) {
    const Written& w = GetParam();
    test::TempDir dir;
    const Bitmap32 picture = test::smoothPicture(53, 31);
    size_t previous = 0;
    for (int q = 0; q < 5; ++q) {
        const std::string file = dir.file("out" + std::to_string(q) + "." + w.extension);
        const SaveResult r =
            SaveImageFile(boxOf(picture), w.extension, file, false, int16_t(w.first + q));
        ASSERT_EQ(r.status, SaveStatus::Written) << r.reason;
        std::string command = w.decode;
        command.replace(command.find("IN"), 2, file);
        command.replace(command.find("OUT"), 3, dir.file("back.png"));
        ASSERT_TRUE(test::tool(command)) << command;
        // Bad quality loses most, superb least: a smooth picture stays within these levels.
        const int within[5] = {48, 36, 28, 20, 8};
        EXPECT_LE(test::largestDifference(test::readPng(dir.file("back.png")), picture), within[q])
            << q;
        const size_t size = test::readBytes(file).size();
        EXPECT_GE(size, previous) << q; // more quality, more bytes
        previous = size;
    }
    // Another position for the extension is refused, and nothing is written.
    EXPECT_EQ(SaveImageFile(boxOf(picture), w.extension, dir.file("x"), false, 6).status,
              SaveStatus::Failed);
}

INSTANTIATE_TEST_SUITE_P(Formats, NewWriters,
                         ::testing::Values(Written{"webp", 18, "dwebp IN -o OUT"},
                                           Written{"avif", 23, "avifdec -d 8 IN OUT"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// The earlier choices keep their positions (settings and list files store them); the new ones
// follow, and name their extension.
TEST(NewWriters, OutputListKeepsItsEarlierPositions) {
    ASSERT_EQ(kOutputFormats.size(), 28u);
    EXPECT_EQ(kOutputFormats[6].text, "JPEG - Good Quality");
    EXPECT_EQ(kOutputFormats[17].text, "SGI - Silicon Graphics");
    for (size_t i = 18; i < 23; ++i) EXPECT_EQ(kOutputFormats[i].extension, "webp") << i;
    for (size_t i = 23; i < 28; ++i) EXPECT_EQ(kOutputFormats[i].extension, "avif") << i;
    EXPECT_EQ(kOutputFormats[21].text, "WebP - Good Quality");
    EXPECT_EQ(kOutputFormats[27].text, "AVIF - Superb Quality");
}

} // namespace
} // namespace tl
