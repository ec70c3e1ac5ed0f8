/*
 * Checks the image loader's small file helpers: splitting text on a delimiter, cutting a string at
 * its first zero byte, scaling a size into a box, testing whether a path exists, and where
 * temporary files go. The last two tests use the real filesystem, one through a TempDir.
 */
#include "engine/image_io/file_helpers.h"
#include "engine/image_io/temp_folder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitString, KeepsEmptyPiecesAndWholeTexts) {
    EXPECT_EQ(SplitString("a|b||c|", "|"), (Pieces{"a", "b", "", "c", ""}));
    EXPECT_EQ(SplitString("abc", "|"), (Pieces{"abc"}));
    EXPECT_EQ(SplitString("", "|"), (Pieces{""}));
    EXPECT_EQ(SplitString("1<>2<>", "<>"), (Pieces{"1", "2", ""}));
    EXPECT_EQ(SplitString("aXbx", "x"), (Pieces{"aXb", ""})); // case-sensitive
}

TEST(SplitString, EmptyDelimiterGivesTheWholeText) {
    EXPECT_EQ(SplitString("a|b", ""), (Pieces{"a|b"}));
}

TEST(StripNull, CutsAtTheFirstZero) {
    EXPECT_EQ(StripNull(std::string("/tmp/\0\0\0", 8)), "/tmp/");
    EXPECT_EQ(StripNull("plain"), "plain");
}

// Each case is width, height, box width, box height, then the expected fitted size. For 400 x 200
// in 200 x 200 the ratios are 0.5 and 1, so the smaller one gives 200 x 100. A picture already
// inside the box, such as 100 x 50, keeps its size, and a zero side gives 0 x 0.
TEST(FitInside, NeverEnlargesAndFillsTheLimitingSide) {
    struct Case {
        int32_t w, h, bw, bh, fw, fh;
    };
    const Case cases[] = {
        {100, 50, 200, 200, 100, 50},
        {400, 200, 200, 200, 200, 100},
        {200, 400, 200, 200, 100, 200},
        {300, 300, 200, 100, 100, 100},
        {3, 2, 2, 1, 2, 1}, // 1.5 rounds half to even
        {5, 2, 2, 1, 2, 1}, // rW 0.4 < rH 0.5: height 0.4 x 2 = 0.8 -> 1
        {0, 50, 200, 200, 0, 0},
        {50, 0, 200, 200, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1 so that a case where FitInside leaves them unwritten fails.
        int32_t fw = -1, fh = -1;
        FitInside(c.w, c.h, c.bw, c.bh, fw, fh);
        EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
    }
}

TEST(FileExists, SeesFilesAndFoldersOnly) {
    test::TempDir dir;
    EXPECT_TRUE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.file("missing.png")));
    EXPECT_FALSE(FileExists(""));
    FILE* f = std::fopen(dir.file("a.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(dir.file("a.png")));
}

// The save file must lie in a folder of its own under the temp dir (which ends in a slash), a
// directory that only its owner may use (mode 0700).
TEST(TempFiles, LiveInAPrivateFolder) {
    EXPECT_EQ(GetTempDir().back(), '/');
    const std::string save = GetSaveTempFile();
    const std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(save, folder + "t65s8s98");
    // rfind from position 0 checks that the folder's path starts with the temp dir's.
    EXPECT_EQ(folder.rfind(GetTempDir(), 0), 0u);
    EXPECT_NE(folder, GetTempDir());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
} // namespace tl
