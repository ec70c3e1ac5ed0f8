// The pick point on the real window: presses and drags on both preview boxes, the clamped point,
// the colour taken from the preview result, and the blinking cross.
#include "step2_fixture.h"

#include "workbench/state/sample_picture.h"
#include "workbench/windows/colour_box.h"

namespace tl::test {
namespace {

class PickTest : public Step2Test {
protected:
    PickFields& pick() { return state().pick; }
    uint32_t col0() { return s2().panel.Col[0]->BackColor(); }
    // What the box shows at (x, y), as 0x00BBGGRR.
    static uint32_t shownAt(QWidget& box, int x, int y) {
        const QRgb c = box.grab().toImage().pixel(x, y);
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    }
    // Each pick lets events run once, then previews.
    static constexpr int kPickEvents = 2;
};

TEST_F(PickTest, APressClampsThePointAndTakesThePreviewColour) {
    clickNode(QStringLiteral("Isolate"));
    EXPECT_TRUE(pick().PickEnabled);
    EXPECT_EQ(pick().PickX, 0.5f);
    EXPECT_EQ(pick().PickPixelY, 87.0f);

    // Clamped into the picture: x 250 becomes 199.
    expectPreviews(kPickEvents);
    QTest::mousePress(page().iDst, Qt::LeftButton, {}, QPoint(250, 20));
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(pick().PickX, 0.995f);
    EXPECT_EQ(pick().PickY, float(20.0 / 174.0));
    EXPECT_EQ(pick().PickPixelX, 199.0f);
    EXPECT_EQ(pick().PickPixelY, 20.0f);
    // The colour of the result shown when the press came, on either box.
    const PixelArray before = state().picture.PreviewBits;
    EXPECT_EQ(col0(), colourAt(before, 199, 20));
    EXPECT_EQ(fields().Colours[0], int32_t(col0()));
    QTest::mouseRelease(page().iDst, Qt::LeftButton, {}, QPoint(250, 20));

    const PixelArray result = state().picture.PreviewBits;
    expectPreviews(kPickEvents);
    QTest::mousePress(page().iOri, Qt::LeftButton, {}, QPoint(-3, 173));
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(pick().PickPixelX, 0.0f);
    EXPECT_EQ(pick().PickPixelY, 173.0f);
    EXPECT_EQ(col0(), colourAt(result, 0, 173)); // Isolate's output, not the original's
    EXPECT_TRUE(state().picture.PreviewBits ==
                state().picture.cFilter.ISOLATE(int32_t(col0()), 0xC0, 100));
}

TEST_F(PickTest, OnlyTheLeftButtonDragsAnyButtonPresses) {
    clickNode(QStringLiteral("Lens"));
    expectPreviews(kPickEvents);
    QTest::mousePress(page().iOri, Qt::RightButton, {}, QPoint(30, 40));
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(pick().PickPixelX, 30.0f);
    // A move with the right button held picks nothing.
    QTest::mouseMove(page().iOri, QPoint(60, 70));
    EXPECT_EQ(pick().PickPixelX, 30.0f);
    QTest::mouseRelease(page().iOri, Qt::RightButton, {}, QPoint(60, 70));

    expectPreviews(2 * kPickEvents);
    QTest::mousePress(page().iDst, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(page().iDst, QPoint(150, 120));
    ASSERT_TRUE(previewsDone());
    QTest::mouseRelease(page().iDst, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(pick().PickX, 0.75f);
    EXPECT_EQ(pick().PickY, float(120.0 / 174.0));
    // Lens is centred on the point: "Diameter" 50 of the 200 wide picture, "Magnify" 50.
    float dRel = 0.25f;
    EXPECT_TRUE(state().picture.PreviewBits ==
                state().picture.cFilter.LENS(0.75f, float(120.0 / 174.0), dRel, 50));
}

TEST_F(PickTest, TheCrossBlinksOnBothBoxesAndTheColourIsNeverTheCross) {
    clickNode(QStringLiteral("Replace Colors"));
    EXPECT_EQ(s2().pick.tmrSelect.interval(), 500);
    EXPECT_TRUE(s2().pick.tmrSelect.isActive());
    const PixelArray result = state().picture.PreviewBits;

    // MarkerColour starts at 0, so the first tick draws red at (100, 87): the horizontal line
    // from x 96 to 104, the vertical one from y 83 to 91.
    s2().pick.tmrSelect_Timer();
    EXPECT_EQ(pick().MarkerColour, 255);
    const QImage& kept = page().iDst->Image();
    for (const auto& [x, y] : {std::pair{96, 87}, std::pair{104, 87}, std::pair{100, 83},
                               std::pair{100, 91}, std::pair{100, 87}}) {
        EXPECT_EQ(kept.pixel(x, y), qRgb(255, 0, 0)) << x << ", " << y;
        EXPECT_EQ(shownAt(*page().iOri, x, y), 0x0000FFu) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{95, 87}, std::pair{105, 87}, std::pair{100, 82},
                               std::pair{100, 92}, std::pair{101, 88}})
        EXPECT_EQ(shownAt(*page().iDst, x, y), colourAt(result, x, y)) << x << ", " << y;

    // A press on the cross takes the colour of the result beneath it.
    expectPreviews(kPickEvents);
    QTest::mousePress(page().iDst, Qt::LeftButton, {}, QPoint(100, 87));
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(col0(), colourAt(result, 100, 87));
    EXPECT_NE(col0(), 0x0000FFu);
    QTest::mouseRelease(page().iDst, Qt::LeftButton, {}, QPoint(100, 87));

    // The next tick draws black; a move repaints the original without its cross.
    s2().pick.tmrSelect_Timer();
    EXPECT_EQ(pick().MarkerColour, 0);
    EXPECT_EQ(shownAt(*page().iOri, 96, 87), 0u);
    QTest::mouseMove(page().iOri, QPoint(10, 10));
    WorkbenchState sample;
    ASSERT_TRUE(sample.picture.SetPicture(SamplePicture()));
    EXPECT_EQ(shownAt(*page().iOri, 96, 87), colourAt(sample.picture.PreviewBits, 96, 87));

    // A colour other than red or black becomes red.
    pick().MarkerColour = 0x123456;
    s2().pick.tmrSelect_Timer();
    EXPECT_EQ(pick().MarkerColour, 255);
}

TEST_F(PickTest, PickingOffOnlyRepaintsTheOriginal) {
    clickNode(QStringLiteral("Isolate"));
    s2().pick.DrawPickMarker();
    clickNode(QStringLiteral("Brightness"));
    EXPECT_FALSE(pick().PickEnabled);
    EXPECT_FALSE(s2().pick.tmrSelect.isActive());
    const PickFields before = pick();
    const uint32_t colour = col0();
    // No preview: no events are expected.
    QTest::mousePress(page().iOri, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseRelease(page().iOri, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mousePress(page().iDst, Qt::RightButton, {}, QPoint(20, 30));
    EXPECT_EQ(pick().PickPixelX, before.PickPixelX);
    EXPECT_EQ(pick().PickX, before.PickX);
    EXPECT_EQ(col0(), colour);
    WorkbenchState sample;
    ASSERT_TRUE(sample.picture.SetPicture(SamplePicture()));
    EXPECT_EQ(shownAt(*page().iOri, 100, 87), colourAt(sample.picture.PreviewBits, 100, 87));
}

} // namespace
} // namespace tl::test
