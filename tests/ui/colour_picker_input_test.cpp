#include "ui/colour_picker_input.h"

#include "ui/colour_picker.h"
#include "ui/numeric_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tl {
namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

class ColourPickerInput : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.pendingEvents = [] {};
        dlg.beginInit(rgb(100, 150, 200));
        dlg.show();
    }

    // Replaces a box's text by typing, as the user does.
    void type(QLineEdit* box, const char* keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, keys);
    }

    ComponentInput& input() { return dlg.keyboard(); }

    fGradient dlg;
};

TEST_F(ColourPickerInput, TypedRgbWaitsForTheTimer) {
    type(dlg.txtRed, "9");
    EXPECT_EQ(dlg.txtRed->text(), QStringLiteral("9"));
    EXPECT_EQ(dlg.Color(), rgb(100, 150, 200)) << "not applied while typing";
    EXPECT_EQ(input().tag(), kKindRgb);
    EXPECT_TRUE(input().tmrKeyboard().isActive());
    EXPECT_EQ(input().tmrKeyboard().interval(), 500);
    input().tmrKeyboard_Timer();
    EXPECT_EQ(dlg.Color(), rgb(9, 150, 200));
    EXPECT_TRUE(input().tag().isEmpty());
    EXPECT_FALSE(input().tmrKeyboard().isActive());
    // The HSB boxes now follow the new colour: (9, 150, 200) has hue (4 - 141 / 191) x 60,
    // 195.7.
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("196"));
    // A second tick finds nothing pending.
    input().tmrKeyboard_Timer();
    EXPECT_EQ(dlg.Color(), rgb(9, 150, 200));
}

TEST_F(ColourPickerInput, TypedHsbIsAppliedAsTyped) {
    type(dlg.txtHue, "120");
    type(dlg.txtSat, "50");
    EXPECT_EQ(input().tag(), kKindHsb);
    input().tmrKeyboard_Timer();
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 120);
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().saturation, 50);
    EXPECT_EQ(dlg.Color(), HSBToRGB(dlg.CurrentHSB()));
    // The boxes show the typed values, not values recomputed from the colour.
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("120"));
    EXPECT_EQ(dlg.txtSat->text(), QStringLiteral("50"));
}

TEST_F(ColourPickerInput, TypingKeepsDigitsAndRange) {
    struct Case {
        QLineEdit* box;
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {dlg.txtRed, "a1b2", "12"}, // only digits pass
        {dlg.txtGreen, "999", "255"}, {dlg.txtHue, "400", "359"},
        {dlg.txtSat, "101", "100"},   {dlg.txtBlue, "1234", "123"}, // at most three characters
    };
    for (const Case& c : cases) {
        input().tmrKeyboard_Timer(); // nothing of the case before is pending
        type(c.box, c.keys);
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown)) << c.keys;
    }
    // An emptied box shows the minimum, selected so the next digit replaces it.
    input().tmrKeyboard_Timer();
    dlg.txtBri->setFocus();
    dlg.txtBri->selectAll();
    QTest::keyClick(dlg.txtBri, Qt::Key_Backspace);
    EXPECT_EQ(dlg.txtBri->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.txtBri->selectedText(), QStringLiteral("0"));
    EXPECT_EQ(dlg.updBri->value(), 0);
}

TEST_F(ColourPickerInput, TypedValuesAreClampedWhenApplied) {
    type(dlg.txtRed, "999");
    type(dlg.txtGreen, "0");
    input().tmrKeyboard_Timer();
    EXPECT_EQ(dlg.Color(), rgb(255, 0, 200));
}

TEST_F(ColourPickerInput, InputOfTheOtherKindIsAppliedFirst) {
    dlg.setColor(rgb(200, 150, 150));
    dlg.RefreshAll();
    ASSERT_EQ(dlg.txtHue->text(), QStringLiteral("0"));
    type(dlg.txtRed, "9");
    ASSERT_EQ(input().tag(), kKindRgb);
    ASSERT_EQ(dlg.Color(), rgb(200, 150, 150));
    // "0" becomes "00": the number stays, so the box schedules its kind while red is pending.
    // The red goes in first, (9, 150, 150), and rewrites every box: hue 180, saturation
    // 141 / 150 = 94, brightness 58.8 shown as 59. The hue box gets its own text back, its
    // spinner returns to 0, and the spinner's change applies the HSB boxes at once.
    dlg.txtHue->setFocus();
    dlg.txtHue->end(false);
    QTest::keyClicks(dlg.txtHue, "0");
    EXPECT_EQ(Val(dlg.txtHue->text()), 0);
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 0);
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().saturation, 94);
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().brightness, 59);
    EXPECT_EQ(dlg.Color(), HSBToRGB({0, 94, 59}));
    EXPECT_EQ(input().tag(), kKindHsb);
}

TEST_F(ColourPickerInput, SpinnersApplyAtOnce) {
    // The upper arrow lowers the value, the lower arrow raises it, the track moves by 10.
    dlg.updRed->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dlg.txtRed->text(), QStringLiteral("99"));
    EXPECT_EQ(dlg.Color(), rgb(99, 150, 200));
    EXPECT_TRUE(input().tag().isEmpty());
    dlg.updBlue->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.Color(), rgb(99, 150, 210));
    dlg.updHue->setValue(0);
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 0);
    EXPECT_TRUE(input().tag().isEmpty());
    // The spinner's own upper end.
    dlg.updGreen->setValue(255);
    dlg.updGreen->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg.txtGreen->text(), QStringLiteral("255"));
}

TEST_F(ColourPickerInput, TheTimerAppliesAfterAPauseInTyping) {
    type(dlg.txtBlue, "7");
    EXPECT_EQ(dlg.Color(), rgb(100, 150, 200));
    EXPECT_TRUE(QTest::qWaitFor([this] { return input().tag().isEmpty(); }, 3000));
    EXPECT_EQ(dlg.Color(), rgb(100, 150, 7));
}

TEST_F(ColourPickerInput, OtherColourSettersDiscardPendingTyping) {
    // Each sets the colour by other means while a typed blue is pending; the colour must be
    // exactly theirs, never one mixed from the typed box and boxes already rewritten.
    struct Case {
        const char* name;
        std::function<void(fGradient&)> act;
        std::function<uint32_t(fGradient&)> expected; // asked before the action
    };
    const Case cases[] = {
        {"bar drag",
         [](fGradient& d) {
             d.imgBar_MouseDown({5, 0});
             d.imgBar_MouseUp({5, 0});
         },
         [](fGradient& d) {
             HSBColor top = d.CurrentHSB();
             top.hue = 359;
             return HSBToRGB(top);
         }},
        {"old swatch", [](fGradient& d) { QTest::mouseClick(d.labOld, Qt::LeftButton); },
         [](fGradient&) { return rgb(100, 150, 200); }},
        {"mode", [](fGradient& d) { d.optGreen->click(); },
         [](fGradient&) { return rgb(10, 20, 30); }},
        {"web colours", [](fGradient& d) { d.chkWebSafe->click(); },
         [](fGradient&) { return rgb(0, 0, 51); }},
    };
    for (const Case& c : cases) {
        fGradient d;
        d.pendingEvents = [] {};
        d.beginInit(rgb(100, 150, 200));
        d.show();
        d.setColor(rgb(10, 20, 30));
        d.RefreshAll();
        // One key: a second would move the spinner, which applies the first at once.
        d.txtBlue->setFocus();
        d.txtBlue->selectAll();
        QTest::keyClicks(d.txtBlue, "4");
        ASSERT_EQ(d.keyboard().tag(), kKindRgb) << c.name;
        const uint32_t expected = c.expected(d);
        c.act(d);
        EXPECT_EQ(d.Color(), expected) << c.name;
        EXPECT_TRUE(d.keyboard().tag().isEmpty()) << c.name;
        EXPECT_FALSE(d.keyboard().tmrKeyboard().isActive()) << c.name;
        const uint32_t after = d.Color();
        d.keyboard().tmrKeyboard_Timer();
        EXPECT_EQ(d.Color(), after) << c.name;
    }
}

TEST_F(ColourPickerInput, BarDragInHueMode) {
    dlg.setCurrentHSB({200, 60, 70});
    dlg.setColor(HSBToRGB(dlg.CurrentHSB()));
    // Any button drags; the press and the release both take effect.
    QTest::mousePress(dlg.imgBar, Qt::RightButton, {}, QPoint(10, 0)); // not null: row 0
    EXPECT_TRUE(dlg.DraggingBar());
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 359);
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("359"));
    EXPECT_EQ(dlg.txtSat->text(), QStringLiteral("60"));
    QTest::mouseRelease(dlg.imgBar, Qt::RightButton, {}, QPoint(10, 249));
    EXPECT_FALSE(dlg.DraggingBar());
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 0);
    // A move without a press on the bar does nothing.
    dlg.imgBar_MouseMove({10, 100});
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 0);
    // Dragging above the bar keeps 359.
    dlg.imgBar_MouseDown({10, 100});
    dlg.imgBar_MouseMove({10, -50});
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 359);
    dlg.imgBar_MouseUp({10, -50});
}

TEST_F(ColourPickerInput, SquareDragInRedModeKeepsRed) {
    dlg.optRed->click();
    EXPECT_EQ(dlg.mode(), PickerRed);
    dlg.imgRect_MouseDown({0, 0});
    EXPECT_EQ(dlg.Color(), rgb(100, 0, 255));
    dlg.imgRect_MouseMove({5000, 0});
    EXPECT_EQ(dlg.Color(), rgb(100, 255, 255));
    QTest::mouseRelease(dlg.imgRect, Qt::LeftButton, {}, QPoint(1, 249));
    EXPECT_EQ(dlg.Color(), rgb(100, 1, 0)); // (1 x 255) / 215 = 1.19, rounded to 1
    EXPECT_FALSE(dlg.DraggingSquare());
    // The fields show the colour's own HSB values: hue 1 / 100 x 60 = 0.6.
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.txtBri->text(), QStringLiteral("39"));
}

TEST_F(ColourPickerInput, DoubleClickOnTheSquarePressesOk) {
    dlg.imgRect_DblClick({0, 0});
    EXPECT_TRUE(dlg.OkPressed());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.DraggingSquare());
    EXPECT_EQ(dlg.Color(), rgb(255, 255, 255)); // hue mode, top-left: saturation 0
    uint32_t chosen = 0;
    EXPECT_TRUE(dlg.endInit(chosen));
    EXPECT_EQ(chosen, rgb(255, 255, 255));
    // Through the mouse: no drag is left running either.
    dlg.beginInit(rgb(1, 2, 3));
    dlg.show();
    QTest::mouseDClick(dlg.imgRect, Qt::LeftButton, {}, QPoint(215, 0));
    EXPECT_TRUE(dlg.OkPressed());
    EXPECT_FALSE(dlg.DraggingSquare());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ColourPickerInput, ModeButtonsPrepareTheirPictures) {
    const std::pair<QRadioButton*, PickerMode> modes[] = {
        {dlg.optSat, PickerSaturation}, {dlg.optBri, PickerBrightness}, {dlg.optRed, PickerRed},
        {dlg.optGreen, PickerGreen},    {dlg.optBlue, PickerBlue},      {dlg.optHue, PickerHue}};
    for (const auto& [button, mode] : modes) {
        button->click();
        EXPECT_EQ(dlg.mode(), mode);
        const PickerCache& cache = dlg.pictures().pickerCaches[mode];
        ASSERT_TRUE(cache.square) << mode;
        EXPECT_EQ(dlg.pictures().squarePicture, cache.square);
        EXPECT_EQ(dlg.pictures().barPicture, cache.bar);
        EXPECT_EQ(dlg.Color(), rgb(100, 150, 200));
    }
}

TEST_F(ColourPickerInput, CheckBoxes) {
    ASSERT_TRUE(dlg.Accelerate());
    dlg.optRed->click();
    const PicturePtr redSquare = dlg.pictures().pickerCaches[PickerRed].square;
    ASSERT_TRUE(redSquare);
    // Acceleration off: every cached square is dropped, the current one drawn again although
    // the colour it shows has not changed.
    dlg.chkAccel->click();
    EXPECT_FALSE(dlg.Accelerate());
    EXPECT_FALSE(dlg.pictures().pickerCaches[PickerHue].square);
    const PicturePtr redDrawnAgain = dlg.pictures().pickerCaches[PickerRed].square;
    ASSERT_TRUE(redDrawnAgain);
    EXPECT_NE(redDrawnAgain, redSquare);
    EXPECT_EQ(dlg.pictures().squarePicture, redDrawnAgain);
    // Web colours: snapped colour, acceleration unavailable while on.
    dlg.chkWebSafe->click();
    EXPECT_TRUE(dlg.WebSafe());
    EXPECT_FALSE(dlg.chkAccel->isEnabled());
    EXPECT_EQ(dlg.Color(), rgb(102, 153, 204));
    EXPECT_EQ(dlg.txtNewColor->text(), QStringLiteral("6699CC"));
    dlg.chkWebSafe->click();
    EXPECT_FALSE(dlg.WebSafe());
    EXPECT_TRUE(dlg.chkAccel->isEnabled());
}

TEST_F(ColourPickerInput, EnterAndEscapePressOkAndCancel) {
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.OkPressed());
    EXPECT_TRUE(dlg.isLoaded());
    dlg.beginInit(rgb(1, 2, 3));
    dlg.show();
    dlg.cmdOk->setFocus();
    QTest::keyClick(dlg.cmdOk, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.OkPressed());
}

TEST_F(ColourPickerInput, TabShiftTabAndEscapeWorkFromTheNumberBoxes) {
    QApplication::setActiveWindow(&dlg);
    dlg.activateWindow();
    const auto focusOn = [](QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus());
    };
    // Tab and Shift+Tab follow the window's order; past the last box it wraps to the first
    // control of the window.
    focusOn(dlg.txtHue);
    QTest::keyClick(dlg.txtHue, Qt::Key_Tab);
    EXPECT_TRUE(dlg.txtSat->hasFocus());
    QTest::keyClick(dlg.txtSat, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dlg.txtHue->hasFocus());
    focusOn(dlg.txtBlue);
    QTest::keyClick(dlg.txtBlue, Qt::Key_Tab);
    EXPECT_TRUE(dlg.chkWebSafe->hasFocus());
    // Nothing was typed on the way, and nothing is pending.
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("210"));
    EXPECT_TRUE(input().tag().isEmpty());

    // Digits still go in, other characters still do not.
    type(dlg.txtGreen, "7x");
    EXPECT_EQ(dlg.txtGreen->text(), QStringLiteral("7"));

    // Esc in a box cancels: the window hides and OK was not pressed.
    focusOn(dlg.txtRed);
    QTest::keyClick(dlg.txtRed, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.OkPressed());
}

} // namespace
} // namespace tl
