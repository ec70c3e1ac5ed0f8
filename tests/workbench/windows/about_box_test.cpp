/*
 * Checks the about box: its size from twips at 15 per pixel (7,245 / 15 = 483), its picture's
 * width, and that only OK or a double click on the picture closes it.
 */
#include "workbench/windows/about_box.h"

#include "workbench/windows/picture_box.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(AboutBox, OkOrADoubleClickClosesASingleClickDoesNot) {
    {
        fAbout box;
        box.show();
        EXPECT_EQ(box.size(), QSize(483, 326)); // 7,245 x 4,890 twips
        EXPECT_EQ(box.Image1->Picture()->width, 480);
        QTest::mouseClick(box.Image1, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
    {
        fAbout box;
        box.show();
        QTest::mouseDClick(box.Image1, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
}

} // namespace
} // namespace tl
