/*
 * Drives luxSlider through its setters, mouse events and property store, then checks the value,
 * the thumb position, the signal order recorded by EventLog, the value tip window and the painted
 * canvas. SliderTest builds a shown host window holding one slider, silences the offscreen
 * platform's raise warnings, and closes any tip in TearDown. horizontal() sets up a 116 x 16
 * slider whose 16-pixel thumb leaves 100 pixels of track, so thumb positions read as percentages
 * of the range. log.take() empties the log before each check.
 */
#include "ui/lux_slider.h"

#include "event_log.h"
#include "platform/qt/colors.h"
#include "ui/value_tip.h"

#include <QTest>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tl {
namespace {

using Events = std::vector<std::string>;

// The offscreen platform cannot raise windows and says so at every value tip.
void quietRaise(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // Matches on the message text and drops only that warning; everything else goes to Qt's
    // default output.
    if (msg.contains(QStringLiteral("does not support raise"))) return;
    qt_message_output(type, ctx, msg);
}

// A shown window holding one slider at (10, 20), with every event logged.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous handler is kept so that TearDown can put it back.
        previousHandler = qInstallMessageHandler(quietRaise);
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        // Parented to host, so it is deleted with host after each test.
        slider = new luxSlider(host.get());
        slider->move(10, 20);
        log.watch(slider, &luxSlider::Click, "Click");
        log.watch(slider, &luxSlider::ArrivedFirst, "ArrivedFirst");
        log.watch(slider, &luxSlider::ArrivedLast, "ArrivedLast");
        log.watch(slider, &luxSlider::ValueChanged, "ValueChanged");
        log.watch(slider, &luxSlider::MouseDown, "MouseDown");
        log.watch(slider, &luxSlider::MouseUp, "MouseUp");
        host->show();
    }
    void TearDown() override {
        // frmValueTip::current is static, so unloading here keeps one test's tip out of the next.
        frmValueTip::unload();
        qInstallMessageHandler(previousHandler);
    }

    // Horizontal, the default 16 x 16 thumb, a track of 100 pixels.
    void horizontal(int32_t min, int32_t max, int32_t value) {
        // Orientation 0 is horizontal, 1 vertical.
        slider->setOrientation(0);
        slider->resize(116, 16);
        // The setters are asserted because a refused one would leave the range different from what
        // the test asked for.
        ASSERT_TRUE(slider->setMax(max));
        ASSERT_TRUE(slider->setMin(min));
        ASSERT_TRUE(slider->setValue(value));
        // Drops the events raised by the setup, so each test sees only its own.
        log.take();
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(slider, b, {}, p);
    }
    void moveTo(QPoint p) { QTest::mouseMove(slider, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(slider, b, {}, p);
    }

    QtMessageHandler previousHandler = nullptr;
    std::unique_ptr<QWidget> host;
    luxSlider* slider = nullptr;
    test::EventLog log;
};

TEST_F(SliderTest, NewInstanceDefaults) {
    EXPECT_TRUE(slider->Enabled());
    EXPECT_TRUE(slider->ShowValueTip());
    EXPECT_EQ(slider->Orientation(), 1);
    EXPECT_EQ(slider->RailStyle(), 0);
    EXPECT_EQ(slider->Min(), 0);
    EXPECT_EQ(slider->Max(), 10);
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_EQ(slider->BackColor(), 0x8000000Fu);
    EXPECT_EQ(slider->SliderIcon().size(), QSize(16, 16));
    EXPECT_TRUE(slider->RailPicture().isNull());
    EXPECT_TRUE(log.names.empty());
}

// Each row starts from Min 0, Max 10, Value 5 (or 8 where noted).
struct SetterCase {
    const char* what;
    // The value set before the call. The Max rows start at 8 so that Value lies above the new Max
    // 6.
    int32_t start;
    // The setter under test; its return says whether it was accepted.
    std::function<bool(luxSlider&)> set;
    bool accepted;
    // Range and value expected afterwards, whether or not the call was accepted.
    int32_t min, max, value;
    Events events;
};

TEST_F(SliderTest, RangeSettersRefuseInvalidValuesAndRaiseInOrder) {
    // As the table shows, an accepted setMin moves Value to the new Min, while setMax leaves a
    // Value above the new Max where it is. Min equal to Max, and values outside the range, are
    // refused.
    const std::vector<SetterCase> cases = {
        {"Min equal to Max", 5, [](luxSlider& s) { return s.setMin(10); }, false, 0, 10, 5, {}},
        {"Min below Max",
         5,
         [](luxSlider& s) { return s.setMin(3); },
         true,
         3,
         10,
         3,
         {"ValueChanged", "ArrivedFirst"}},
        {"Min at Value", 5, [](luxSlider& s) { return s.setMin(5); }, true, 5, 10, 5, {}},
        {"Max below Value", 8, [](luxSlider& s) { return s.setMax(6); }, true, 0, 6, 8, {}},
        {"Max equal to Min", 8, [](luxSlider& s) { return s.setMax(0); }, false, 0, 10, 8, {}},
        {"Value above Max", 5, [](luxSlider& s) { return s.setValue(11); }, false, 0, 10, 5, {}},
        {"Value below Min", 5, [](luxSlider& s) { return s.setValue(-1); }, false, 0, 10, 5, {}},
        {"Value unchanged", 5, [](luxSlider& s) { return s.setValue(5); }, true, 0, 10, 5, {}},
        {"Value to Max",
         5,
         [](luxSlider& s) { return s.setValue(10); },
         true,
         0,
         10,
         10,
         {"ValueChanged", "ArrivedLast"}},
        {"Value to Min",
         5,
         [](luxSlider& s) { return s.setValue(0); },
         true,
         0,
         10,
         0,
         {"ValueChanged", "ArrivedFirst"}},
        {"Value inside",
         5,
         [](luxSlider& s) { return s.setValue(7); },
         true,
         0,
         10,
         7,
         {"ValueChanged"}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        slider->setOrientation(0);
        slider->resize(116, 16);
        ASSERT_TRUE(slider->setMax(10));
        ASSERT_TRUE(slider->setMin(0));
        ASSERT_TRUE(slider->setValue(c.start));
        // Rows that raise no events must also leave the thumb unmoved.
        const float thumbBefore = slider->thumbLeft();
        log.take();
        EXPECT_EQ(c.set(*slider), c.accepted);
        EXPECT_EQ(slider->Min(), c.min);
        EXPECT_EQ(slider->Max(), c.max);
        EXPECT_EQ(slider->Value(), c.value);
        EXPECT_EQ(log.take(), c.events);
        if (c.events.empty()) {
            EXPECT_EQ(slider->thumbLeft(), thumbBefore);
        }
    }
}

TEST_F(SliderTest, ArrivalTestsReadValueAfterTheHandlersReturn) {
    horizontal(0, 10, 5);
    // A handler that moves the value on: the arrival events follow what it left behind.
    const auto c = QObject::connect(slider, &luxSlider::ValueChanged, slider, [this] {
        // Runs inside the outer setValue(9), so the inner setValue(10) finishes before the outer
        // run makes its arrival checks.
        if (slider->Value() == 9) slider->setValue(10);
    });
    EXPECT_TRUE(slider->setValue(9));
    QObject::disconnect(c);
    EXPECT_EQ(slider->Value(), 10);
    // Inner run: ValueChanged, ArrivedLast; outer run: ValueChanged, then Value = Max again.
    EXPECT_EQ(log.take(), (Events{"ValueChanged", "ValueChanged", "ArrivedLast", "ArrivedLast"}));
}

TEST_F(SliderTest, ValuePlacesTheThumbAlongTheTrack) {
    horizontal(0, 4, 0);
    // Value 1 of 0..4 is a quarter of the 100-pixel track: 25.
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    slider->setValue(1);
    EXPECT_EQ(slider->thumbLeft(), 25.0f);
    slider->setValue(3);
    EXPECT_EQ(slider->thumbLeft(), 75.0f);

    // Vertical: Min at the bottom.
    slider->setOrientation(1);
    slider->resize(16, 116);
    slider->setMax(10);
    slider->setValue(10);
    EXPECT_EQ(slider->thumbTop(), 0.0f);
    slider->setValue(0);
    EXPECT_EQ(slider->thumbTop(), 100.0f);
    // 3 of 0..10 lies 30 pixels up from the bottom position 100: top 70.
    slider->setValue(3);
    EXPECT_EQ(slider->thumbTop(), 70.0f);
}

TEST_F(SliderTest, DraggedThumbSnapsToTheNearestValueTiesToEven) {
    horizontal(0, 2, 0);
    // Pressing on the thumb records the 8-pixel grab offset, so a move to x puts the thumb's left
    // edge at x - 8.
    press({8, 8}); // on the thumb: grabbed 8 pixels in
    EXPECT_EQ(log.take(), Events{"MouseDown"});
    moveTo({33, 8}); // thumb at 25: 0.5 goes to 0
    // The value snaps and the thumb follows it: 25 / 100 * 2 = 0.5, which rounds to the even 0.
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    moveTo({58, 8}); // thumb at 50: 1
    EXPECT_EQ(slider->Value(), 1);
    EXPECT_EQ(slider->thumbLeft(), 50.0f);
    moveTo({83, 8}); // thumb at 75: 1.5 goes to 2
    EXPECT_EQ(slider->Value(), 2);
    EXPECT_EQ(slider->thumbLeft(), 100.0f);
    // The move that stayed at 0 raised no ValueChanged. Reaching Max adds ArrivedLast, and a
    // release inside the control adds Click before MouseUp.
    release({83, 8});
    EXPECT_EQ(log.take(),
              (Events{"ValueChanged", "ValueChanged", "ArrivedLast", "Click", "MouseUp"}));
}

TEST_F(SliderTest, PressOffTheThumbJumpsThereThenDragAndRelease) {
    horizontal(0, 100, 0);
    // Off the thumb, the thumb jumps to centre under the pointer, 60 - 8 = 52. ValueChanged fires
    // before MouseDown.
    press({60, 3}); // centre under the pointer: thumb at 52
    EXPECT_EQ(slider->thumbLeft(), 52.0f);
    EXPECT_EQ(slider->Value(), 52);
    // The drag keeps the centre offset of 8: 20 - 8 = 12.
    moveTo({20, 3}); // thumb at 12
    EXPECT_EQ(slider->Value(), 12);
    moveTo({-50, 3}); // past the start: exactly Min
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    release({5, 3});
    EXPECT_EQ(log.take(), (Events{"ValueChanged", "MouseDown", "ValueChanged", "ValueChanged",
                                  "ArrivedFirst", "Click", "MouseUp"}));
}

TEST_F(SliderTest, PressPastTheEndStopsAtMax) {
    horizontal(0, 100, 40);
    // 115 - 8 = 107 lies past the 100-pixel track, so the thumb clamps to 100 and Value to Max.
    press({115, 3});
    EXPECT_EQ(slider->thumbLeft(), 100.0f);
    EXPECT_EQ(slider->Value(), 100);
    release({300, 3}); // outside: no Click
    EXPECT_EQ(log.take(), (Events{"ValueChanged", "ArrivedLast", "MouseDown", "MouseUp"}));
}

TEST_F(SliderTest, VerticalDragMapsFromTheBottom) {
    // The default orientation is vertical: a 100-pixel-high track with Min at the bottom.
    slider->resize(16, 116);
    slider->setMax(10);
    log.take();
    press({8, 108}); // Value 0: the thumb is at the bottom, grabbed 8 pixels in
    moveTo({8, 38}); // thumb top 30: (100 - 30) / 100 * 10 = 7
    EXPECT_EQ(slider->Value(), 7);
    EXPECT_EQ(slider->thumbTop(), 30.0f);
    // Far above the track clamps to Max.
    moveTo({8, -40});
    EXPECT_EQ(slider->Value(), 10);
    release({8, 2});
    EXPECT_EQ(log.take(), (Events{"MouseDown", "ValueChanged", "ValueChanged", "ArrivedLast",
                                  "Click", "MouseUp"}));
}

TEST_F(SliderTest, ButtonsOtherThanLeftAndTheDisabledState) {
    horizontal(0, 100, 0);
    // Right button: nothing on the press, no Click on the release.
    press({60, 3}, Qt::RightButton);
    release({60, 3}, Qt::RightButton);
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_TRUE(log.take().empty());

    // A right release ends a left drag: MouseUp without Click.
    press({5, 3});
    // While the left drag is active, a right release ends it with MouseUp but no Click.
    QTest::mousePress(slider, Qt::RightButton, {}, {5, 3});
    QTest::mouseRelease(slider, Qt::RightButton, {}, {5, 3});
    EXPECT_EQ(log.take(), (Events{"MouseDown", "MouseUp"}));
    release({5, 3}); // the left release that follows: Click, the drag is over
    EXPECT_EQ(log.take(), Events{"Click"});

    // Disabled: the press is ignored, but the release inside still clicks.
    slider->setEnabled(false);
    // A disabled press neither moves the thumb nor raises MouseDown, and it opens no tip.
    press({60, 3});
    moveTo({80, 3});
    release({60, 3});
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_EQ(log.take(), Events{"Click"});
    EXPECT_EQ(frmValueTip::current(), nullptr);
}

TEST_F(SliderTest, ShiftStateTravelsWithTheMouseEvents) {
    horizontal(0, 100, 0);
    std::vector<short> shifts;
    QObject::connect(slider, &luxSlider::MouseDown, slider, [&](short s) { shifts.push_back(s); });
    QObject::connect(slider, &luxSlider::MouseUp, slider, [&](short s) { shifts.push_back(s); });
    // Shift with Control arrives as 3, and Alt alone as 4, in the argument of MouseDown and
    // MouseUp.
    QTest::mousePress(slider, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, {5, 3});
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::AltModifier, {5, 3});
    EXPECT_EQ(shifts, (std::vector<short>{3, 4}));
}

TEST_F(SliderTest, ValueTipFollowsTheThumbAndClosesAtRelease) {
    // (-5 - -10) / 20 of 100 pixels puts the thumb at 25.
    horizontal(-10, 10, -5); // thumb at 25
    ASSERT_EQ(frmValueTip::current(), nullptr);
    // The press at 30 lands on the thumb (25 to 40), so the grab offset is 5 and a move to 55 puts
    // the thumb at 50.
    press({30, 8});
    frmValueTip* tip = frmValueTip::current();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    const QLabel& label = tip->lblTip();
    EXPECT_EQ(label.text(), QStringLiteral("-5"));
    const QFontMetrics fm(label.font());
    const int lblW = fm.horizontalAdvance(QStringLiteral("-5")), lblH = fm.height();
    // The label sits at (2, 1) at its text size; the tip is 4 wider and 3 taller than the label.
    EXPECT_EQ(label.geometry(), QRect(2, 1, lblW, lblH));
    const QPoint rc = slider->mapToGlobal(QPoint(0, 0));
    // Centred over the thumb, two pixels above it.
    EXPECT_EQ(tip->geometry(), QRect(int(std::nearbyint(rc.x() + 25 + (16 - lblW - 4) * 0.5)),
                                     rc.y() + 0 - lblH - 5, lblW + 4, lblH + 3));

    moveTo({55, 8}); // thumb at 50: Value 0
    ASSERT_EQ(frmValueTip::current(), tip);
    EXPECT_EQ(tip->lblTip().text(), QStringLiteral("0"));
    const int zeroW = QFontMetrics(tip->lblTip().font()).horizontalAdvance(QStringLiteral("0"));
    // The same tip window is reused and re-centred on the new thumb position, using the width of
    // the new text.
    EXPECT_EQ(tip->x(), int(std::nearbyint(rc.x() + 50 + (16 - zeroW - 4) * 0.5)));

    // The release closes the tip.
    release({55, 8});
    EXPECT_EQ(frmValueTip::current(), nullptr);
}

TEST_F(SliderTest, VerticalTipStandsLeftOfTheThumb) {
    slider->resize(16, 116);
    slider->setMax(10);
    slider->setValue(5); // thumb top 50
    press({8, 58});
    frmValueTip* tip = frmValueTip::current();
    ASSERT_NE(tip, nullptr);
    const QFontMetrics fm(tip->lblTip().font());
    const int lblW = fm.horizontalAdvance(QStringLiteral("5")), lblH = fm.height();
    const QPoint rc = slider->mapToGlobal(QPoint(0, 0));
    // The tip's right edge, at x - 6 plus its width lblW + 4, stops 2 pixels left of the slider.
    // The vertical offset rounds the same way as the horizontal x.
    EXPECT_EQ(tip->pos(), QPoint(rc.x() + 0 - lblW - 6,
                                 int(std::nearbyint(rc.y() + 50 + (16 - lblH - 4) * 0.5))));
    release({8, 58});
}

TEST_F(SliderTest, NoTipWhenSwitchedOff) {
    horizontal(0, 10, 0);
    slider->setShowValueTip(false);
    press({50, 8});
    moveTo({70, 8});
    EXPECT_EQ(frmValueTip::current(), nullptr);
    release({70, 8});
}

TEST_F(SliderTest, TipFrameIsLightTopLeftAndDarkBottomRight) {
    horizontal(0, 10, 0);
    // Any press opens the tip, whose canvas is checked next.
    press({5, 5});
    frmValueTip* tip = frmValueTip::current();
    ASSERT_NE(tip, nullptr);
    const QImage& img = tip->canvas();
    // The canvas is the tip's full size, so the frame lines fall on its outer pixels.
    ASSERT_EQ(img.size(), tip->size());
    const int w = img.width(), h = img.height();
    const QRgb light = bgrToQRgb(*sysColor(COLOR_3DLIGHT));
    const QRgb dark = bgrToQRgb(*sysColor(COLOR_3DDKSHADOW));
    const QRgb back = bgrToQRgb(*sysColor(COLOR_INFOBK));
    EXPECT_EQ(img.pixel(0, 0), light);
    EXPECT_EQ(img.pixel(w - 2, 0), light);
    EXPECT_EQ(img.pixel(0, h - 2), light);
    EXPECT_EQ(img.pixel(w - 1, 0), dark); // the dark lines are drawn last
    EXPECT_EQ(img.pixel(0, h - 1), dark);
    EXPECT_EQ(img.pixel(w - 1, h - 1), dark);
    EXPECT_EQ(img.pixel(1, 1), back);
    release({5, 5});
}

TEST_F(SliderTest, RailRectangleIsCentredOnTheThumb) {
    QImage thumb(13, 13, QImage::Format_ARGB32);
    thumb.fill(Qt::transparent);
    slider->setSliderIcon(thumb);
    slider->setOrientation(0);
    slider->resize(113, 40); // the height follows the thumb
    EXPECT_EQ(slider->size(), QSize(113, 13));
    // (13 - 4) * 0.5 = 4.5 and 13 * 0.5 - 2 = 4.5 both go to 4.
    EXPECT_EQ(slider->railRect(), (Rect{4, 4, 4 + 113 - 13 + 4, 8}));

    slider->setOrientation(1);
    slider->resize(40, 113);
    EXPECT_EQ(slider->size(), QSize(13, 113));
    EXPECT_EQ(slider->railRect(), (Rect{4, 4, 8, 4 + 113 - 13 + 4}));
}

TEST_F(SliderTest, RailStylesDrawOrLeaveTheBackground) {
    horizontal(0, 10, 10); // the thumb sits at the right end, clear of the rail's start
    slider->setBackColor(0x00123456);
    const QRgb back = bgrToQRgb(0x00123456);
    const Rect r = slider->railRect();
    // With the 16-pixel thumb, the rail starts at 16 * 0.5 - 2 = 6 and is 4 pixels thick. It runs
    // the 100-pixel track plus 4.
    ASSERT_EQ(r, (Rect{6, 6, 6 + 116 - 16 + 4, 10}));
    struct Case {
        int style;
        bool drawn;
    };
    // Styles 0 to 3 paint the rail's corner; 4, 7 and 99 leave the back colour.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, false},
                         Case{7, false}, Case{99, false}}) {
        SCOPED_TRACE(c.style);
        slider->setRailStyle(c.style);
        EXPECT_EQ(slider->size(), QSize(116, 16)); // no rail picture: sized like the edge styles
        EXPECT_EQ(slider->canvas().pixel(r.left, r.top) != back, c.drawn);
        // Row 0 lies above the rail and clear of the thumb at the right end, so it keeps the back
        // colour under every style.
        EXPECT_EQ(slider->canvas().pixel(50, 0), back);
    }
}

TEST_F(SliderTest, PictureRailSizesTheControl) {
    QImage rail(100, 8, QImage::Format_RGB32);
    rail.fill(qRgb(1, 2, 3));
    slider->setOrientation(0);
    // With a rail picture and style 99, the picture is the rail and sizes the control: 100 + 4
    // wide and the thumb's 16 high.
    slider->setRailPicture(rail);
    slider->setRailStyle(99);
    EXPECT_EQ(slider->size(), QSize(104, 16));
    EXPECT_EQ(slider->thumbTop(), 0.0f);
    const QImage& img = slider->canvas();
    // The picture is drawn at x 2 to 101 and, centred in 16, at y 4 to 11.
    EXPECT_EQ(img.pixel(2, 4), qRgb(1, 2, 3));
    EXPECT_EQ(img.pixel(101, 11), qRgb(1, 2, 3));
    EXPECT_NE(img.pixel(102, 4), qRgb(1, 2, 3));
    EXPECT_NE(img.pixel(50, 3), qRgb(1, 2, 3));

    // A rail taller than the thumb centres the thumb across it.
    QImage tall(100, 20, QImage::Format_RGB32);
    tall.fill(qRgb(1, 2, 3));
    // A 20-pixel rail sets the control's height, and the thumb sits at (20 - 16) / 2 = 2.
    slider->setRailPicture(tall);
    EXPECT_EQ(slider->size(), QSize(104, 20));
    EXPECT_EQ(slider->thumbTop(), 2.0f);
}

TEST_F(SliderTest, EmptyRangeOrTrackParksTheThumbAndDragLeavesValue) {
    PropertyStore store;
    // The third argument matches the property's default. Min and Max both 5 leave an empty range.
    store.writeInt(QStringLiteral("Orientation"), 0, 1);
    store.writeInt(QStringLiteral("Min"), 5, 0);
    store.writeInt(QStringLiteral("Max"), 5, 10);
    store.writeInt(QStringLiteral("Value"), 5, 0);
    store.writePicture(QStringLiteral("SliderIcon"), luxSlider::defaultThumb());
    // Reading the store bypasses the setters, which would refuse Min equal to Max.
    slider->readProperties(store);
    slider->resize(116, 16); // layout
    ASSERT_EQ(slider->size(), QSize(116, 16));
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    press({60, 8});
    moveTo({90, 8});
    // With no range the drag changes nothing: no ValueChanged, only MouseDown, Click and MouseUp.
    release({90, 8});
    EXPECT_EQ(slider->Value(), 5);
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    EXPECT_EQ(log.take(), (Events{"MouseDown", "Click", "MouseUp"}));

    // A track no longer than the thumb.
    horizontal(0, 10, 4);
    // A width of 10 is narrower than the 16-pixel thumb and leaves no track, so the thumb parks at
    // 0 and the drag keeps Value 4.
    slider->resize(10, 16);
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    press({5, 8});
    moveTo({9, 8});
    release({9, 8});
    EXPECT_EQ(slider->Value(), 4);
}

TEST_F(SliderTest, FullIntegerRangeMapsWithoutOverflow) {
    // Max - Min here is 2^32 - 1, more than int32_t holds, yet both ends still map to 0 and 100
    // pixels, and a press at the end gives INT32_MAX.
    horizontal(INT32_MIN, INT32_MAX, 0);
    slider->setValue(INT32_MAX);
    EXPECT_EQ(slider->thumbLeft(), 100.0f);
    slider->setValue(INT32_MIN);
    EXPECT_EQ(slider->thumbLeft(), 0.0f);
    press({115, 8});
    EXPECT_EQ(slider->Value(), INT32_MAX);
    release({115, 8});
}

TEST_F(SliderTest, StoredPropertiesRoundTripInOrder) {
    PropertyStore fresh;
    slider->writeProperties(fresh);
    EXPECT_EQ(fresh.names(), QStringList{QStringLiteral("SliderIcon")}); // the rest is default

    QImage rail(20, 4, QImage::Format_RGB32);
    rail.fill(Qt::red);
    slider->setBackColor(0x00FF0000);
    slider->setEnabled(false);
    slider->setOrientation(0);
    slider->setRailPicture(rail);
    slider->setRailStyle(3);
    slider->setShowValueTip(false);
    slider->setMax(50);
    slider->setMin(-2);
    slider->setValue(7);
    PropertyStore store;
    slider->writeProperties(store);
    // Names come out in a fixed order, not the order in which the setters ran.
    EXPECT_EQ(store.names(),
              (QStringList{"BackColor", "Enabled", "SliderIcon", "Orientation", "RailPicture",
                           "RailStyle", "ShowValueTip", "Min", "Max", "Value"}));

    // A second slider on the same host reads the store back.
    luxSlider copy(host.get());
    copy.readProperties(store);
    EXPECT_EQ(copy.BackColor(), 0x00FF0000u);
    EXPECT_FALSE(copy.Enabled());
    EXPECT_EQ(copy.Orientation(), 0);
    EXPECT_EQ(copy.RailStyle(), 3);
    EXPECT_FALSE(copy.ShowValueTip());
    EXPECT_EQ(copy.Min(), -2);
    EXPECT_EQ(copy.Max(), 50);
    EXPECT_EQ(copy.Value(), 7);
    EXPECT_EQ(copy.RailPicture(), rail);
    // SliderIcon was never changed, so it round-trips as the default thumb.
    EXPECT_EQ(copy.SliderIcon(), luxSlider::defaultThumb());
}

TEST_F(SliderTest, StoredValuesAreTakenWithoutChecksOrEvents) {
    PropertyStore store;
    // Min above Max, and a Value outside both, are taken as stored.
    store.writeInt(QStringLiteral("Min"), 7, 0);
    store.writeInt(QStringLiteral("Max"), 3, 10);
    store.writeInt(QStringLiteral("Value"), 50, 0);
    slider->readProperties(store);
    EXPECT_EQ(slider->Min(), 7);
    EXPECT_EQ(slider->Max(), 3);
    EXPECT_EQ(slider->Value(), 50);
    EXPECT_TRUE(slider->SliderIcon().isNull()); // absent picture: no picture
    EXPECT_TRUE(log.names.empty());
    EXPECT_FALSE(slider->setValue(5)); // no value lies in a crossed range
}

TEST(SliderDesign, DefaultThumbIsASmallTriangle) {
    const QImage t = luxSlider::defaultThumb();
    ASSERT_EQ(t.size(), QSize(16, 16));
    // Collects the bounding box and count of pixels whose alpha is non-zero.
    int opaque = 0, top = 16, bottom = -1, left = 16, right = -1;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(t.pixel(x, y)) != 0) {
                ++opaque;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // Rows 9 to 14, each row 2 pixels wider than the one before, from 1 to 11.
    EXPECT_EQ(top, 9);
    EXPECT_EQ(bottom, 14);
    EXPECT_EQ(right - left + 1, 11);
    EXPECT_EQ(opaque, 1 + 3 + 5 + 7 + 9 + 11);
}

} // namespace
} // namespace tl
