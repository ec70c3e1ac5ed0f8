// The parameter controls on the real window, driven by the mouse and the keys: each control
// kind, the fields it sets and the one preview it runs (the resize boxes none).
#include "step2_fixture.h"

#include "ui/lux_slider.h"
#include "ui/value_tip.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>

namespace tl::test {
namespace {

class ControlsTest : public Step2Test {
protected:
    ParameterPanel& panel() { return s2().panel; }
    SpecialFrames& frames() { return s2().frames; }
    cBitFilter& engine() { return state().picture.cFilter; }
    const PixelArray& shown() { return state().picture.PreviewBits; }

    // Runs `action` and checks that it ran exactly `previews` previews.
    template <class F> void expectAction(int previews, F action) {
        expectPreviews(previews);
        action();
        EXPECT_TRUE(previewsDone());
    }
    // A click on one of a scroll bar's arrows.
    static void clickArrow(QScrollBar& bar, QStyle::SubControl arrow) {
        QStyleOptionSlider opt;
        opt.initFrom(&bar);
        opt.orientation = bar.orientation();
        opt.minimum = bar.minimum();
        opt.maximum = bar.maximum();
        opt.sliderPosition = bar.sliderPosition();
        opt.sliderValue = bar.value();
        opt.singleStep = bar.singleStep();
        opt.pageStep = bar.pageStep();
        const QRect r = bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, arrow, &bar);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, r.center());
    }
};

TEST_F(ControlsTest, TheSliderRowsThreeControlsFollowEachOther) {
    clickNode(QStringLiteral("Brightness"));
    luxSlider& slider = *panel().sbFilter[0];
    QLineEdit& box = *panel().lblFilterV[0];
    QScrollBar& fine = *panel().sbFilterV[0];

    // A press on the rail moves the thumb there, a drag moves it on: one preview per value.
    expectAction(2, [&] {
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 8));
        QTest::mouseMove(&slider, QPoint(60, 8));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(60, 8));
    });
    const int32_t dragged = slider.Value();
    EXPECT_NE(dragged, 0);
    EXPECT_EQ(box.text(), QString::number(dragged));
    EXPECT_EQ(fine.value(), dragged);
    EXPECT_EQ(fields().Params[0], dragged);
    EXPECT_TRUE(shown() == engine().BRIGHTNESS(dragged));

    // The fine bar's arrow moves the slider one step.
    expectAction(1, [&] { clickArrow(fine, QStyle::SC_ScrollBarAddLine); });
    EXPECT_EQ(slider.Value(), dragged + 1);
    EXPECT_EQ(box.text(), QString::number(dragged + 1));

    // Emptying the box shows the minimum, selected, and sets the slider to it.
    box.setFocus();
    expectAction(1, [&] {
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Backspace);
    });
    EXPECT_EQ(box.text(), QStringLiteral("-100"));
    EXPECT_EQ(box.selectedText(), QStringLiteral("-100"));
    EXPECT_EQ(slider.Value(), -100);
    EXPECT_EQ(fine.value(), -100);

    // Typing replaces the selection; a number above the maximum shows the maximum. Only
    // digits can be typed.
    expectAction(3, [&] { QTest::keyClicks(&box, QStringLiteral("3x-00")); }); // 3, 30, 250
    EXPECT_EQ(box.text(), QStringLiteral("250"));
    EXPECT_EQ(slider.Value(), 250);
    EXPECT_EQ(fields().Params[0], 250);
    EXPECT_TRUE(shown() == engine().BRIGHTNESS(250));
}

// A tap on the rail: press and release come together, as a touchpad sends them, so the
// release waits in the queue until the preview the press runs lets pending events run. It ends
// the drag there; no value tip may be left on screen after it, and a later move drags nothing.
TEST_F(ControlsTest, ATapOnASliderRailLeavesNoValueTip) {
    clickNode(QStringLiteral("Brightness"));
    luxSlider& slider = *panel().sbFilter[0];
    ASSERT_EQ(frmValueTip::current(), nullptr);
    fakes->pendingEvents.runInNext = [&] {
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(100, 8));
    };
    expectAction(1, [&] { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 8)); });
    EXPECT_EQ(frmValueTip::current(), nullptr);
    const int32_t tapped = slider.Value();
    EXPECT_NE(tapped, 0);
    EXPECT_EQ(fields().Params[0], tapped);
    expectAction(0, [&] { QTest::mouseMove(&slider, QPoint(30, 8)); });
    EXPECT_EQ(slider.Value(), tapped);
    EXPECT_EQ(frmValueTip::current(), nullptr);

    // A press that is still held shows the tip as before, until its release.
    expectAction(1, [&] { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(30, 8)); });
    ASSERT_NE(frmValueTip::current(), nullptr);
    EXPECT_TRUE(frmValueTip::current()->isVisible());
    EXPECT_EQ(frmValueTip::current()->lblTip().text(), QString::number(slider.Value()));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(30, 8));
    EXPECT_EQ(frmValueTip::current(), nullptr);
}

// The columns where a picture holds dark ink (the value's text; the box's frame is lighter):
// from the first to the last, or nothing.
std::pair<int, int> inkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 96) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Each slider's widest values show whole in its value box, three-digit negatives with their
// minus: the box shows the ink of the whole text, as the text drawn alone has it.
TEST_F(ControlsTest, TheValueBoxesShowEveryValueWhole) {
    const struct {
        const char* function;
        int row;
    } cases[] = {
        {"Brightness", 0}, // -100 to 250
        {"Rotate", 0},     // -180 to 180
        {"Bend", 0},       // -200 to 200
        {"Tweak RGB", 2},  // -255 to 255
        {"Flare", 1},      // 0 to 500
        {"Saturation", 0}, // -100 to 250
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        clickNode(QString::fromLatin1(c.function));
        luxSlider& slider = *panel().sbFilter[size_t(c.row)];
        QLineEdit& box = *panel().lblFilterV[size_t(c.row)];
        for (const int value : {slider.Min(), slider.Max()}) {
            SCOPED_TRACE(value);
            expectAction(1, [&] { slider.setValue(value); });
            ASSERT_EQ(box.text(), QString::number(value));
            QImage alone(100, box.height(), QImage::Format_RGB32);
            alone.fill(Qt::white);
            {
                QPainter p(&alone);
                p.setFont(box.font());
                p.setPen(Qt::black);
                p.drawText(alone.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter, box.text());
            }
            const auto [aloneFirst, aloneLast] = inkColumns(alone);
            const auto [first, last] = inkColumns(box.grab().toImage());
            ASSERT_GE(first, 1); // inside the frame
            EXPECT_LE(last, box.width() - 2);
            EXPECT_EQ(last - first, aloneLast - aloneFirst); // a cut minus is a column short
        }
    }
}

TEST_F(ControlsTest, TheOptionAndItsCaptionToggleIt) {
    clickNode(QStringLiteral("Bend")); // "Clean back", ticked
    expectAction(1, [&] { QTest::mouseClick(panel().chkOption, Qt::LeftButton); });
    EXPECT_FALSE(fields().OptionFlag);
    EXPECT_TRUE(shown() == engine().BEND(0, false));
    expectAction(1, [&] { QTest::mouseClick(panel().lblOption, Qt::LeftButton); });
    EXPECT_EQ(panel().chkOption->Value(), 1);
    EXPECT_TRUE(fields().OptionFlag);
}

TEST_F(ControlsTest, AColourBoxAsksThePickerAndPreviewsAfterOkAndCancel) {
    clickNode(QStringLiteral("Contour"));
    ColourBox& box = *panel().Col[1];
    QTest::mousePress(&box, Qt::LeftButton);
    EXPECT_EQ(box.BorderStyle(), 0); // looks pressed while the button is held
    fakes->colourPicker.script.expect("Init(" + std::to_string(0xC0) + ")", 0x00FF00u);
    expectAction(1, [&] { QTest::mouseRelease(&box, Qt::LeftButton); });
    EXPECT_EQ(box.BorderStyle(), 1);
    EXPECT_EQ(box.BackColor(), 0x00FF00u);
    EXPECT_EQ(fields().Colours[1], 0x00FF00);
    EXPECT_TRUE(shown() == engine().CONTOUR(255, 0x00FF00));

    fakes->colourPicker.script.expect("Init(" + std::to_string(0x00FF00) + ")", std::nullopt);
    expectAction(1, [&] { QTest::mouseClick(&box, Qt::LeftButton); });
    EXPECT_EQ(box.BackColor(), 0x00FF00u);
}

TEST_F(ControlsTest, EachChannelColumnKeepsExactlyOneTickedBox) {
    clickNode(QStringLiteral("Swap RGB"));
    auto& red = frames().optChannel[0]; // indexed 0 "B", 1 "G", 2 "R"
    // The ticked "R" box stays ticked when clicked.
    expectAction(1, [&] { QTest::mouseClick(red[2], Qt::LeftButton); });
    EXPECT_EQ(red[2]->Value(), 1);
    EXPECT_EQ(fields().Params[0], 2);
    // "G" in the red column clears "R" and "B" there.
    expectAction(1, [&] { QTest::mouseClick(red[1], Qt::LeftButton); });
    EXPECT_EQ(red[0]->Value(), 0);
    EXPECT_EQ(red[1]->Value(), 1);
    EXPECT_EQ(red[2]->Value(), 0);
    EXPECT_EQ(fields().Params, (std::array<int32_t, 3>{1, 1, 0}));
    // The invert and kill boxes are read at every preview.
    expectAction(1, [&] { QTest::mouseClick(frames().chkInvt[2], Qt::LeftButton); });
    expectAction(1, [&] { QTest::mouseClick(frames().chkKill[0], Qt::LeftButton); });
    EXPECT_TRUE(shown() == engine().SwapRGB(1, 1, 0, false, false, true, true, false, false));
}

TEST_F(ControlsTest, GlassStylesChangeTheVariantListAndCurtainStylesTheParameter) {
    clickNode(QStringLiteral("Glass"));
    QComboBox& cbo = *frames().cbo;
    EXPECT_EQ(cbo.count(), 2);
    EXPECT_EQ(fields().Pattern, "slanting");
    QRadioButton& vertical = *frames().oo[1];
    expectAction(1, [&] { QTest::mouseClick(&vertical, Qt::LeftButton); });
    ASSERT_EQ(cbo.count(), 3);
    EXPECT_EQ(cbo.itemText(0), QStringLiteral("Large"));
    EXPECT_EQ(cbo.itemText(2), QStringLiteral("Tight"));
    EXPECT_EQ(cbo.currentIndex(), 0);
    EXPECT_EQ(cbo.pos(), QPoint(vertical.x() + vertical.width(), vertical.y()));
    EXPECT_EQ(fields().Pattern, "vertical");
    EXPECT_EQ(fields().Params[0], 0);
    cbo.setFocus();
    expectAction(2, [&] {
        QTest::keyClick(&cbo, Qt::Key_Down);
        QTest::keyClick(&cbo, Qt::Key_Down);
    });
    EXPECT_EQ(fields().Params[0], 2);
    EXPECT_TRUE(shown() == engine().GLASS("vertical", 2));
    expectAction(1, [&] { QTest::mouseClick(frames().oo[0], Qt::LeftButton); });
    EXPECT_EQ(cbo.count(), 2);
    EXPECT_EQ(cbo.itemText(0), QStringLiteral("Light"));
    EXPECT_EQ(fields().Params[0], 0);

    clickNode(QStringLiteral("Curtain"));
    expectAction(1, [&] { QTest::mouseClick(frames().Curt[2], Qt::LeftButton); });
    EXPECT_EQ(fields().Params[0], 2);
    EXPECT_EQ(fields().Pattern, "curtain");
    EXPECT_TRUE(shown() == engine().GLASS("curtain", 2));
}

TEST_F(ControlsTest, TheResizeBoxesSetTheFieldsAndRunNoPreview) {
    clickNode(QStringLiteral("Resize"));
    SpecialFrames& f = frames();
    // None of these previews: no pending events are expected.
    // The caret starts elsewhere, so that only the focus can have put it at the end.
    f.txtW->setCursorPosition(1);
    QApplication::setActiveWindow(f.txtW->window());
    f.txtW->setFocus();
    ASSERT_TRUE(f.txtW->hasFocus());
    EXPECT_EQ(f.txtW->cursorPosition(), 3);
    f.txtW->selectAll();
    QTest::keyClick(f.txtW, Qt::Key_Backspace);
    EXPECT_EQ(f.txtW->text(), QStringLiteral("0"));
    EXPECT_EQ(f.txtW->selectedText(), QStringLiteral("0"));
    EXPECT_EQ(fields().Params[0], 0);
    QTest::keyClicks(f.txtW, QStringLiteral("1a5."));
    EXPECT_EQ(f.txtW->text(), QStringLiteral("15"));
    EXPECT_EQ(fields().Params[0], 15);

    EXPECT_TRUE(f.txtHH->isVisible());
    EXPECT_FALSE(f.txtH->isVisible());
    QTest::mouseClick(f.chkKeepProportions, Qt::LeftButton);
    EXPECT_FALSE(f.txtHH->isVisible());
    EXPECT_TRUE(f.txtH->isVisible());
    EXPECT_FALSE(fields().OptionFlag);
    QTest::mouseClick(f.chkInterpolate, Qt::LeftButton);
    EXPECT_EQ(fields().Params[2], 0);
    f.chkInterpolate->setValue(2); // grey is not ticked
    EXPECT_EQ(fields().Params[2], 0);
    f.chkInterpolate->setValue(1);
    EXPECT_EQ(fields().Params[2], 1);
}

TEST_F(ControlsTest, TheRotationButtonsTurnWithinAWholeTurn) {
    clickNode(QStringLiteral("Rotate Intelligently"));
    SpecialFrames& f = frames();
    const auto press = [&](QPushButton* button, int32_t expected) {
        expectAction(1, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        EXPECT_EQ(f.sbDegrees->Angle(), expected);
        EXPECT_EQ(f.txtDegrees->text(), QString::number(expected));
        EXPECT_EQ(fields().Params[0], expected);
        EXPECT_TRUE(shown() == engine().ROTATE(expected, true)) << expected;
    };
    press(f.cmd90[0], 90);
    press(f.cmd90[0], 180); // a half turn stays a half turn
    press(f.cmd90[0], -90);
    press(f.cmd45[1], -135);
    press(f.cmd45[1], -180);
    press(f.cmd45[1], 135);
    expectAction(1, [&] { f.sbDegrees->setAngle(150); });
    press(f.cmd45[0], -165); // 150 + 45, not 15
    // The bar's upper arrow raises the angle by 5.
    expectAction(1, [&] { clickArrow(*f.sbDegrees, QStyle::SC_ScrollBarSubLine); });
    EXPECT_EQ(f.sbDegrees->Angle(), -160);
    expectAction(1, [&] { QTest::mouseClick(f.chkAntialiasing, Qt::LeftButton); });
    EXPECT_TRUE(fields().OptionFlag);
    EXPECT_TRUE(shown() == engine().RotateSmooth(-160));
    EXPECT_EQ(shown().width(), 200);
    EXPECT_EQ(shown().height(), 174);
}

} // namespace
} // namespace tl::test
