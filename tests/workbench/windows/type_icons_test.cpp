#include "workbench/windows/type_icons.h"

#include "workbench/basket/image_extensions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace tl {
namespace {

TEST(TypeIcons, OneIconForEveryKeyOfTheFormatList) {
    EXPECT_TRUE(std::is_sorted(kIconExtensions.begin(), kIconExtensions.end()));
    const std::map<std::string, QImage> icons = ExtractIcon();
    ASSERT_EQ(icons.size(), 103u);
    for (std::string_view ext : kIconExtensions) {
        SCOPED_TRACE(ext);
        const auto it = icons.find(std::string(ext));
        ASSERT_NE(it, icons.end());
        EXPECT_EQ(it->second.size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(it->second.pixel(0, 0)), 0);    // beside the page: transparent
        EXPECT_EQ(qAlpha(it->second.pixel(4, 12)), 255); // the band
    }
    for (std::string_view ext : kAcceptedExtensions)
        EXPECT_TRUE(icons.count(std::string(ext))) << ext;
    EXPECT_FALSE(icons.count("txt"));
}

TEST(TypeIcons, FamiliesAndLabelsTellFormatsApart) {
    const QImage jpg = DrawTypeIcon("jpg");
    const QImage png = DrawTypeIcon("png");
    EXPECT_NE(jpg.pixel(0, 8), png.pixel(0, 8)); // band colour by family
    EXPECT_EQ(DrawTypeIcon("jpg").pixel(0, 8), DrawTypeIcon("jpeg").pixel(0, 8));
    EXPECT_NE(DrawTypeIcon("jpg"), DrawTypeIcon("jpeg")); // their labels differ
    EXPECT_NE(DrawTypeIcon("cr2"), DrawTypeIcon("cr3"));  // digits are drawn too
    EXPECT_NE(DrawTypeIcon("cr2"), DrawTypeIcon("cr"));
    // Any other extension still gets a readable icon of the fallback family.
    EXPECT_FALSE(DrawTypeIcon("xyz").isNull());
}

} // namespace
} // namespace tl
