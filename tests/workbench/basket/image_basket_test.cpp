/*
 * Tests ImageBasket, the list of chosen picture files, and the AddOutcome each add call returns.
 * There are three ways to add rows: AddDropped, AddSelectedToBasket and AddChecked. Each turns
 * BasketCandidate name/path pairs into ImageBasketItem rows of text, path, parent folder and icon
 * key, and each skips any path already in the basket by an exact, case-sensitive compare. The
 * tests also cover removal by row index, Replace, and TextWithoutExtension, which the adding calls
 * use when they shorten row texts.
 */
#include "workbench/basket/image_basket.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

// The spaces in the folder name check that paths go through whole.
const std::string kFolder = "/home/ann/Pictures and more";

// The candidate's text is the bare name and its tag is the folder, a "/" and the name.
BasketCandidate row(const std::string& name, const std::string& folder = kFolder) {
    return {name, folder + "/" + name};
}

std::vector<std::string> texts(const ImageBasket& basket) {
    std::vector<std::string> out;
    for (const ImageBasketItem& item : basket.Items()) out.push_back(item.Text);
    return out;
}

// This is the exact text the duplicate message must carry for n refused files.
std::string duplicateText(int n) {
    return std::to_string(n) + " File(s) already existed in the Basket. There were not added!";
}

// The three roads side by side: a row's text and parent folder, and the order of status and
// message, differ; the path and icon key do not.
TEST(ImageBasket, EachRoadMakesItsOwnRows) {
    const BasketCandidate beach = row("Beach.JPG", "/mnt/card/DCIM");
    const std::string listed = "/the listed folder";
    struct Case {
        const char* road;
        std::string text;
        std::string parent;
        bool statusFirst;
    };
    // Drop shortens the text and takes the file's own folder as the parent; enter keeps the whole
    // name and takes the listed folder; AddChecked shortens the text and takes the listed folder;
    // only drop reports its status before its message.
    const Case cases[] = {{"drop", "Beach", "/mnt/card/DCIM", true},
                          {"enter", "Beach.JPG", listed, false},
                          {"button 3", "Beach", listed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ImageBasket basket;
        const std::string road = c.road;
        // The second argument is a count; when it is 0, AddChecked does not act at all (see
        // EmptyFolderListsAndNoTicks).
        const AddOutcome out = road == "drop"    ? basket.AddDropped({beach}, 5)
                               : road == "enter" ? basket.AddSelectedToBasket({beach}, 5, listed)
                                                 : basket.AddChecked({beach}, 5, listed);
        ASSERT_EQ(basket.Count(), 1u);
        EXPECT_EQ(basket.Items()[0],
                  (ImageBasketItem{c.text, "/mnt/card/DCIM/Beach.JPG", c.parent, "jpg"}));
        EXPECT_TRUE(out.acted);
        // firstNewRow is the row count before the add, which is 0 for an empty basket.
        EXPECT_EQ(out.firstNewRow, 0u);
        EXPECT_EQ(out.added, 1u);
        EXPECT_EQ(out.duplicates, 0u);
        EXPECT_FALSE(out.duplicateMessage);
        EXPECT_EQ(out.statusBeforeMessage, c.statusFirst);
        EXPECT_EQ(out.status, "Basket: 1 file(s)");
    }
}

TEST(ImageBasket, TheSameTickedRowsTwiceAreRefusedTheSecondTime) {
    ImageBasket basket;
    const std::vector<BasketCandidate> ticked = {row("a.png"), row("b é.gif"), row("c.tif")};
    basket.AddChecked(ticked, 4, kFolder);
    const AddOutcome again = basket.AddChecked(ticked, 4, kFolder);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.duplicates, 3u);
    // Nothing was added, yet firstNewRow is still 3, the count before the call.
    EXPECT_EQ(again.firstNewRow, 3u);
    EXPECT_EQ(again.duplicateMessage,
              (UserMessage{duplicateText(3), "Tessaloom", MessageIcon::Information}));
    EXPECT_EQ(again.status, "Basket: 3 file(s)");
    // AddChecked dropped ".png", ".gif" and ".tif" from the texts.
    EXPECT_EQ(texts(basket), (std::vector<std::string>{"a", "b é", "c"}));
}

TEST(ImageBasket, EnterAddsTheNewOneOfTwoSelectedRows) {
    ImageBasket basket;
    basket.AddDropped({row("old.png")}, 3);
    const AddOutcome out =
        basket.AddSelectedToBasket({row("new.jpeg"), row("old.png")}, 3, kFolder);
    EXPECT_EQ(out.added, 1u);
    // old.png holds row 0, so the one new row starts at 1; the duplicate message still reports the
    // refused row.
    EXPECT_EQ(out.firstNewRow, 1u);
    ASSERT_TRUE(out.duplicateMessage);
    EXPECT_EQ(out.duplicateMessage->text, duplicateText(1));
    EXPECT_EQ(texts(basket), (std::vector<std::string>{"old", "new.jpeg"}));
}

// Names differ by letter case on this file system, so every road tells such paths apart.
TEST(ImageBasket, PathsDifferingInLetterCaseAreDifferentFiles) {
    ImageBasket basket;
    basket.AddChecked({row("beach.jpg")}, 1, kFolder);
    // Each road accepts a path that differs from the others only in letter case.
    EXPECT_EQ(basket.AddDropped({row("Beach.jpg")}, 1).added, 1u);
    EXPECT_EQ(basket.AddSelectedToBasket({row("BEACH.jpg")}, 1, kFolder).added, 1u);
    EXPECT_EQ(basket.AddChecked({row("beach.JPG")}, 1, kFolder).added, 1u);
    EXPECT_EQ(basket.Count(), 4u);
    // An exact repeat of the dropped path is refused.
    EXPECT_EQ(basket.AddDropped({row("Beach.jpg")}, 1).duplicates, 1u);
}

TEST(ImageBasket, EmptyFolderListsAndNoTicks) {
    ImageBasket basket;
    // With no ticked rows the call still acts and reports the status.
    const AddOutcome noTicks = basket.AddChecked({}, 3, kFolder);
    EXPECT_TRUE(noTicks.acted);
    EXPECT_EQ(noTicks.added, 0u);
    EXPECT_FALSE(noTicks.duplicateMessage);
    EXPECT_EQ(noTicks.status, "Basket: 0 file(s)");

    const AddOutcome emptyList = basket.AddChecked({row("a.png")}, 0, kFolder);
    // A count of 0 makes AddChecked do nothing, so even the status stays empty.
    EXPECT_FALSE(emptyList.acted); // not even the status
    EXPECT_EQ(emptyList.status, "");

    const AddOutcome enter = basket.AddSelectedToBasket({row("a.png")}, 0, kFolder);
    // Enter and drop still act and report status with a count of 0, but they add nothing, which
    // leaves the basket empty.
    EXPECT_TRUE(enter.acted);
    EXPECT_EQ(enter.status, "Basket: 0 file(s)");
    const AddOutcome drop = basket.AddDropped({row("a.png")}, 0);
    EXPECT_TRUE(drop.acted);
    EXPECT_EQ(drop.status, "Basket: 0 file(s)");
    EXPECT_TRUE(basket.Empty());
}

TEST(ImageBasket, RemovingSelectedRowsKeepsTheOthersInOrder) {
    ImageBasket basket;
    basket.AddChecked({row("1.png"), row("2.png"), row("3.png"), row("4.png"), row("5.png")}, 5,
                      kFolder);
    // Rows 2 and 4 counted from 1.
    EXPECT_EQ(basket.RemoveSelected({3, 1, 3, 17}), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(texts(basket), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(basket.Status(), "Basket: 3 file(s)");
    // A removed file can come back; a kept one is still refused.
    EXPECT_EQ(basket.AddChecked({row("2.png"), row("3.png")}, 5, kFolder).added, 1u);
    EXPECT_EQ(basket.Paths().back(), kFolder + "/2.png");

    EXPECT_TRUE(basket.RemoveSelected({}).empty());
    EXPECT_EQ(basket.Count(), 4u);
    basket.RemoveAll();
    EXPECT_TRUE(basket.Empty());
    // After RemoveAll, index 0 no longer exists, so nothing is removed.
    EXPECT_TRUE(basket.RemoveSelected({0}).empty());
    EXPECT_EQ(basket.Status(), "Basket: 0 file(s)");
}

// A picture list may bring a path twice; removing one of them leaves the other refusing it.
TEST(ImageBasket, ReplacedRowsCountForDuplicates) {
    ImageBasket basket;
    const ImageBasketItem twice{"a", "/p/a.png", "/p", "png"};
    // Replace keeps both copies of the path, and the duplicate check looks at the rows as they are
    // now, so after removing one copy the remaining one still refuses the path.
    basket.Replace({twice, twice});
    basket.RemoveSelected({0});
    EXPECT_EQ(basket.AddDropped({{"a.png", "/p/a.png"}}, 1).duplicates, 1u);
    EXPECT_EQ(basket.Count(), 1u);
}

// Only the text after the last dot is removed, and only when something follows that dot; names
// with no dot, and names ending in a dot, stay as they are.
TEST(ImageBasket, TextsLoseOnlyARealExtension) {
    EXPECT_EQ(TextWithoutExtension("Beach.JPG"), "Beach");
    EXPECT_EQ(TextWithoutExtension("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(TextWithoutExtension("README"), "README");
    EXPECT_EQ(TextWithoutExtension("ends."), "ends.");
    EXPECT_EQ(TextWithoutExtension("été.png"), "été");
}

} // namespace
} // namespace tl
