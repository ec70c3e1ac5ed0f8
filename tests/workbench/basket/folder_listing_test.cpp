/*
 * Tests the folder listing: how SizeColumnText formats byte counts, how PathInFolder joins paths,
 * and how FolderList reads a real temp folder into sorted, ticked rows. The fixture fills the
 * folder with six entries that should be listed (one of them unreadable, one a symlink) and six
 * that should not. ChangeFolder reads the folder and returns its status texts; ListFiles reads the
 * same folder again. The tick and candidate calls then work on the resulting rows by index.
 */
#include "workbench/basket/folder_listing.h"

#include "platform/qt/fso.h"
#include "tests/workbench/workbench_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// The size is bytes / 1024, rounded to one decimal half to even, and a trailing zero decimal is
// dropped: 1536 gives 1.5, 256 gives 0.25 and rounds to 0.2, 2048 gives "2 KB". 1048575 gives
// 1023.999 and rounds up to "1024 KB"; negative sizes print as 0.
TEST(FolderListing, SizeColumnRoundsTenthsHalfToEven) {
    struct Case {
        int64_t bytes;
        const char* separator;
        const char* text;
    };
    const Case cases[] = {
        {0, ".", "0 KB"},          {2048, ".", "2 KB"},    {1536, ".", "1.5 KB"},
        {1536, ",", "1,5 KB"},     {256, ".", "0.2 KB"},   // 0.25 goes down to the even 0.2
        {768, ".", "0.8 KB"},      {1280, ".", "1.2 KB"},  // 0.75 up, 1.25 down
        {51, ".", "0 KB"},         {52, ".", "0.1 KB"},    // 0.0498, 0.0508
        {1048575, ".", "1024 KB"}, {10188, ".", "9.9 KB"}, // 1023.999; 9.949
        {-5, ".", "0 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeColumnText(c.bytes, c.separator), c.text);
    }
}

TEST(FolderListing, PathsJoinWithOneSeparator) {
    EXPECT_EQ(PathInFolder("/", "a.jpg"), "/a.jpg");
    EXPECT_EQ(PathInFolder("/home/ann", "a b é.png"), "/home/ann/a b é.png");
    // A folder that already ends in a slash does not get a second one.
    EXPECT_EQ(PathInFolder("/home/ann/", "b.png"), "/home/ann/b.png");
}

class FolderListingFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // 1536 bytes is the case that should print as 1,5 KB in the comma listing.
        ASSERT_TRUE(test::writeFile(dir.file("PHOTO.JPG"), std::string(1536, 'x')));
        ASSERT_TRUE(test::writePicture(dir.file("beach.png"), 4, 3, "PNG"));
        ASSERT_TRUE(test::writeFile(dir.file("a b é.gif"), "GIF89a"));
        ASSERT_TRUE(test::writeFile(dir.file("zeta.Tif"), std::string(256, 'z')));
        ASSERT_TRUE(test::writeFile(dir.file("locked.bmp"), "BM"));
        // The file's mode becomes 0 and it is still expected in the listing, so listing never has
        // to open a file.
        ASSERT_EQ(chmod(dir.file("locked.bmp").c_str(), 0), 0);
        // The link is listed under its own name, not under its target's name.
        fs::create_symlink(dir.file("beach.png"), dir.file("link.png"));
        // Not listed: a type that only has an icon, no extension, hidden, a folder, a pipe
        // and a dangling link.
        ASSERT_TRUE(test::writeFile(dir.file("notes.cur"), "c"));
        ASSERT_TRUE(test::writeFile(dir.file("README"), "r"));
        ASSERT_TRUE(test::writeFile(dir.file(".hidden.png"), "h"));
        // A directory with a picture extension has to be skipped.
        fs::create_directory(dir.file("folder.jpg"));
        ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
        fs::create_symlink(dir.file("gone.png"), dir.file("dangling.png"));
    }
    test::TempDir dir;
};

TEST_F(FolderListingFolder, ListsAcceptedFilesSortedIgnoringCase) {
    // The constructor argument is the decimal separator used in the size column.
    FolderList list(",");
    const FolderList::FolderChange change = list.ChangeFolder(dir.path());
    EXPECT_EQ(change.sourceFolder, dir.path());
    EXPECT_EQ(change.currentDirectoryStatus, "Current Directory : " + dir.path());
    EXPECT_EQ(change.countStatus, "Selected File(s):6");

    struct Expected {
        const char* text;
        const char* iconKey;
    };
    // Ignoring case puts PHOTO.JPG fifth; a plain byte compare would put it first, because
    // upper-case letters sort before lower-case ones.
    const Expected expected[] = {{"a b é.gif", "gif"},  {"beach.png", "png"}, {"link.png", "png"},
                                 {"locked.bmp", "bmp"}, {"PHOTO.JPG", "jpg"}, {"zeta.Tif", "tif"}};
    ASSERT_EQ(list.RowCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const FolderRow& row = list.Rows()[i];
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(row.Text, expected[i].text);
        // Tag holds the full path, built as the folder plus "/" plus the name.
        EXPECT_EQ(row.Tag, dir.path() + "/" + expected[i].text);
        EXPECT_EQ(row.IconKey, expected[i].iconKey);
        EXPECT_TRUE(row.Checked);
        EXPECT_FALSE(row.TypeText.empty());
    }
    EXPECT_EQ(list.Rows()[4].SizeText, "1,5 KB");
    // zeta.Tif has 256 bytes, 0.25 KB, which rounds half to even to 0,2.
    EXPECT_EQ(list.Rows()[5].SizeText, "0,2 KB");
    // The type text comes from the platform's file object for the row's path.
    EXPECT_EQ(list.Rows()[4].TypeText, FSO().GetFile(list.Rows()[4].Tag)->Type);
}

TEST_F(FolderListingFolder, TicksAndCandidatesFollowTheRows) {
    FolderList list(".");
    list.ChangeFolder(dir.path());
    list.UncheckAll();
    EXPECT_TRUE(list.CheckedCandidates().empty());
    list.SetChecked(4, true);
    list.SetChecked(1, true);
    // An index past the last row is ignored and adds nothing.
    list.SetChecked(99, true); // no such row
    const std::vector<BasketCandidate> ticked = list.CheckedCandidates();
    // The two rows were ticked as 4 then 1, but they come back in row order, beach.png first.
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[0].Text, "beach.png");
    EXPECT_EQ(ticked[1].Tag, dir.path() + "/PHOTO.JPG");
    list.CheckAll();
    EXPECT_EQ(list.CheckedCandidates().size(), 6u);

    // Rows are sorted, a repeated index counts once, and index 40 is dropped, which leaves rows 0
    // and 5.
    const std::vector<BasketCandidate> selected = list.Candidates({5, 0, 5, 40});
    ASSERT_EQ(selected.size(), 2u); // top down, once each, out-of-range rows ignored
    EXPECT_EQ(selected[0].Text, "a b é.gif");
    EXPECT_EQ(selected[1].Text, "zeta.Tif");

    // A new listing starts every row ticked again.
    list.UncheckAll();
    // ListFiles rebuilds the rows from the folder, so ticks cleared before the call do not carry
    // over.
    list.ListFiles();
    EXPECT_EQ(list.CheckedCandidates().size(), 6u);
}

// A missing folder yields zero rows, while the status still names the folder that was asked for.
TEST(FolderListing, AFolderThatCannotBeReadListsNothing) {
    test::TempDir dir;
    FolderList list(".");
    const FolderList::FolderChange change = list.ChangeFolder(dir.file("no such folder"));
    EXPECT_EQ(change.countStatus, "Selected File(s):0");
    EXPECT_EQ(change.currentDirectoryStatus, "Current Directory : " + dir.file("no such folder"));
    EXPECT_EQ(list.RowCount(), 0u);
    EXPECT_EQ(list.ListFiles(), "Selected File(s):0");
}

} // namespace
} // namespace tl
