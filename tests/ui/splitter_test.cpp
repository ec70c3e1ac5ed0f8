/*
 * Tests Splitter, a control whose bar divides its area between two panes. Position, Min and Max
 * are percentages, while the bar and panes are laid out in twips, 15 per pixel at these sizes, and
 * pane edges are rounded to the nearest pixel. Reading properties in run mode lets the control
 * move its panes. During a drag a separate mover follows the pointer and updates the percentage,
 * and the bar and panes move only on release. The fixture's EventLog records the Resize,
 * SplitBegin, SplitMove and SplitComplete signals in order, and running() empties it once setup is
 * done.
 */
#include "ui/splitter.h"

#include "event_log.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tl {
namespace {

using Events = std::vector<std::string>;

// A shown window with one splitter at its top-left corner and two panes inside it.
class SplitterTest : public ::testing::Test {
protected:
    // The splitter and both panes are Qt children of host, so destroying host in the unique_ptr
    // deletes them too.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(1000, 600);
        split = new Splitter(host.get());
        left = new QWidget(split);
        right = new QWidget(split);
        log.watch(split, &Splitter::Resize, "Resize");
        log.watch(split, &Splitter::SplitComplete, "SplitComplete");
        log.watch(split, &Splitter::SplitMove, "SplitMove");
        log.watch(split, &Splitter::SplitBegin, "SplitBegin");
        host->show();
    }

    // Reads a design with the two panes, as a running window does, then sizes the control.
    void running(QSize pixels, int orientation = 0) {
        PropertyStore store;
        store.writeObject(QStringLiteral("LeftOrTopControl"), left);
        store.writeObject(QStringLiteral("RightOrBottomControl"), right);
        store.writeInt(QStringLiteral("Orientation"), orientation, 0);
        // The true flag is run mode, which lays out the panes. Resizing afterwards places them,
        // and log.take() discards the events of setup so each test sees only its own.
        split->readProperties(store, true);
        split->resize(pixels);
        log.take();
    }

    // Mouse events go to the bar child widget in its own coordinates, so a negative x points left
    // of the bar.
    void press(QPoint onBar) { QTest::mousePress(&split->bar(), Qt::LeftButton, {}, onBar); }
    void moveTo(QPoint onBar) { QTest::mouseMove(&split->bar(), onBar); }
    void release(QPoint onBar) { QTest::mouseRelease(&split->bar(), Qt::LeftButton, {}, onBar); }

    std::unique_ptr<QWidget> host;
    Splitter* split = nullptr;
    QWidget* left = nullptr;
    QWidget* right = nullptr;
    test::EventLog log;
};

// Each setter raises exactly one PropertyChanged, clamped or not. The table fixes the rules: Max
// 150 gives 99 while 100 stays 100, Min -3 gives 1 while 0 stays 0, and Max and Min are kept one
// apart from each other.
TEST_F(SplitterTest, SettersClampAsDesigned) {
    struct Case {
        const char* what;
        void (Splitter::*set)(int32_t);
        int32_t (Splitter::*get)() const;
        int32_t value, expected;
    };
    const Case cases[] = {
        {"position above Max", &Splitter::setSplitterPosition, &Splitter::SplitterPosition, 95, 90},
        {"position below Min", &Splitter::setSplitterPosition, &Splitter::SplitterPosition, 5, 10},
        {"position inside", &Splitter::setSplitterPosition, &Splitter::SplitterPosition, 37, 37},
        {"Max above 100", &Splitter::setSplitterMax, &Splitter::SplitterMax, 150, 99},
        {"Max below 0", &Splitter::setSplitterMax, &Splitter::SplitterMax, -5, 1},
        {"Max below Min", &Splitter::setSplitterMax, &Splitter::SplitterMax, 5, 11},
        {"Max 100", &Splitter::setSplitterMax, &Splitter::SplitterMax, 100, 100},
        {"Min above 100 and Max", &Splitter::setSplitterMin, &Splitter::SplitterMin, 120, 89},
        {"Min below 0", &Splitter::setSplitterMin, &Splitter::SplitterMin, -3, 1},
        {"Min above Max", &Splitter::setSplitterMin, &Splitter::SplitterMin, 95, 89},
        {"Min 0", &Splitter::setSplitterMin, &Splitter::SplitterMin, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each case, so every clamp starts from the defaults Min 10 and Max 90.
        Splitter s(host.get()); // Min 10, Max 90
        std::vector<QString> notices;
        QObject::connect(&s, &Splitter::PropertyChanged, &s,
                         [&](const QString& n) { notices.push_back(n); });
        (s.*c.set)(c.value);
        EXPECT_EQ((s.*c.get)(), c.expected);
        EXPECT_EQ(notices.size(), 1u);
    }
    // The position is not clamped again when a limit moves past it.
    split->setSplitterPosition(80);
    split->setSplitterMax(60);
    EXPECT_EQ(split->SplitterPosition(), 80);
    // Crossed limits: Min wins.
    split->setSplitterMax(-5); // 1, below Min 10
    split->setSplitterPosition(50);
    EXPECT_EQ(split->SplitterPosition(), 10);
}

TEST_F(SplitterTest, VerticalBarAndPanesInTwips) {
    // 833 px is 12495 twips. Half is 6247, which is 416.47 px, and the 70-twip bar ends at 6317,
    // which is 421.13 px. Both round to the nearest pixel. The mover stays hidden until a drag.
    running({833, 400}); // 12495 x 6000 twips
    // Bar at 6247 twips (416.47 pixels), 70 twips wide.
    EXPECT_EQ(split->barRect(), QRectF(6247, 0, 70, 6000));
    EXPECT_EQ(split->bar().geometry(), QRect(416, 0, 421 - 416, 400));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 416, 400));
    // The right pane starts at 6317 twips (421.13) and ends at the control's right edge.
    EXPECT_EQ(right->geometry(), QRect(421, 0, 833 - 421, 400));
    EXPECT_FALSE(split->mover().isVisible());
    EXPECT_EQ(split->bar().cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(SplitterTest, HorizontalBarAndAnyOtherOrientation) {
    // Orientation 1 splits the height instead: 6000 twips, bar top at 3000 (200 px), bottom at
    // 3070 (204.67 px, rounded to 205).
    running({833, 400}, 1);
    EXPECT_EQ(split->barRect(), QRectF(0, 3000, 12495, 70));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 833, 200));
    EXPECT_EQ(right->geometry(), QRect(0, 205, 833, 400 - 205)); // 3070 twips = 204.67
    EXPECT_EQ(split->bar().cursor().shape(), Qt::SizeVerCursor);

    split->setOrientation(2); // a vertical bar, as 0; the panes wait for the next layout
    EXPECT_EQ(split->barRect(), QRectF(6247, 0, 70, 6000));
    EXPECT_EQ(split->bar().cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 833, 200));
    // Refresh is what lays the panes out again after the orientation change.
    split->Refresh();
    EXPECT_EQ(left->geometry(), QRect(0, 0, 416, 400));
}

TEST_F(SplitterTest, DesignerModeMovesTheBarButNoPane) {
    left->setGeometry(1, 2, 3, 4);
    PropertyStore store;
    store.writeObject(QStringLiteral("LeftOrTopControl"), left);
    // The false flag is design mode. The bar still moves to 20% of 12495 = 2499 twips, but the
    // pane keeps the geometry it was given.
    split->readProperties(store, false);
    split->resize(833, 400);
    split->setSplitterPosition(20);
    EXPECT_EQ(split->barRect(), QRectF(2499, 0, 70, 6000));
    EXPECT_EQ(left->geometry(), QRect(1, 2, 3, 4));
}

TEST_F(SplitterTest, DragStaysStrictlyInsideTheLimits) {
    // 800 pixels: 12000 twips, bar at 6000, limits 1200 < newpos < 10800. Each pixel of the
    // pointer is 15 twips, so the drag lands exactly on both limits.
    running({800, 400});
    press({2, 10});
    EXPECT_TRUE(split->mover().isVisible());
    EXPECT_EQ(split->moverRect(), split->barRect());
    moveTo({-319, 10}); // newpos 6000 - 4785 = 1215
    EXPECT_EQ(split->moverRect(), QRectF(1215, 0, 70, 6000));
    // The percentage is truncated, not rounded. A move that lands on a limit is refused, so the
    // limits are strict.
    EXPECT_EQ(split->SplitterPosition(), 10); // 100 / (12000 / 1215) = 10.125
    EXPECT_EQ(split->barRect().left(), 6000); // the bar waits for the release
    moveTo({-320, 10});                       // 1200: on the limit, the mover stays
    EXPECT_EQ(split->moverRect().left(), 1215);
    moveTo({319, 10}); // 10785: 89.875
    EXPECT_EQ(split->SplitterPosition(), 89);
    moveTo({320, 10}); // 10800: on the limit
    EXPECT_EQ(split->moverRect().left(), 10785);
    EXPECT_EQ(split->SplitterPosition(), 89);
    // Release puts the bar at the mover's last accepted place. Left is 10785 / 15 = 719 px, and
    // the right pane starts at 10855 twips.
    release({320, 10});
    EXPECT_FALSE(split->mover().isVisible());
    // The bar takes the exact dragged place, not the percentage's.
    EXPECT_EQ(split->barRect(), QRectF(10785, 0, 70, 6000));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 719, 400));          // 10785 = 719
    EXPECT_EQ(right->geometry(), QRect(724, 0, 800 - 724, 400)); // 10855 = 723.67
    // Four SplitMove events for four moves: the two refused moves onto the limits still raise it.
    EXPECT_EQ(log.take(), (Events{"SplitBegin", "SplitMove", "SplitMove", "SplitMove", "SplitMove",
                                  "SplitComplete"}));
}

TEST_F(SplitterTest, DraggedPercentageSnapsAfterResize) {
    running({666, 300}); // 9990 twips: bar at 4995 (333 pixels)
    press({1, 5});
    moveTo({-130, 5}); // newpos 3045: 100 / (9990 / 3045) = 30.48
    release({-130, 5});
    EXPECT_EQ(split->SplitterPosition(), 30);
    EXPECT_EQ(split->barRect().left(), 3045);
    log.take();
    // The resize places the bar from the percentage again, not from the dragged twips: 30% of
    // 12000 = 3600 twips = 240 px. Only Resize is logged.
    split->resize(800, 300); // 12000 twips
    EXPECT_EQ(split->barRect().left(), 3600);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 240, 300));
    EXPECT_EQ(log.take(), Events{"Resize"});
}

TEST_F(SplitterTest, HorizontalDragUsesTheHeight) {
    running({400, 600}, 1); // 9000 twips high: bar top 4500, limits 900 < newpos < 8100
    press({5, 1});
    // Vertical pointer moves drive a horizontal bar. 16.67 truncates to 16, and the bar's 1500
    // twips give a top pane of 100 px.
    moveTo({5, -200}); // 4500 - 3000 = 1500: 100 / (9000 / 1500) = 16.67
    release({5, -200});
    EXPECT_EQ(split->SplitterPosition(), 16);
    EXPECT_EQ(split->barRect(), QRectF(0, 1500, 6000, 70));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 400, 100));
    EXPECT_EQ(right->geometry(), QRect(0, 105, 400, 600 - 105)); // 1570 = 104.67
}

// Moving without a button still raises SplitMove, but shows no mover and leaves the position
// alone.
TEST_F(SplitterTest, HoveringWithoutAButtonLeavesThePosition) {
    running({833, 400});
    moveTo({1, 10});
    moveTo({3, 10});
    EXPECT_EQ(split->SplitterPosition(), 50);
    EXPECT_FALSE(split->mover().isVisible());
    EXPECT_EQ(log.take(), (Events{"SplitMove", "SplitMove"}));
}

TEST_F(SplitterTest, PressAndReleaseWithoutMoveStillCompletes) {
    running({833, 400});
    press({2, 10});
    release({2, 10});
    EXPECT_EQ(split->barRect(), QRectF(6247, 0, 70, 6000));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 416, 400));
    EXPECT_EQ(log.take(), (Events{"SplitBegin", "SplitComplete"}));
}

// A disabled bar raises no signal at all, not even SplitMove.
TEST_F(SplitterTest, DisabledBarTakesNoMouse) {
    running({833, 400});
    split->setEnabled(false);
    EXPECT_FALSE(split->Enabled());
    press({2, 10});
    moveTo({-300, 10});
    release({-300, 10});
    EXPECT_EQ(split->SplitterPosition(), 50);
    EXPECT_TRUE(log.take().empty());
}

// 100 px is 1500 twips with the bar at 750. A 3000-twip bar pushes the right pane to 3750 twips
// (250 px), and its width is held at 0.
TEST_F(SplitterTest, PaneSizesNeverGoBelowZero) {
    running({100, 100}); // 1500 twips: bar at 750
    split->setSplitterWidth(3000);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 50, 100));
    EXPECT_EQ(right->geometry(), QRect(250, 0, 0, 100)); // 1500 - 750 - 3000 < 0
}

TEST_F(SplitterTest, PaneWithoutMoveStopsTheLayout) {
    QObject notAWidget;
    running({833, 400});
    right->setGeometry(1, 1, 1, 1);
    // A pane that is not a widget ends the layout before the right pane is placed, so the right
    // pane keeps its geometry.
    split->setLeftOrTopControl(&notAWidget);
    EXPECT_EQ(right->geometry(), QRect(1, 1, 1, 1));
    // A pane that is gone is no pane.
    delete left;
    // With no left pane the right pane is still laid out: from 421 px to the right edge, 412 px
    // wide.
    split->setLeftOrTopControl(nullptr);
    EXPECT_EQ(split->LeftOrTopControl(), nullptr);
    EXPECT_EQ(right->geometry(), QRect(421, 0, 412, 400));
}

TEST_F(SplitterTest, NestedSplitterLaysOutBothLevelsAtRelease) {
    // The left pane is itself a splitter with a top and a bottom pane.
    auto* inner = new Splitter(split);
    auto* top = new QWidget(inner);
    auto* bottom = new QWidget(inner);
    PropertyStore innerStore;
    innerStore.writeObject(QStringLiteral("LeftOrTopControl"), top);
    innerStore.writeObject(QStringLiteral("RightOrBottomControl"), bottom);
    innerStore.writeInt(QStringLiteral("Orientation"), 1, 0);
    inner->readProperties(innerStore, true);
    inner->show();
    PropertyStore store;
    store.writeObject(QStringLiteral("LeftOrTopControl"), inner);
    store.writeObject(QStringLiteral("RightOrBottomControl"), right);
    // The inner splitter, read in run mode, is the outer left pane. Sizing the outer one sizes the
    // inner one, which then halves its own 300 px height.
    split->readProperties(store, true);
    split->resize(666, 300);
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 333, 300));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 333, 150));

    press({1, 5});
    moveTo({-130, 5}); // newpos 3045 twips = 203 pixels
    // Release resizes the inner splitter to 203 px, and it lays out its own panes again. The
    // bottom pane starts at 2320 twips (154.67 px, rounded to 155).
    release({-130, 5});
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 203, 300));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 203, 150));
    EXPECT_EQ(bottom->geometry(), QRect(0, 155, 203, 145)); // 2320 twips = 154.67
}

TEST_F(SplitterTest, StoredPropertiesRoundTripInOrder) {
    PropertyStore fresh;
    Splitter newControl(host.get());
    // A fresh control writes no names, and it is not in run mode until readProperties is called
    // with true.
    newControl.writeProperties(fresh);
    EXPECT_TRUE(fresh.names().isEmpty());
    EXPECT_FALSE(newControl.runMode());

    split->setEnabled(false);
    split->setLeftOrTopControl(left);
    split->setOrientation(1);
    split->setRightOrBottomControl(right);
    split->setSplitterPosition(30);
    split->setSplitterMax(80);
    split->setSplitterMin(20);
    split->setSplitterColor(0x00112233);
    split->setSplitterWidth(90);
    PropertyStore store;
    split->writeProperties(store);
    // Names are written in a fixed order that is independent of the order the setters were called
    // in.
    EXPECT_EQ(store.names(), (QStringList{"Enabled", "LeftOrTopControl", "Orientation",
                                          "RightOrBottomControl", "SplitterPosition", "SplitterMax",
                                          "SplitterMin", "SplitterColor", "SplitterWidth"}));

    Splitter copy(host.get());
    std::vector<QString> notices;
    QObject::connect(&copy, &Splitter::PropertyChanged, &copy,
                     [&](const QString& n) { notices.push_back(n); });
    copy.readProperties(store, true);
    EXPECT_TRUE(copy.runMode());
    EXPECT_FALSE(copy.Enabled());
    EXPECT_EQ(copy.LeftOrTopControl(), left);
    EXPECT_EQ(copy.RightOrBottomControl(), right);
    EXPECT_EQ(copy.Orientation(), 1);
    EXPECT_EQ(copy.SplitterPosition(), 30);
    EXPECT_EQ(copy.SplitterMax(), 80);
    EXPECT_EQ(copy.SplitterMin(), 20);
    EXPECT_EQ(copy.SplitterColor(), 0x00112233u);
    EXPECT_EQ(copy.SplitterWidth(), 90);
    // The colour is stored with red in the low byte, so 0x00112233 paints as red 0x33, green 0x22,
    // blue 0x11.
    EXPECT_EQ(copy.bar().palette().color(QPalette::Window), QColor(0x33, 0x22, 0x11));
    // Reading back raises PropertyChanged in this order, which is not the write order. Enabled and
    // the two pane controls raise none.
    EXPECT_EQ(notices, (std::vector<QString>{"SplitterColor", "SplitterWidth", "SplitterMax",
                                             "SplitterMin", "SplitterPosition", "Orientation"}));
}

TEST_F(SplitterTest, StoredLimitsAreReadMaxBeforeMinBeforePosition) {
    // Read in the other order, Min 95 would be clamped by the default Max 90 first.
    PropertyStore store;
    store.writeInt(QStringLiteral("SplitterMax"), 97, 90);
    store.writeInt(QStringLiteral("SplitterMin"), 95, 10);
    store.writeInt(QStringLiteral("SplitterPosition"), 99, 50);
    split->readProperties(store, true);
    EXPECT_EQ(split->SplitterMax(), 97);
    EXPECT_EQ(split->SplitterMin(), 95);
    // The position, 99, is clamped to the Max of 97 that was read before it.
    EXPECT_EQ(split->SplitterPosition(), 97);
}

} // namespace
} // namespace tl
