// A JPEG whose EXIF block is cut short or leads outside itself: its pixels are read without the
// block, with a note, the same as the first file of a decoder and after a larger picture.
#include "engine/image_io/image_loader.h"
#include "image_fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;

constexpr const char* kNote = "The file's EXIF block is damaged; it was left unread";

// An APP1 segment holding "Exif\0\0" and then `tiff`.
Bytes exifSegment(const Bytes& tiff) {
    Bytes b{0xFF, 0xE1};
    test::put16be(b, uint32_t(2 + 6 + tiff.size()));
    b.insert(b.end(), {'E', 'x', 'i', 'f', 0, 0});
    b.insert(b.end(), tiff.begin(), tiff.end());
    return b;
}

// A little-endian TIFF header, its first directory at 8 with one entry (the camera's make,
// "abc"), then the next directory's offset.
Bytes oneEntry(uint32_t next) {
    Bytes t{'I', 'I', 0x2A, 0};
    test::put32le(t, 8);
    test::put16le(t, 1);
    test::put16le(t, 0x010F);
    test::put16le(t, 2);
    test::put32le(t, 4);
    t.insert(t.end(), {'a', 'b', 'c', 0});
    test::put32le(t, next);
    return t;
}

TEST(JpegExif, ADamagedBlockIsLeftUnreadWhateverCameBefore) {
    test::TempDir dir;
    const std::string whitePath = dir.file("white.jpg");
    ASSERT_TRUE(
        test::writeWithFreeImage(test::pictureOf(48, 32, [](int, int) { return 0xFFFFFFu; }),
                                 FIF_JPEG, whitePath, JPEG_QUALITYSUPERB));
    const Bytes white = test::readBytes(whitePath);
    const std::string larger = dir.file("larger.png");
    ASSERT_TRUE(test::writeWithFreeImage(test::patternBitmap(300, 200), FIF_PNG, larger));
    Bytes countPast{'I', 'I', 0x2A, 0};
    test::put32le(countPast, 8);
    test::put16le(countPast, 0xFFFF); // 65535 entries in a block of 14 bytes
    countPast.insert(countPast.end(), {1, 2, 3, 4});
    const struct {
        std::string name;
        Bytes tiff;
        std::string note;
    } cases[] = {
        // The header cut inside the first directory's offset, as in the file seen.
        {"header cut", {'M', 'M', 0, 0x2A, 0, 0, 0}, kNote},
        {"directory past the block", countPast, kNote},
        {"next directory's count past the block", oneEntry(8 + 2 + 12 + 4 - 1), kNote},
        {"sound", oneEntry(0), ""},
        {"between the scans", {'M', 'M', 0, 0x2A, 0, 0, 0}, kNote},
        // Bytes before a marker, which libjpeg passes over ("extraneous bytes"), and a marker
        // it does not know, which FreeImage has it pass over as one without a length.
        {"after stray bytes", {'M', 'M', 0, 0x2A, 0, 0, 0}, kNote},
        {"after an unknown marker", {'M', 'M', 0, 0x2A, 0, 0, 0}, kNote},
    };
    // A progressive file, whose scans libjpeg reads through before the rows are asked for: a
    // block between its first two scans reaches FreeImage's parser too.
    const std::string progressivePath = dir.file("progressive.jpg");
    ASSERT_TRUE(
        test::writeWithFreeImage(test::pictureOf(48, 32, [](int, int) { return 0xFFFFFFu; }),
                                 FIF_JPEG, progressivePath, JPEG_QUALITYSUPERB | JPEG_PROGRESSIVE));
    const Bytes progressive = test::readBytes(progressivePath);
    size_t secondScan = 0;
    for (size_t i = 0, scans = 0; i + 1 < progressive.size() && !secondScan; ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA && ++scans == 2) secondScan = i;
    ASSERT_GT(secondScan, 0u);
    for (const auto& c : cases) {
        const bool between = c.name == "between the scans";
        const Bytes& into = between ? progressive : white;
        const size_t at = between ? secondScan : 2;
        Bytes file(into.begin(), into.begin() + ptrdiff_t(at));
        if (c.name == "after stray bytes") file.insert(file.end(), {0x12, 0x34, 0x56});
        if (c.name == "after an unknown marker") file.insert(file.end(), {0xFF, 0x11, 0x12, 0x34});
        const Bytes segment = exifSegment(c.tiff);
        file.insert(file.end(), segment.begin(), segment.end());
        file.insert(file.end(), into.begin() + ptrdiff_t(at), into.end());
        const std::string path = test::madeFile(dir, "exif.jpg", file);
        for (const bool isolated : {true, false}) {
            AsyncImageLoader loader(isolated);
            for (const bool afterLarger : {false, true}) {
                Bitmap32 got;
                if (afterLarger) {
                    loader.start(larger, "png");
                    ASSERT_TRUE(loader.collect(got).ok);
                }
                loader.start(path, "jpg");
                const LoadResult r = loader.collect(got);
                ASSERT_TRUE(r.ok) << c.name << " " << isolated << afterLarger << ": " << r.reason;
                EXPECT_EQ(got.pixels,
                          test::pictureOf(48, 32, [](int, int) { return 0xFFFFFFu; }).pixels)
                    << c.name;
                EXPECT_EQ(r.damage, c.note) << c.name;
            }
        }
    }
}

} // namespace
} // namespace tl
