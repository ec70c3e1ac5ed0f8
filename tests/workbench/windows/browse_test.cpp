/*
 * Tests the folder-choosing dialog fBrowse through its widgets, and the FolderChoice rules behind
 * it. Each fixture test opens a dialog on a destination and drives its tree, buttons and keys with
 * QTest. It then checks the global BrowsedFolder, the dialog's visibility and result, and the
 * messages handed to its sink. SetUp makes a folder inside a temporary directory and primes
 * BrowsedFolder with a marker, so a test can tell an untouched value from one the dialog wrote.
 */
#include "workbench/windows/browse.h"

#include "tests/engine/image_io/temp_dir.h"
#include "workbench/windows/folder_tree.h"

#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

class FolderChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // The name holds a space and an accented letter, so the path must survive the dialog's
        // string conversions in both directions.
        folder = dir.file("Ziel é");
        fs::create_directory(folder);
        BrowsedFolder = "left from before";
    }
    // Shown modeless, as no test runs a modal loop.
    std::unique_ptr<fBrowse> open(const std::string& destination) {
        // The sink records each message rather than showing it, so tests compare the recorded list
        // with what they expect.
        auto chooser = std::make_unique<fBrowse>(
            destination, [this](const UserMessage& m) { messages.push_back(m); });
        chooser->show();
        return chooser;
    }
    test::TempDir dir;
    std::string folder;
    std::vector<UserMessage> messages;
};

TEST_F(FolderChooser, LooksAsDesigned) {
    const auto chooser = open("");
    EXPECT_EQ(chooser->windowTitle(), "Select Folder");
    EXPECT_EQ(chooser->size(), QSize(365, 395));
    EXPECT_EQ(chooser->cmdCancel().text(), "Cancel");
    EXPECT_EQ(chooser->cmdOK().text(), "Select");
    EXPECT_EQ(chooser->cmdOK().geometry(), QRect(288, 360, 68, 23));
    EXPECT_EQ(chooser->fT().geometry(), QRect(8, 8, 353, 340));
    EXPECT_GE(chooser->FileName().y(), chooser->height()); // the holder is out of sight
    EXPECT_FALSE(chooser->cmdOK().isEnabled());
    EXPECT_TRUE(chooser->cmdOK().isDefault());
}

TEST_F(FolderChooser, OpensAtTheDestinationAndSelectsIt) {
    // Spaces around the path are passed in on purpose: both the tree's selection and the hidden
    // field come out without them, as Preselection trims in the rules test below.
    const auto chooser = open("  " + folder + "  ");
    EXPECT_EQ(chooser->fT().SelectedFolder().toStdString(), folder);
    EXPECT_EQ(chooser->FileName().text().toStdString(), folder);
    ASSERT_TRUE(chooser->cmdOK().isEnabled());
    QTest::mouseClick(&chooser->cmdOK(), Qt::LeftButton);
    EXPECT_EQ(BrowsedFolder, folder);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderChooser, EnterSelectsOnlyOnceAFolderIsChosen) {
    // A missing destination leaves nothing selected, so Return must not accept until SelectFolder
    // picks a real folder.
    const auto chooser = open(dir.file("not there"));
    EXPECT_TRUE(chooser->fT().SelectedFolder().isEmpty());
    QTest::keyClick(&chooser->fT(), Qt::Key_Return);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(BrowsedFolder, "left from before");

    ASSERT_TRUE(chooser->fT().SelectFolder(QString::fromStdString(folder)));
    QTest::keyClick(&chooser->fT(), Qt::Key_Return);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(BrowsedFolder, folder);
}

// Escape cancels, whether Select is enabled or not.
TEST_F(FolderChooser, CancelAndEscapeLeaveNoFolder) {
    // Key 0 means a click on Cancel. Each way runs once with a folder preselected and once with
    // none, covering Select both enabled and disabled. Every pass expects BrowsedFolder cleared to
    // empty.
    for (int key : {0, int(Qt::Key_Escape)}) {
        for (const std::string& start : {folder, std::string()}) {
            SCOPED_TRACE(key ? "Escape" : "Cancel");
            BrowsedFolder = "left from before";
            const auto chooser = open(start);
            if (key)
                QTest::keyClick(&chooser->fT(), Qt::Key(key));
            else
                QTest::mouseClick(&chooser->cmdCancel(), Qt::LeftButton);
            EXPECT_EQ(BrowsedFolder, "");
            EXPECT_FALSE(chooser->isVisible());
            EXPECT_EQ(chooser->result(), QDialog::Rejected);
        }
    }
}

TEST_F(FolderChooser, AFolderGoneMeanwhileIsAnInvalidPath) {
    const auto chooser = open(folder);
    // The folder goes after the dialog selected it, so Select is still enabled when clicked. The
    // dialog then reports through the sink and stays open, leaving BrowsedFolder as it was.
    fs::remove(folder);
    QTest::mouseClick(&chooser->cmdOK(), Qt::LeftButton);
    EXPECT_EQ(messages, (std::vector<UserMessage>{{"Invalid Path", "", MessageIcon::Information}}));
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_TRUE(chooser->cmdOK().isEnabled());
    EXPECT_EQ(BrowsedFolder, "left from before");
}

TEST_F(FolderChooser, DoubleClickChoosesTheSelectedFolder) {
    const auto chooser = open(folder);
    FolderTree& tree = chooser->fT();
    // The preselected folder is the tree's current index, so the double click lands on the row the
    // dialog chose.
    const QModelIndex index = tree.currentIndex();
    tree.scrollTo(index);
    // A double click as the system delivers it: press, release, double click, release.
    const QPoint at = tree.visualRect(index).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(BrowsedFolder, folder);
    EXPECT_FALSE(chooser->isVisible());
}

TEST(FolderChoiceRules, PreselectionNeedsAnExistingFolder) {
    test::TempDir dir;
    // An existing folder comes back trimmed; a missing one, blanks only, or empty input all give
    // an empty preselection.
    EXPECT_EQ(FolderChoice::Preselection("  " + dir.path() + " "), dir.path());
    EXPECT_EQ(FolderChoice::Preselection(dir.file("missing")), "");
    EXPECT_EQ(FolderChoice::Preselection("   "), "");
    EXPECT_EQ(FolderChoice::Preselection(""), "");
}

TEST(FolderChoiceRules, DoubleClickAndPathlessSelections) {
    test::TempDir dir;
    std::vector<UserMessage> messages;
    const MessageSink sink = [&](const UserMessage& m) { messages.push_back(m); };
    BrowsedFolder = "before";
    FolderChoice choice;
    EXPECT_FALSE(choice.DoubleClick(sink)); // nothing chosen yet: nothing happens
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(BrowsedFolder, "before");

    choice.SelectionChanged(dir.path());
    choice.SelectionChanged(""); // a selection without a path changes nothing
    EXPECT_TRUE(choice.SelectEnabled());
    EXPECT_EQ(choice.PathHolder(), dir.path());
    // Once a path is held, DoubleClick returns true and writes it to BrowsedFolder; Cancel then
    // clears it.
    EXPECT_TRUE(choice.DoubleClick(sink));
    EXPECT_EQ(BrowsedFolder, dir.path());
    choice.Cancel();
    EXPECT_EQ(BrowsedFolder, "");
}

} // namespace
} // namespace tl
