#include "ui/colour_picker.h"

#include "platform/qt/colors.h"
#include "ui/colour_picker_input.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tl {
namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

uint32_t pixel(const QImage& img, int x, int y) {
    return qrgbToBgr(img.pixel(x, y));
}

class ColourPicker : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        dlg.pendingEvents = [] {};
        dlg.showError = [this](const QString& text, const QString& title) {
            errors.push_back(title + ": " + text);
        };
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Opens the window on a colour without a modal loop.
    void open(uint32_t colour) { dlg.beginInit(colour); }

    fGradient dlg;
    std::vector<QString> errors;
};

TEST_F(ColourPicker, DesignSizeLayout) {
    open(0);
    EXPECT_EQ(dlg.width(), 498);
    EXPECT_EQ(dlg.height(), 288);
    EXPECT_EQ(dlg.PickerWidth(), 216); // 218 cut to a multiple of 6
    EXPECT_EQ(dlg.SectorWidth(), 36);
    EXPECT_EQ(dlg.PickerHeight(), 250); // 250.4
    EXPECT_EQ(dlg.BarHeight(), 250);
    const PickerLayout& l = dlg.layout();
    EXPECT_FLOAT_EQ(l.imgRect.left, 12);
    EXPECT_FLOAT_EQ(l.imgRect.top, 12);
    EXPECT_FLOAT_EQ(l.imgBar.left, 238);
    EXPECT_FLOAT_EQ(l.imgBar.top, 12);
    EXPECT_FLOAT_EQ(l.imgBar.width, 26);
    EXPECT_FLOAT_EQ(l.chkWebSafe.left, 12);
    EXPECT_FLOAT_EQ(l.chkWebSafe.top, 267);
    EXPECT_FLOAT_EQ(l.chkWebSafe.height, 17.6f);
    // The check boxes as designed (108.8 and 118.4 wide) or wide enough for their captions.
    EXPECT_GE(l.chkWebSafe.width, 108.8f);
    EXPECT_GE(l.chkAccel.width, 118.4f);
    EXPECT_FLOAT_EQ(l.chkAccel.left, l.chkWebSafe.left + l.chkWebSafe.width);
    EXPECT_FLOAT_EQ(l.chkAccel.top, 267);
    EXPECT_FLOAT_EQ(l.fraColors.left, 284);
    EXPECT_FLOAT_EQ(l.fraColors.top, 5);
    EXPECT_FLOAT_EQ(l.fraColors.height, 61);
    EXPECT_FLOAT_EQ(l.fraNumeric.left, 284);
    EXPECT_FLOAT_EQ(l.fraNumeric.top, 71);
    EXPECT_FLOAT_EQ(l.fraNumeric.width, 204);
    EXPECT_FLOAT_EQ(l.cmdOk.left, 415);
    EXPECT_FLOAT_EQ(l.cmdOk.top, 10);
    EXPECT_FLOAT_EQ(l.cmdOk.width, 73);
    EXPECT_FLOAT_EQ(l.cmdCancel.left, 415);
    EXPECT_FLOAT_EQ(l.cmdCancel.top, 35.8f);
    EXPECT_FLOAT_EQ(l.cmdCancel.height, 20.8f);
    // 71 + 201 <= 288: the extra models stay.
    EXPECT_FLOAT_EQ(dlg.NumericFrameHeight(), 201);
    EXPECT_FLOAT_EQ(l.fraNumeric.height, 201);
    EXPECT_TRUE(l.additionalShown);
    // The mouse areas sit exactly on the pickers; the buttons end flush with the frame.
    EXPECT_EQ(dlg.imgRect->geometry(), QRect(12, 12, 216, 250));
    EXPECT_EQ(dlg.imgBar->geometry(), QRect(238, 12, 26, 250));
    EXPECT_EQ(dlg.cmdOk->geometry().right() + 1, dlg.fraNumeric->geometry().right() + 1);
    // The swatches fill the reference box inside its two-pixel frame.
    EXPECT_EQ(dlg.picReference->size(), QSize(57, 37));
    EXPECT_EQ(dlg.labOld->geometry(), QRect(2, 2, 53, 16));
    EXPECT_EQ(dlg.labNew->geometry(), QRect(2, 18, 53, 17));
}

TEST_F(ColourPicker, InitOkReturnsTheChosenColour) {
    uint32_t chosen = 0x123456;
    dlg.runModal = [this] {
        // -1 opens on black: old, current and both swatches.
        EXPECT_EQ(dlg.OldColor(), 0u);
        EXPECT_EQ(dlg.Color(), 0u);
        EXPECT_EQ(dlg.labOld->BackColor(), 0u);
        EXPECT_EQ(dlg.labNew->BackColor(), 0u);
        EXPECT_FALSE(dlg.OkPressed());
        dlg.setColor(rgb(10, 20, 30));
        dlg.cmdOk->click();
    };
    EXPECT_TRUE(dlg.Init(0xFFFFFFFFu, chosen));
    EXPECT_EQ(chosen, rgb(10, 20, 30));
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ColourPicker, InitResolvesSystemColours) {
    uint32_t chosen = 0;
    dlg.runModal = [this] { dlg.cmdOk->click(); };
    EXPECT_TRUE(dlg.Init(0x8000000Fu, chosen));
    const uint32_t face = *sysColor(COLOR_BTNFACE);
    EXPECT_EQ(chosen, face);
    EXPECT_EQ(dlg.OldColor(), face);
}

TEST_F(ColourPicker, CancelAndCloseBoxLeaveTheColourAlone) {
    uint32_t chosen = 0x123456;
    dlg.runModal = [this] {
        dlg.setColor(rgb(1, 2, 3));
        dlg.cmdCancel->click();
    };
    EXPECT_FALSE(dlg.Init(rgb(200, 0, 0), chosen));
    EXPECT_EQ(chosen, 0x123456u);
    EXPECT_TRUE(dlg.isLoaded());

    dlg.runModal = [this] {
        dlg.setColor(rgb(1, 2, 3));
        dlg.close();
    };
    EXPECT_FALSE(dlg.Init(rgb(200, 0, 0), chosen));
    EXPECT_EQ(chosen, 0x123456u);
    EXPECT_FALSE(dlg.isLoaded());
}

TEST_F(ColourPicker, OkAndCancelKeepModeOptionsAndCaches) {
    uint32_t chosen = 0;
    dlg.runModal = [this] {
        dlg.optRed->click();
        dlg.chkWebSafe->click();
        dlg.cmdCancel->click();
    };
    dlg.Init(rgb(200, 100, 50), chosen);
    const PicturePtr hueSquare = dlg.pictures().pickerCaches[PickerHue].square;
    ASSERT_TRUE(hueSquare);
    dlg.runModal = [this] {
        EXPECT_TRUE(dlg.optRed->isChecked());
        EXPECT_TRUE(dlg.chkWebSafe->isChecked());
        EXPECT_TRUE(dlg.WebSafe());
        EXPECT_EQ(dlg.Color(), rgb(204, 102, 51)); // snapped to the web levels
        dlg.cmdOk->click();
    };
    EXPECT_TRUE(dlg.Init(rgb(200, 100, 50), chosen));
    EXPECT_EQ(chosen, rgb(204, 102, 51));
    EXPECT_EQ(dlg.pictures().pickerCaches[PickerHue].square, hueSquare);
}

TEST_F(ColourPicker, CloseBoxReloadsTheWindowAsDesigned) {
    uint32_t chosen = 0;
    dlg.runModal = [this] {
        dlg.optBlue->click();
        dlg.chkWebSafe->click();
        ASSERT_TRUE(dlg.WebSafe());
        EXPECT_FALSE(dlg.chkAccel->isEnabled());
        dlg.close();
    };
    dlg.Init(rgb(86, 52, 18), chosen);
    dlg.runModal = [this] {
        // Hue mode, web colours off, and the field agrees with its box again.
        EXPECT_TRUE(dlg.optHue->isChecked());
        EXPECT_EQ(dlg.mode(), PickerHue);
        EXPECT_FALSE(dlg.chkWebSafe->isChecked());
        EXPECT_FALSE(dlg.WebSafe());
        EXPECT_EQ(dlg.Color(), rgb(86, 52, 18)); // no longer snapped
        // Gradient strips are always there: acceleration is offered and on.
        EXPECT_TRUE(dlg.chkAccel->isEnabled());
        EXPECT_FALSE(dlg.chkAccel->isHidden());
        EXPECT_TRUE(dlg.chkAccel->isChecked());
        EXPECT_TRUE(dlg.Accelerate());
        EXPECT_TRUE(dlg.keyboard().tag().isEmpty());
        dlg.cmdOk->click();
    };
    EXPECT_TRUE(dlg.Init(rgb(86, 52, 18), chosen));
    EXPECT_TRUE(dlg.isLoaded());
}

TEST_F(ColourPicker, InitRunsARealModalLoopUntilOk) {
    // The modal loop as the workbench runs it, ended by a click once it is running.
    dlg.runModal = [this] { dlg.exec(); };
    QTimer::singleShot(0, &dlg, [this] {
        EXPECT_TRUE(dlg.isVisible());
        dlg.cmdOk->click();
    });
    uint32_t chosen = 0;
    EXPECT_TRUE(dlg.Init(rgb(9, 8, 7), chosen));
    EXPECT_EQ(chosen, rgb(9, 8, 7));
    EXPECT_FALSE(dlg.isVisible());
}

// While it is up the picker is a child of the window that opened it, so the window manager
// keeps it over that window and brings it back with it; between uses it belongs to none.
TEST_F(ColourPicker, WhileUpItIsAChildOfItsOwner) {
    QWidget owner;
    owner.setGeometry(200, 150, 900, 700);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    dlg.setOwner(&owner);
    for (int use = 0; use < 2; ++use) {
        dlg.runModal = [&] {
            dlg.show();
            EXPECT_EQ(dlg.parentWidget(), &owner);
            EXPECT_TRUE(dlg.isWindow());
            ASSERT_NE(dlg.windowHandle(), nullptr);
            EXPECT_EQ(dlg.windowHandle()->transientParent(), owner.windowHandle());
            EXPECT_TRUE(owner.frameGeometry().contains(dlg.frameGeometry().center()));
            dlg.cmdCancel->click();
        };
        uint32_t chosen = 0;
        EXPECT_FALSE(dlg.Init(rgb(1, 2, 3), chosen));
        EXPECT_EQ(dlg.parentWidget(), nullptr) << use;
    }
    // An owner that is not shown opens nothing over it.
    owner.hide();
    dlg.runModal = [&] {
        EXPECT_EQ(dlg.parentWidget(), nullptr);
        dlg.cmdCancel->click();
    };
    uint32_t chosen = 0;
    EXPECT_FALSE(dlg.Init(rgb(1, 2, 3), chosen));
}

// Enter presses the button that has the focus; elsewhere it presses OK.
TEST_F(ColourPicker, EnterPressesTheFocusedButton) {
    const struct {
        const char* what;
        QWidget* focus;
        bool ok;
    } cases[] = {
        {"Cancel", dlg.cmdCancel, false},
        {"OK", dlg.cmdOk, true},
        {"a component box", dlg.txtRed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.runModal = [&] {
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            c.focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
            if (dlg.isVisible()) dlg.hide(); // Enter did nothing: neither OK nor Cancel
        };
        uint32_t chosen = 0x123456;
        EXPECT_EQ(dlg.Init(rgb(10, 20, 30), chosen), c.ok);
        EXPECT_EQ(chosen, c.ok ? rgb(10, 20, 30) : 0x123456u);
    }
}

TEST_F(ColourPicker, TheCheckBoxesShowTheirWholeCaptions) {
    open(0);
    for (const QCheckBox* box : {dlg.chkWebSafe, dlg.chkAccel}) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_GE(box->width(), box->sizeHint().width());
        // Beside each other, left of the frames.
        EXPECT_LE(box->geometry().right(), dlg.fraNumeric->geometry().left());
    }
    EXPECT_LE(dlg.chkWebSafe->geometry().right(), dlg.chkAccel->geometry().left());
}

TEST_F(ColourPicker, AFailureInsideInitIsReportedAndReturnsFalse) {
    dlg.runModal = [] { throw std::runtime_error("out of memory"); };
    uint32_t chosen = 0x654321;
    EXPECT_FALSE(dlg.Init(0, chosen));
    EXPECT_EQ(chosen, 0x654321u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("Color Picker: Error: out of memory"));
}

TEST_F(ColourPicker, ColourSetFillsEveryField) {
    open(0);
    struct Case {
        uint32_t colour;
        const char *r, *g, *b, *h, *s, *v, *c, *m, *y, *k, *L, *a, *bb, *hex;
    };
    const Case cases[] = {
        {rgb(255, 128, 0), "255", "128", "0", "30", "100", "100", "0", "49", "100", "0", nullptr,
         nullptr, nullptr, "FF8000"},
        {rgb(255, 255, 255), "255", "255", "255", "0", "0", "100", "0", "0", "0", "0", "100.0",
         "0.0", "0.0", "FFFFFF"},
        {rgb(0, 0, 0), "0", "0", "0", "0", "0", "0", "0", "0", "0", "100", "0.0", "0.0", "0.0",
         "000000"},
    };
    for (const Case& c : cases) {
        dlg.setColor(c.colour);
        dlg.RefreshAll();
        EXPECT_EQ(dlg.txtRed->text(), c.r);
        EXPECT_EQ(dlg.txtGreen->text(), c.g);
        EXPECT_EQ(dlg.txtBlue->text(), c.b);
        EXPECT_EQ(dlg.txtHue->text(), c.h);
        EXPECT_EQ(dlg.txtSat->text(), c.s);
        EXPECT_EQ(dlg.txtBri->text(), c.v);
        EXPECT_EQ(dlg.txtCyan->text(), c.c);
        EXPECT_EQ(dlg.txtMagenta->text(), c.m);
        EXPECT_EQ(dlg.txtYellow->text(), c.y);
        EXPECT_EQ(dlg.txtBlack->text(), c.k);
        if (c.L) {
            EXPECT_EQ(dlg.txtLabLuminance->text(), c.L);
            EXPECT_EQ(dlg.txtLabA->text(), c.a);
            EXPECT_EQ(dlg.txtLabB->text(), c.bb);
        }
        EXPECT_EQ(dlg.txtNewColor->text(), c.hex);
        // Boxes without the focus show their new text selected.
        EXPECT_EQ(dlg.txtNewColor->selectedText(), c.hex);
        EXPECT_EQ(dlg.labNew->BackColor(), c.colour);
        // The spinners follow their boxes.
        EXPECT_EQ(dlg.updRed->value(), QString(c.r).toInt());
        EXPECT_EQ(dlg.updSat->value(), QString(c.s).toInt());
    }
    EXPECT_FALSE(dlg.Updating());
    EXPECT_TRUE(dlg.keyboard().tag().isEmpty());
}

TEST_F(ColourPicker, LabFieldsUseTheLocaleDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(rgb(255, 255, 255));
    EXPECT_EQ(dlg.txtLabLuminance->text(), QStringLiteral("100,0"));
}

TEST_F(ColourPicker, WebColoursSnapEveryChannel) {
    open(0);
    dlg.chkWebSafe->click();
    dlg.setColor(rgb(86, 52, 18));
    EXPECT_EQ(dlg.Color(), rgb(102, 51, 0));
    EXPECT_EQ(dlg.txtNewColor->text(), QStringLiteral("663300"));
    // The fourth byte is not a channel and stays.
    dlg.setColor(0x01000000u | rgb(25, 26, 229));
    EXPECT_EQ(dlg.Color(), 0x01000000u | rgb(0, 51, 204));
    dlg.setColor(rgb(230, 0, 0));
    EXPECT_EQ(dlg.Color(), rgb(255, 0, 0));
}

TEST_F(ColourPicker, SettingTheSameColourTwiceChangesNothing) {
    open(rgb(40, 50, 60));
    dlg.setColor(rgb(1, 2, 3));
    dlg.txtNewColor->setText(QStringLiteral("marker"));
    dlg.setColor(rgb(1, 2, 3));
    EXPECT_EQ(dlg.txtNewColor->text(), QStringLiteral("marker"));
}

TEST_F(ColourPicker, HueRoundingTo360FallsBackTo359) {
    open(0);
    std::vector<QString> texts;
    QObject::connect(dlg.txtHue, &QLineEdit::textChanged,
                     [&texts](const QString& t) { texts.push_back(t); });
    dlg.setCurrentHSB({359.5, 100, 100});
    dlg.setColor(rgb(255, 0, 3));
    // The box was given "360" (359.5 rounded half to even) and its range turned it to "359".
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("360")), texts.end());
    EXPECT_EQ(dlg.txtHue->text(), QStringLiteral("359"));
    EXPECT_EQ(dlg.updHue->value(), 359);
    EXPECT_DOUBLE_EQ(dlg.CurrentHSB().hue, 359.5); // the field keeps its value
    EXPECT_TRUE(dlg.keyboard().tag().isEmpty());
}

TEST_F(ColourPicker, CanvasShowsPickersFramesAndMarkers) {
    open(rgb(255, 0, 0)); // hue mode, hue 0, full saturation and brightness
    dlg.ensurePainted();
    const QImage& c = dlg.canvas();
    ASSERT_EQ(c.size(), QSize(498, 288));
    const uint32_t face = *sysColor(COLOR_BTNFACE);
    const uint32_t shadow = *sysColor(COLOR_BTNSHADOW);
    const uint32_t light = *sysColor(COLOR_BTNHIGHLIGHT);
    // Square: sunken outer edge on (10, 10)-(230, 264), a black frame, the picture at (12, 12).
    EXPECT_EQ(pixel(c, 100, 10), shadow);
    EXPECT_EQ(pixel(c, 10, 100), shadow);
    EXPECT_EQ(pixel(c, 229, 100), light);
    EXPECT_EQ(pixel(c, 100, 263), light);
    EXPECT_EQ(pixel(c, 11, 100), 0u);
    EXPECT_EQ(pixel(c, 100, 11), 0u);
    EXPECT_EQ(pixel(c, 228, 100), 0u);
    EXPECT_EQ(pixel(c, 100, 262), 0u);
    EXPECT_EQ(pixel(c, 12, 12), rgb(255, 255, 255)); // top-left of the hue square: white
    EXPECT_EQ(pixel(c, 227, 12), rgb(255, 0, 0));    // top-right: the pure hue
    EXPECT_EQ(pixel(c, 100, 261), 0u);               // bottom row black
    EXPECT_EQ(pixel(c, 9, 100), face);
    // Bar: edge (241, 10)-(261, 264), its picture at (243, 12), 16 wide; hue 0 at the bottom.
    EXPECT_EQ(pixel(c, 241, 100), shadow);
    EXPECT_EQ(pixel(c, 260, 100), light);
    EXPECT_EQ(pixel(c, 242, 100), 0u);
    EXPECT_EQ(pixel(c, 259, 100), 0u);
    EXPECT_EQ(pixel(c, 243, 261), rgb(255, 0, 0));
    EXPECT_EQ(pixel(c, 258, 261), rgb(255, 0, 0));
    // Bar marker at (236, 258): black triangles of 7, 5, 3 and 1 pixels pointing inwards,
    // transparent elsewhere.
    for (int y = 258; y <= 264; ++y) EXPECT_EQ(pixel(c, 236, y), 0u) << y;
    EXPECT_EQ(pixel(c, 237, 258), face);
    EXPECT_EQ(pixel(c, 237, 259), 0u);
    EXPECT_EQ(pixel(c, 239, 261), 0u);
    EXPECT_EQ(pixel(c, 239, 260), face);
    EXPECT_EQ(pixel(c, 240, 261), face);
    for (int y = 258; y <= 264; ++y) EXPECT_EQ(pixel(c, 264, y), 0u) << y;
    EXPECT_EQ(pixel(c, 261, 261), 0u);
    EXPECT_EQ(pixel(c, 261, 262), face);
}

TEST_F(ColourPicker, MarkerCirclesTurnBetweenGrey127And128) {
    // Grey: saturation 0 puts the circles on the left edge, cx = 12; brightness 49.8 and 50.2
    // both give cy = 12 + 124.
    struct Case {
        int grey;
        uint32_t marker, inverse;
    };
    for (const Case& k : {Case{127, 0xFFFFFF, 0}, Case{128, 0, 0xFFFFFF}}) {
        open(rgb(k.grey, k.grey, k.grey));
        dlg.ensurePainted();
        const QImage& c = dlg.canvas();
        const int cx = 12, cy = 136;
        // Left: rings of radius 3, 4 and 5 in inverse, marker and inverse colour.
        EXPECT_EQ(pixel(c, cx - 5, cy), k.inverse) << k.grey;
        EXPECT_EQ(pixel(c, cx - 4, cy), k.marker) << k.grey;
        EXPECT_EQ(pixel(c, cx - 3, cy), k.inverse) << k.grey;
        // Right: the rings' boxes leave out their right edge.
        EXPECT_EQ(pixel(c, cx + 2, cy), k.inverse) << k.grey;
        EXPECT_EQ(pixel(c, cx + 3, cy), k.marker) << k.grey;
        EXPECT_EQ(pixel(c, cx + 4, cy), k.inverse) << k.grey;
    }
}

TEST_F(ColourPicker, CanvasIsKeptUntilARepaintIsAsked) {
    open(rgb(255, 0, 0));
    dlg.ensurePainted();
    const QImage before = dlg.canvas().copy();
    // Changing the colour alone does not draw; the refresh that follows does.
    dlg.setCurrentHSB({-1, 0, 0});
    dlg.setColor(rgb(0, 0, 255));
    dlg.ensurePainted();
    EXPECT_EQ(dlg.canvas(), before);
    dlg.InvalidateForm();
    dlg.ensurePainted();
    EXPECT_NE(dlg.canvas(), before);
}

} // namespace
} // namespace tl
