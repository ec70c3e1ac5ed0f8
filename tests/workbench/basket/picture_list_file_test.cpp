/*
 * Tests the picture list file, which holds one fixed-length 150-byte record per path, padded with
 * blanks. SaveList writes a basket's paths into such a file, and LoadPictureList reads a file back
 * into a basket, keeping only paths that name existing files. DecodePictureList splits raw bytes
 * into path strings. Each call returns a ListFileOutcome with the user messages and whether the
 * basket changed. The write limit set through setWriteLimitForTests is global, so the test that
 * sets it puts it back before any check can stop the test.
 */
#include "workbench/basket/picture_list_file.h"

#include "platform/core/file_io.h"
#include "tests/workbench/workbench_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// One record as the format defines it: the path, then blanks up to 150 bytes.
std::string record(const std::string& path) {
    // Callers pass paths of at most 150 bytes; a path of exactly 150 bytes gets no padding.
    return path + std::string(150 - path.size(), ' ');
}

std::vector<std::string> texts(const ImageBasket& basket) {
    std::vector<std::string> out;
    for (const ImageBasketItem& item : basket.Items()) out.push_back(item.Text);
    return out;
}

class PictureListFile : public ::testing::Test {
protected:
    // The non-ASCII names and the subfolder make the paths round-trip as bytes; a and b exist on
    // disk, so a load keeps them.
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        fs::create_directory(dir.file("sub folder"));
        a = dir.file("a b é.jpg");
        b = dir.file("sub folder/Übersicht.PNG");
        ASSERT_TRUE(test::writeFile(a, "a"));
        ASSERT_TRUE(test::writeFile(b, "b"));
    }
    // Only the paths reach the file, so the other fields of each row hold fixed text.
    ImageBasket basketOf(const std::vector<std::string>& paths) {
        ImageBasket basket;
        std::vector<ImageBasketItem> items;
        for (const std::string& p : paths) items.push_back({"t", p, "parent", "key"});
        basket.Replace(items);
        return basket;
    }
    test::TempDir dir;
    std::string a, b;
};

TEST_F(PictureListFile, SavesFixedRecordsOverALongerFile) {
    const std::string list = dir.file("my list.kipl");
    // The old file is 750 bytes and the new one must be exactly 300, so saving truncates the file
    // rather than writing over its start.
    ASSERT_TRUE(test::writeFile(list, std::string(5 * 150, 'o')));
    const ListFileOutcome out = SaveList(basketOf({a, b}), list);
    EXPECT_TRUE(out.messages.empty());
    // Saving never changes the basket.
    EXPECT_FALSE(out.basketChanged);
    EXPECT_EQ(test::readFile(list), record(a) + record(b));
}

TEST_F(PictureListFile, AnEmptyBasketWritesNothing) {
    const ListFileOutcome out = SaveList(ImageBasket(), dir.file("empty.kipl"));
    EXPECT_TRUE(out.messages.empty());
    // An empty basket does not create a file.
    EXPECT_FALSE(fs::exists(dir.file("empty.kipl")));
}

// A path longer than a record is left out and named, never cut; 150 bytes still fit.
TEST_F(PictureListFile, PathsLongerThanARecordAreLeftOutAndListed) {
    const std::string fits = "/" + std::string(149, 'f');
    // Each é takes two bytes in UTF-8: 1 + 139 + 1 + 5 * 2 = 151.
    const std::string tooLong = "/" + std::string(139, 'l') + "/ééééé"; // 151 bytes
    ASSERT_EQ(tooLong.size(), 151u);
    const std::string list = dir.file("long.kipl");
    const ListFileOutcome out = SaveList(basketOf({tooLong, a, fits}), list);
    // The long path is skipped whole, the other two keep their order, and the 150-byte path ends
    // the file with no padding.
    EXPECT_EQ(test::readFile(list), record(a) + fits);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(out.messages[0].text.rfind("1 file(s) were left out", 0), 0u);
    // The message starts with the count and then lists each path that was left out on a line of
    // its own.
    EXPECT_NE(out.messages[0].text.find("\n" + tooLong), std::string::npos);
}

TEST_F(PictureListFile, AFailedSaveIsReportedAndLeavesTheOldFile) {
    // A folder that does not exist makes the save fail with a Critical message.
    const ListFileOutcome missingFolder = SaveList(basketOf({a}), dir.file("gone/list.kipl"));
    ASSERT_EQ(missingFolder.messages.size(), 1u);
    EXPECT_EQ(missingFolder.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(missingFolder.messages[0].text.rfind("The picture List could not be saved: ", 0), 0u);

    const std::string list = dir.file("old.kipl");
    ASSERT_TRUE(test::writeFile(list, record(b)));
    // With 100 bytes allowed, the 300-byte save cannot finish, and the old 150-byte contents must
    // still be there afterwards.
    setWriteLimitForTests(100);
    const ListFileOutcome full = SaveList(basketOf({a, b}), list);
    setWriteLimitForTests(std::nullopt);
    ASSERT_EQ(full.messages.size(), 1u);
    EXPECT_EQ(full.messages[0].title, "PICTURE LIST NOT SAVED");
    EXPECT_EQ(test::readFile(list), record(b));
}

// The golden file, written by hand: an existing file, a deleted one, a relative path, the
// second file behind a NUL with rubbish after it, and the first file again.
TEST_F(PictureListFile, LoadsTheFilesThatStillExist) {
    const std::string list = dir.file("golden.KIPL");
    // Reading a record stops at the NUL, so the rubbish after it is ignored.
    std::string withNul = b + '\0' + "rubbish";
    withNul += std::string(150 - withNul.size(), ' ');
    ASSERT_TRUE(test::writeFile(list, record(a) + record(dir.file("deleted.png")) +
                                          record("a b é.jpg") + withNul + record("  " + a)));
    // The old row is replaced, not kept alongside the loaded ones.
    ImageBasket basket = basketOf({"/old/row.png"});
    const ListFileOutcome out = LoadPictureList(basket, list);
    EXPECT_TRUE(out.basketChanged);
    ASSERT_EQ(basket.Count(), 3u);
    // A loaded row gets the name without its extension as the text, the containing folder as the
    // parent, and the lower-case extension as the key.
    EXPECT_EQ(basket.Items()[0], (ImageBasketItem{"a b é", a, dir.path(), "jpg"}));
    EXPECT_EQ(basket.Items()[1], (ImageBasketItem{"Übersicht", b, dir.file("sub folder"), "png"}));
    EXPECT_EQ(basket.Items()[2], basket.Items()[0]); // the loader keeps duplicates
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0],
              (UserMessage{"2 files in this picture List are no longer valid! They will be not "
                           "listed.",
                           "INVALID FILE ASSOCIATIONS!", MessageIcon::Critical}));
}

TEST_F(PictureListFile, RefusesOtherNamesAndUnreadableFiles) {
    const UserMessage invalid{"This is  not a valid picture List!", "INVALID PICTURE LIST",
                              MessageIcon::Critical};
    const std::string noExtension = dir.file("typed without extension");
    // SaveList writes to any name it is given, but LoadPictureList accepts only names ending in
    // .kipl, in any letter case, since golden.KIPL loads.
    SaveList(basketOf({a}), noExtension);
    ASSERT_TRUE(fs::exists(noExtension)); // saved as typed
    const std::string wrongExtension = dir.file("list.kipl.txt");
    ASSERT_TRUE(test::writeFile(wrongExtension, record(a)));
    fs::create_directory(dir.file("folder.kipl"));
    ASSERT_EQ(mkfifo(dir.file("pipe.kipl").c_str(), 0600), 0);

    for (const std::string& path :
         {noExtension, wrongExtension, dir.file("folder.kipl"), dir.file("pipe.kipl")}) {
        SCOPED_TRACE(path);
        ImageBasket basket = basketOf({b});
        const ListFileOutcome out = LoadPictureList(basket, path);
        EXPECT_FALSE(out.basketChanged);
        EXPECT_EQ(out.messages, std::vector<UserMessage>{invalid});
        // A refused file leaves the basket exactly as it was.
        EXPECT_EQ(basket.Paths(), std::vector<std::string>{b});
    }
}

// An empty file or a missing file clears the basket with no message, and basketChanged reports
// that it changed.
TEST_F(PictureListFile, AnEmptyOrMissingListEmptiesTheBasket) {
    ASSERT_TRUE(test::writeFile(dir.file("empty.kipl"), ""));
    for (const std::string& path : {dir.file("empty.kipl"), dir.file("never written.kipl")}) {
        ImageBasket basket = basketOf({a, b});
        const ListFileOutcome out = LoadPictureList(basket, path);
        EXPECT_TRUE(out.basketChanged);
        EXPECT_TRUE(out.messages.empty());
        EXPECT_TRUE(basket.Empty());
    }
}

TEST_F(PictureListFile, EnterTextsComeBackWithoutExtensionInTheSameOrder) {
    ImageBasket basket;
    // Enter keeps the extensions in the texts, but loading builds each text from the path, so the
    // extensions are gone after the round trip.
    basket.AddSelectedToBasket({{"Übersicht.PNG", b}, {"a b é.jpg", a}}, 2, dir.path());
    const std::string list = dir.file("round trip.kipl");
    SaveList(basket, list);
    ImageBasket loaded;
    EXPECT_TRUE(LoadPictureList(loaded, list).messages.empty());
    EXPECT_EQ(loaded.Paths(), basket.Paths());
    EXPECT_EQ(texts(loaded), (std::vector<std::string>{"Übersicht", "a b é"}));
}

// The count is bytes / 150 rounded half to even: 75 gives 0.5 and rounds to 0, 225 gives 1.5 and
// rounds to 2, 375 gives 2.5 and rounds to 2, 525 gives 3.5 and rounds to 4; a record that is all
// blanks still counts.
TEST(PictureListRecords, CountIsTheLengthIn150sRoundedHalfToEven) {
    struct Case {
        size_t bytes;
        size_t records;
    };
    const Case cases[] = {{0, 0},   {74, 0},  {75, 0},  {76, 1},  {225, 2},
                          {375, 2}, {400, 3}, {450, 3}, {525, 4}, {675, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodePictureList(std::vector<uint8_t>(c.bytes, ' ')).size(), c.records);
    }
    // A partial last record holds the bytes there are.
    std::string bytes = record("/x/1.png") + record("/x/2.png") + record("/x/3.png") + "/x/4.png";
    // Three full records plus 75 bytes makes 3.5 records, which rounds to 4, and blanks are
    // trimmed from the short last record to give "/x/4.png".
    bytes.resize(525, ' ');
    EXPECT_EQ(DecodePictureList(std::vector<uint8_t>(bytes.begin(), bytes.end())),
              (std::vector<std::string>{"/x/1.png", "/x/2.png", "/x/3.png", "/x/4.png"}));
}

} // namespace
} // namespace tl
