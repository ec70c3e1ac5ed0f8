// The live preview on the real window: what the box shows is the engine's result pixel for
// pixel, clipped to the array; the guards; and the resize and rotation frames feeding the
// steps that change the picture's size.
#include "step2_fixture.h"

#include "engine/bit_region.h"
#include "ui/lux_slider.h"
#include "workbench/state/resize_picture.h"
#include "workbench/state/smart_rotation.h"
#include "workbench/windows/check_box.h"

#include <QLineEdit>
#include <QPushButton>

namespace tl::test {
namespace {

class LivePreviewTest : public Step2Test {
protected:
    // The sample picture as taken becomes the working picture and the engine's input again.
    void restoreSample() {
        WorkingPicture& wp = state().picture;
        wp.PreviewBits = wp.OriginalBits;
        wp.resetRegion(wp.PictureWidth, wp.PictureHeight);
        wp.handToEngine();
    }
};

TEST_F(LivePreviewTest, TheBoxShowsTheEnginesResultPixelForPixel) {
    clickNode(QStringLiteral("Hue Rotation"));
    expectPreviews(1);
    s2().panel.sbFilter[0]->setValue(37);
    ASSERT_TRUE(previewsDone());
    const PixelArray want = state().picture.cFilter.RotateH(37, 100);
    EXPECT_TRUE(state().picture.PreviewBits == want);
    expectShows(want);
}

TEST_F(LivePreviewTest, ASmallerArrayIsPaintedClippedOnTheBackground) {
    clickNode(QStringLiteral("Emboss"));
    // A resize step made the working picture smaller than the box; -1 only repaints.
    fields().Params = {120, 50, 1};
    fields().OptionFlag = false;
    ASSERT_TRUE(ResizePicture(state().picture, fields()));
    expectPreviews(1);
    s2().PreviewFunction(-1);
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(state().picture.PreviewBits.width(), 120);
    expectShows(state().picture.PreviewBits);
    // -1 read the slider row again.
    EXPECT_EQ(fields().Params[0], 10);
    EXPECT_EQ(s2().panel.lblFilterV[0]->text(), QStringLiteral("10"));
}

TEST_F(LivePreviewTest, NoPreviewWhileABatchRuns) {
    clickNode(QStringLiteral("Brightness"));
    const PixelArray shown = state().picture.PreviewBits;
    state().BatchRunning = true;
    s2().panel.sbFilter[0]->setValue(120); // no events expected
    EXPECT_TRUE(state().picture.PreviewBits == shown);
    EXPECT_EQ(s2().panel.lblFilterV[0]->text(), QStringLiteral("0"));
    state().BatchRunning = false;
}

// The resize frame's controls give ResizePicture its values: the sizes of the worked examples,
// the picture as the engine's own sampling gives it.
TEST_F(LivePreviewTest, TheResizeFrameGivesTheStepItsSize) {
    struct Case {
        const char* width;
        const char* height;
        bool keep, antiAlias;
        int32_t w, h;
    };
    const Case cases[] = {
        {"100", "", true, true, 100, 87},   {"150", "", true, true, 150, 130},
        {"300", "", true, false, 300, 261}, {"120", "40", false, true, 120, 40},
        {"9", "77", false, false, 9, 77},
    };
    SpecialFrames& f = s2().frames;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        restoreSample();
        clickNode(QStringLiteral("Resize"));
        const PixelArray source = state().picture.cFilter.Bits();
        f.chkKeepProportions->setValue(k.keep ? 1 : 0);
        f.chkInterpolate->setValue(k.antiAlias ? 1 : 0);
        f.txtW->setFocus();
        f.txtW->clear();
        QTest::keyClicks(f.txtW, QString::fromLatin1(k.width));
        if (!k.keep) {
            f.txtH->clear();
            QTest::keyClicks(f.txtH, QString::fromLatin1(k.height));
        }
        // The resize preview shows the picture unchanged, whatever the boxes hold.
        expectPreviews(1);
        s2().sbFilter_ValueChanged();
        ASSERT_TRUE(previewsDone());
        EXPECT_TRUE(state().picture.PreviewBits == source);

        ASSERT_TRUE(ResizePicture(state().picture, fields()));
        cBitFilter direct;
        if (k.antiAlias)
            direct.BitsResample(source, k.w, k.h);
        else
            direct.BitsResize(source, k.w, k.h);
        EXPECT_TRUE(state().picture.PreviewBits == direct.bitsRef());
        EXPECT_EQ(state().picture.PreviewBits.width(), k.w);
        EXPECT_EQ(state().picture.PreviewBits.height(), k.h);
    }
}

// The rotation frame's controls give RotatePicture its angle and smoothing: the worked sizes,
// the picture as the engine's own paste, turn and cut give it.
TEST_F(LivePreviewTest, TheRotationFrameGivesTheStepItsAngle) {
    struct Case {
        int32_t degrees;
        bool smooth;
        int32_t w, h;
    };
    const Case cases[] = {{0, false, 200, 174}, {30, true, 260, 251},   {45, false, 264, 264},
                          {90, true, 174, 200}, {-90, false, 174, 200}, {180, true, 200, 174}};
    SpecialFrames& f = s2().frames;
    clickNode(QStringLiteral("Rotate Intelligently"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.degrees);
        restoreSample();
        expectPreviews(2); // each change of the angle writes the text box, which previews
        f.sbDegrees->setAngle(1);
        f.sbDegrees->setAngle(k.degrees);
        ASSERT_TRUE(previewsDone());
        if (f.chkAntialiasing->Value() != (k.smooth ? 1 : 0)) {
            expectPreviews(1);
            QTest::mouseClick(f.chkAntialiasing, Qt::LeftButton);
            ASSERT_TRUE(previewsDone());
        }
        EXPECT_EQ(fields().Params[0], k.degrees);
        EXPECT_EQ(fields().OptionFlag, k.smooth);

        // A step starts with PreviewBits equal to the engine's picture, not the preview.
        restoreSample();
        const PixelArray source = state().picture.OriginalBits;
        ASSERT_TRUE(RotatePicture(state().picture, fields()));
        // The same steps, straight on the engine: a black 265 x 265 canvas with the picture
        // pasted at (32, 45), turned about its centre, then cut to the bounding box.
        cBitFilter direct;
        cBitRegion canvas;
        canvas.Init(0, 0, 265, 265);
        direct.BitsRegion(canvas.RegionMain());
        direct.setBits(PixelArray(265, 265));
        direct.setBits(direct.TileMask(source, 32, 45, false, 0, -1));
        const PixelArray turned =
            k.smooth ? direct.RotateSmooth(k.degrees) : direct.ROTATE(k.degrees, true);
        const int32_t left = (265 - k.w) / 2, top = (265 - k.h) / 2;
        direct.BitsCrop(turned, left, top, left + k.w, top + k.h);
        EXPECT_EQ(state().picture.PreviewBits.width(), k.w);
        EXPECT_EQ(state().picture.PreviewBits.height(), k.h);
        EXPECT_TRUE(state().picture.PreviewBits == direct.bitsRef());
    }
}

} // namespace
} // namespace tl::test
