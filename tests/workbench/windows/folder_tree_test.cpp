#include "workbench/windows/folder_tree.h"

#include "tests/engine/image_io/temp_dir.h"

#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        folder = QString::fromStdString(dir.file("Ünïcode folder"));
        child = folder + QStringLiteral("/child é");
        fs::create_directories(child.toStdString());
        tree.resize(400, 600);
        tree.show();
    }
    test::TempDir dir;
    QString folder, child;
    FolderTree tree;
};

TEST_F(FolderTreeTest, ReportsAFolderSelectedByCodeAtOnce) {
    QSignalSpy spy(&tree, &FolderTree::FolderSelected);
    ASSERT_TRUE(tree.SelectFolder(folder));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), folder);
    EXPECT_EQ(tree.SelectedFolder(), folder);

    // The same folder again (as with a separator at its end) is no new selection.
    ASSERT_TRUE(tree.SelectFolder(folder + "/"));
    EXPECT_EQ(spy.count(), 1);

    // What is no folder is refused and the selection stays.
    EXPECT_FALSE(tree.SelectFolder(folder + "/nothing here"));
    EXPECT_FALSE(tree.SelectFolder(QString()));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(tree.SelectedFolder(), folder);

    ASSERT_TRUE(tree.SelectFolder(QStringLiteral("/")));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("/"));
}

// The model lists the children in the background; the user's click on one is reported too.
TEST_F(FolderTreeTest, ReportsTheUsersClickAndDoubleClick) {
    ASSERT_TRUE(tree.SelectFolder(folder));
    const QModelIndex parent = tree.model().index(folder);
    tree.expand(parent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model().rowCount(parent) == 1; }, 5000));
    const QModelIndex index = tree.model().index(0, 0, parent);
    tree.scrollTo(index);
    const QPoint at = tree.visualRect(index).center();

    QSignalSpy selected(&tree, &FolderTree::FolderSelected);
    QSignalSpy doubled(&tree, &FolderTree::FolderDoubleClicked);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), child);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(doubled.count(), 1);
}

// Folders read after the selection was made sort in above it; it stays in sight.
TEST_F(FolderTreeTest, KeepsAFolderSelectedByCodeInView) {
    for (int i = 0; i < 60; ++i) fs::create_directory(dir.file("a" + std::to_string(100 + i)));
    const QString target = QString::fromStdString(dir.file("m target"));
    fs::create_directory(target.toStdString());
    ASSERT_TRUE(tree.SelectFolder(target));
    const QModelIndex parent = tree.model().index(QString::fromStdString(dir.path()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model().rowCount(parent) == 62; }, 5000));
    QTest::qWait(50); // the model sorts after it has read a folder
    const QModelIndex index = tree.model().index(target);
    EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualRect(index)));
}

} // namespace
} // namespace tl
