/*
 * Tests how FilePreview chooses between two loading roads by file extension and what it shows
 * afterwards: the picture, the text fields, and the LoadedWidth, LoadedHeight and LoadedBpp
 * values. Those three values are read after ShowPictureInfo returns and are not reset between
 * calls, so a test sets LoadedBpp to 0 before a load when it must prove that this load wrote it. A
 * single FilePreview in the fixture is reused across calls within a test, which lets the failure
 * tests check that nothing from an earlier picture survives.
 */
#include "workbench/basket/file_preview.h"

#include "engine/image_io/image_loader.h"
#include "tests/workbench/workbench_files.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

// The colour of a pixel of the full-size copy as 0xRRGGBB.
uint32_t rgbAt(const Bitmap32& bmp, int x, int y) {
    // Each pixel takes 4 bytes with blue first, so p[2] is red; the bytes FF 00 00 give 0x0000FF,
    // which is blue.
    const uint8_t* p = bmp.row(y) + x * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// PreviewLoaderFor compares the extension exactly, so "GIF" falls to ImageFile here; the file test
// below still sends Logo.GIF to the picture loader, so the extension is lower-cased before this
// choice is made.
TEST(FilePreview, LoaderChosenByLowerCaseExtension) {
    for (const char* ext : {"gif", "wmf", "emf", "dib"})
        EXPECT_EQ(PreviewLoaderFor(ext), PreviewLoader::PictureLoader) << ext;
    for (const char* ext : {"jpg", "png", "bmp", "tif", "GIF", ""})
        EXPECT_EQ(PreviewLoaderFor(ext), PreviewLoader::ImageFile) << ext;
}

class FilePreviewFiles : public ::testing::Test {
protected:
    // An assertion that fails in SetUp stops the test before its body runs, so no test writes into
    // an empty path.
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    test::TempDir dir;
    FilePreview preview;
};

TEST_F(FilePreviewFiles, AJpegGoesThroughTheImageLibraries) {
    const std::string path = dir.file("beach.jpg");
    ASSERT_TRUE(test::writePicture(path, 64, 48, "JPG"));
    preview.ShowPictureInfo(path);
    // The fields compare in declaration order; the Status field is the file name, a space and the
    // resolution.
    EXPECT_EQ(preview.Texts(),
              (PreviewTexts{"beach.jpg", "JPG", "64 x 48", path, "beach.jpg 64 x 48", "jpg"}));
    EXPECT_EQ(preview.Picture().width, 64);
    EXPECT_EQ(preview.Picture().height, 48);
    EXPECT_EQ(LoadedWidth, 64);
    EXPECT_EQ(LoadedHeight, 48);
    // The image-library road reports a depth of 24, while the picture loader reports 8 or 16.
    EXPECT_EQ(LoadedBpp, 24);
}

// Each file of the picture loader's four kinds, the extension in any case; gif sets the
// depth to 8, the others to 16.
TEST_F(FilePreviewFiles, GifWmfEmfAndDibGoThroughThePictureLoader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height, bpp;
        uint32_t left, right; // colours at (1, 1) and (width - 2, 1)
    };
    // The predicate picks the second colour for x of 3 and above, so (1, 1) is red and (width - 2,
    // 1) = (4, 1) is blue.
    const auto gif = test::gifBytes(6, 2, [](int x, int) { return x >= 3; });
    const Case cases[] = {
        {"Logo.GIF", gif, 6, 2, 8, 0xFF0000, 0x0000FF},
        {"drawing.wmf", test::redHalfWmf(), 40, 20, 16, 0xFF0000, 0xFFFFFF},
        {"drawing é.emf", test::greenHalfEmf(), 40, 20, 16, 0x00FF00, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeFile(dir.file(c.name), c.bytes));
        // Without this reset, a depth left over from the previous case could make the check below
        // pass.
        LoadedBpp = 0;
        preview.ShowPictureInfo(dir.file(c.name));
        ASSERT_EQ(preview.Picture().width, c.width);
        ASSERT_EQ(preview.Picture().height, c.height);
        EXPECT_EQ(LoadedBpp, c.bpp);
        EXPECT_EQ(rgbAt(preview.Picture(), 1, 1), c.left);
        EXPECT_EQ(rgbAt(preview.Picture(), c.width - 2, 1), c.right);
    }
    // The texts describe the last file shown, the emf.
    EXPECT_EQ(preview.Texts().Type, "EMF");

    // BMP bytes under a .dib name go through the picture loader, which is why the depth is 16 and
    // not 24.
    const std::string dib = dir.file("screen.dib");
    ASSERT_TRUE(test::writePicture(dib, 10, 4, "BMP"));
    preview.ShowPictureInfo(dib);
    EXPECT_EQ(preview.Texts().Status, "screen.dib 10 x 4");
    EXPECT_EQ(LoadedBpp, 16);
    EXPECT_EQ(rgbAt(preview.Picture(), 0, 0), 0xFF0000u);
    EXPECT_EQ(rgbAt(preview.Picture(), 9, 3), 0x0000FFu);
}

// A file that cannot be read never shows the previous picture under its name.
TEST_F(FilePreviewFiles, AFailedLoadClearsThePictureAndItsSize) {
    const std::string good = dir.file("good ü.png");
    ASSERT_TRUE(test::writePicture(good, 8, 6, "PNG"));
    ASSERT_TRUE(test::writeFile(dir.file("broken.png"), "\x89PNG\r\n\x1a\n not really"));
    ASSERT_TRUE(test::writeFile(dir.file("broken.gif"), "GIF89a\x05"));
    // Opening a FIFO for reading blocks until a writer appears, so these entries test that a load
    // does not wait on them forever.
    ASSERT_EQ(mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.gif").c_str(), 0600), 0);
    for (const char* name : {"broken.png", "broken.gif", "pipe.jpg", "pipe.gif", "missing.tif"}) {
        SCOPED_TRACE(name);
        // Showing the good file first in each round means a failed load has to clear a picture
        // that is really there.
        preview.ShowPictureInfo(good);
        ASSERT_EQ(preview.Texts().Resolution, "8 x 6");
        const auto start = std::chrono::steady_clock::now();
        preview.ShowPictureInfo(dir.file(name));
        // The five-second bound is what catches a load that hangs on a pipe.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(preview.Picture().empty());
        EXPECT_EQ(preview.Texts().FileName, name);
        EXPECT_EQ(preview.Texts().Resolution, "");
        // On failure the status is the bare name with no resolution after it, while the name and
        // location are still filled in.
        EXPECT_EQ(preview.Texts().Status, name);
        EXPECT_EQ(preview.Texts().Location, dir.file(name));
    }
}

TEST_F(FilePreviewFiles, AnUnreadableFileIsNotShown) {
    // Root bypasses file permission bits, so chmod 0 would not stop it from reading the file.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    const std::string locked = dir.file("locked.png");
    ASSERT_TRUE(test::writePicture(locked, 4, 4, "PNG"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    preview.ShowPictureInfo(locked);
    EXPECT_TRUE(preview.Picture().empty());
}

} // namespace
} // namespace tl
