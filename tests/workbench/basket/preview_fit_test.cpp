#include "workbench/basket/preview_fit.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

// Worked by hand in twips (15 to a pixel): box = pane - 150, FitInside, centred, then pixels
// rounded half to even.
TEST(PreviewFit, FitsScalesAndCentres) {
    struct Case {
        const char* what;
        int paneW, paneH, picW, picH;
        PreviewPlacement expected;
    };
    const Case cases[] = {
        // 960 x 720 twips fit the 2850 x 2100 box: full size, left (3000-960)/2 = 1020 twips.
        {"small picture", 200, 150, 64, 48, {true, 68, 51, 64, 48}},
        // Height ratio 2100/7200 is the smaller: 2100 high, 0.29166666 (single) x 9600 = 2800
        // wide (186.67 px), left 100 twips (6.67 px), top 75 (5 px).
        {"large picture", 200, 150, 640, 480, {true, 7, 5, 187, 140}},
        // Width ratio 0.2: 2850 x 315 twips; top (2250-315)/2 = 967.5 twips = 64.5 px, to 64.
        {"half pixel to even", 200, 150, 950, 105, {true, 5, 64, 190, 21}},
        // A pane of 11 px has a box of 15 twips: 15 x 11 twips, one pixel each way.
        {"just wide enough", 11, 200, 64, 48, {true, 5, 100, 1, 1}},
        {"no margin left", 10, 200, 64, 48, {}},
        {"pane under the margin", 9, 200, 64, 48, {}},
        {"pane under the margin in height", 200, 5, 1, 1, {}},
        {"no picture", 200, 150, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewPlacement p = FitPreview(c.paneW, c.paneH, c.picW, c.picH);
        EXPECT_EQ(p.visible, c.expected.visible);
        EXPECT_EQ(p, c.expected) << p.left << ", " << p.top << ", " << p.width << " x " << p.height;
    }
}

} // namespace
} // namespace tl
