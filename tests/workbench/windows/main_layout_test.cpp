#include "workbench/windows/main_layout.h"

#include "../fakes.h"
#include "ui/splitter.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/list_view.h"
#include "workbench/windows/page_view.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/tab_strip.h"
#include "workbench/windows/toolbar.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace tl {
namespace {

WindowSizes designSizes(QSize client) {
    WindowSizes s;
    s.client = client;
    s.statusHeight = 22;
    s.stepThreePicture = QSize(320, 303);
    s.controlsWidth = 297;
    s.reportTop = 32;
    s.commandWidth = 137;
    s.progressHeight = 17;
    s.statusPanel2 = QRect(124, 2, 160, 18); // in the status bar
    // Help at 8,640 twips to About's end at 10,320 + 735 twips: 576 to 737 pixels.
    s.topButtons = QRect(576, 1, 161, 20);
    return s;
}

TEST(MainLayout, TheTableAtTheSmallestAndTheDesignedClientArea) {
    struct Case {
        QSize client;
        QRect sTab, page;
        QPoint iB;
        QRect bs21, frameControls, rtf;
        int commandLeft;
        QRect pb;
    };
    const Case cases[] = {
        // W 500, H 400: page 487 x 348 (W - 13, H - 22 - 30), no page minimum.
        {{500, 400},
         {0, 0, 497, 378},
         {5, 25, 487, 348},
         {167, 45},
         {0, 0, 185, 348},
         {190, 0, 297, 348},
         {0, 32, 340, 316},
         340,
         {125, 383, 158, 17}},
        // The designed 881 x 734 (13,215 x 11,010 twips): page 868 x 682.
        {{881, 734},
         {0, 0, 878, 712},
         {5, 25, 868, 682},
         {548, 379},
         {0, 0, 566, 682},
         {571, 0, 297, 682},
         {0, 32, 721, 650},
         721,
         {125, 717, 158, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        const WindowLayout L = windowLayout(designSizes(c.client));
        EXPECT_EQ(L.statusBar, QRect(0, c.client.height() - 22, c.client.width(), 22));
        EXPECT_EQ(L.sTab, c.sTab);
        EXPECT_EQ(L.page, c.page);
        EXPECT_EQ(L.iB, c.iB);
        EXPECT_EQ(L.bs11, QRect(QPoint(0, 0), c.page.size()));
        EXPECT_EQ(L.bs21, c.bs21);
        EXPECT_EQ(L.frameControls, c.frameControls);
        EXPECT_EQ(L.rtf, c.rtf);
        EXPECT_EQ(L.frameCommandLeft, c.commandLeft);
        EXPECT_EQ(L.pb, c.pb);
    }
}

// The top buttons keep their places while About ends no further right than the tab strip
// (W - 3 >= 737); in a narrower window all three move left by what is missing, and the tabs
// end 2 pixels before Help.
TEST(MainLayout, TheTopButtonsStayWithinTheWindow) {
    const struct {
        int W, shift, tabRow;
    } cases[] = {
        {881, 0, 574}, {740, 0, 574}, {739, -1, 573}, {640, -100, 474}, {496, -244, 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W);
        const WindowLayout L = windowLayout(designSizes(QSize(c.W, 400)));
        EXPECT_EQ(L.topButtonsShift, c.shift);
        EXPECT_EQ(L.tabRowWidth, c.tabRow);
    }
}

TEST(MainLayout, PaneRules) {
    // Rows 8 and 9: under the toolbar; the basket 17 narrower than its pane.
    EXPECT_EQ(listUnderToolbar({200, 150}, 0, 26, 0), QRect(0, 26, 200, 124));
    EXPECT_EQ(listUnderToolbar({200, 150}, 3, 26, 17), QRect(0, 29, 183, 124));
    // Row 12 after a resize starts 1 below the toolbar, the drag rule right at it.
    EXPECT_EQ(functionBasket({300, 400}, 26, 1), QRect(0, 27, 293, 374));
    EXPECT_EQ(functionBasket({300, 400}, 26, 0), QRect(0, 26, 293, 374));
    EXPECT_EQ(trayToolbar(300, 26), QRect(0, 0, 300, 26));
}

TEST(MainLayout, APageLargerThanItsViewScrolls) {
    const struct {
        QSize view, minimum, content;
        bool horizontal, vertical;
    } cases[] = {
        {{483, 344}, {}, {483, 344}, false, false},         // no minimum
        {{700, 600}, {656, 579}, {700, 600}, false, false}, // room enough
        {{600, 400}, {650, 300}, {650, 384}, true, false},  // narrower only
        {{600, 400}, {500, 450}, {584, 450}, false, true},  // lower only
        {{600, 400}, {590, 450}, {590, 450}, true, true},   // one bar makes the other
        {{483, 344}, {656, 579}, {656, 579}, true, true},   // both
        {{600, 400}, {600, 400}, {600, 400}, false, false}, // exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum.width());
        const PageFit f = fitPage(c.view, c.minimum, 16);
        EXPECT_EQ(f.content, c.content);
        EXPECT_EQ(f.horizontalBar, c.horizontal);
        EXPECT_EQ(f.verticalBar, c.vertical);
    }
}

TEST(MainLayout, TheShortestSplitterForTwoPanes) {
    // 171 pixels are 2,565 twips; the second pane's and the bar's 2,635 twips at 50 percent
    // make 5,270 twips, 351.3 pixels, rounded up and 2 more.
    EXPECT_EQ(splitterSpan(50, 171, 171, 70), 354);
    // At 30 percent the first pane decides: 1,500 twips / 0.3 = 5,000 twips, 333.3 pixels.
    EXPECT_EQ(splitterSpan(30, 100, 50, 70), 336);
    // At 80 percent the second: (750 + 70) / 0.2 = 4,100 twips, 273.3 pixels.
    EXPECT_EQ(splitterSpan(80, 100, 50, 70), 276);
    EXPECT_EQ(splitterSpan(50, 0, 0, 0), 2);

    // And a splitter of that length gives its panes at least that much.
    for (const int position : {10, 30, 50, 64, 90}) {
        SCOPED_TRACE(position);
        QWidget host;
        auto* s = new Splitter(&host);
        s->readProperties(PropertyStore(), /*runMode=*/true);
        auto* first = new QWidget(s);
        auto* second = new QWidget(s);
        s->setLeftOrTopControl(first);
        s->setRightOrBottomControl(second);
        s->setSplitterPosition(position);
        s->setGeometry(0, 0, splitterSpan(position, 120, 171, s->SplitterWidth()), 300);
        s->setSplitterPosition(position); // lays the panes out now, also unshown
        EXPECT_GE(first->width(), 120);
        EXPECT_GE(second->width(), 171);
    }
}

TEST(MainLayout, TheMinimumClientSizeIsTheSmallestWindowLessItsFrame) {
    const struct {
        QSize frame, client;
    } cases[] = {
        {{0, 0}, {500, 400}},   // not framed yet
        {{4, 4}, {496, 396}},   // a thin frame all round
        {{10, 38}, {490, 362}}, // borders and a caption
        {{600, 500}, {0, 0}},   // nothing below zero
    };
    for (const auto& c : cases) EXPECT_EQ(minimumClientSize(c.frame), c.client) << c.frame.width();
}

// The main window, shown on the offscreen platform.
class LaidOutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.Form_Load();
        window.show();
    }

    // Drags a splitter's bar by `by` pixels along its axis and releases it.
    static void drag(Splitter& s, int by) {
        const bool horizontal = s.Orientation() == 1;
        QWidget& bar = s.bar();
        const QPoint start(bar.width() / 2, bar.height() / 2);
        const QPoint end = start + (horizontal ? QPoint(0, by) : QPoint(by, 0));
        QTest::mousePress(&bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(&bar, end);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, end);
    }

    void expectLists() {
        Step1Page& p = *window.Frame_step1;
        EXPECT_EQ(p.lvFolder->geometry(), QRect(0, Toolbar::kHeight, p.plvFolder->width(),
                                                p.plvFolder->height() - Toolbar::kHeight));
        EXPECT_EQ(p.lvSelected->geometry(), QRect(0, Toolbar::kHeight, p.plvSelected->width() - 17,
                                                  p.plvSelected->height() - Toolbar::kHeight));
    }

    test::Fakes fakes;
    test::CallLog storeLog;
    test::FakeStore store{storeLog};
    StartupConfig config = defaultStartupConfig("/nonexistent");
    fBatch window{fakes.services, config, store};
};

TEST_F(LaidOutWindow, TooSmallStopsAtTheMinimumAndEverythingFollows) {
    // The offscreen platform frames a window with 2 pixels on every side: the smallest window
    // is 500 x 400 outside and 496 x 396 inside.
    window.resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.outerSize() == QSize(500, 400); }));
    ASSERT_EQ(window.size(), QSize(496, 396));
    const QRect view(5, 25, 483, 344);
    for (const PageView* v : window.pageViews) EXPECT_EQ(v->geometry(), view);
    EXPECT_EQ(window.sTab->geometry(), QRect(0, 0, 493, 374));
    const int bar = window.pageViews[0]->scrollBarExtent();

    // Step 1 fits its view.
    EXPECT_EQ(window.Frame_step1->geometry(), QRect(0, 0, 483, 344));
    EXPECT_EQ(window.Frame_step1->bs11->geometry(), QRect(0, 0, 483, 344));
    expectLists();

    // Step 2 needs the column's 577 pixels and 2 of margin, and beside the column the
    // basket's seven buttons (2 + 7 x 23 + 8 = 171 pixels) in a pane of half of bs21: 171
    // pixels are 2,565 twips, and with the 70-twip bar 2,635; twice that, 5,270 twips, is
    // 352 pixels and 2 for the rounding of the panes' edges: 354 + 5 + 297 = 656.
    Step2Page& p2 = *window.Frame_step2;
    EXPECT_EQ(p2.geometry(), QRect(0, 0, 656, 579));
    EXPECT_EQ(p2.Frame_controls->geometry(), QRect(359, 0, 297, 579));
    EXPECT_EQ(p2.bs21->geometry(), QRect(0, 0, 354, 579));
    EXPECT_GE(p2.pLSelectedFunctions->width(), 171);
    EXPECT_EQ(p2.TBTray->geometry(), QRect(0, 0, p2.pLSelectedFunctions->width(), 26));
    EXPECT_EQ(p2.LSelectedFunctions->geometry(), QRect(0, 27, p2.pLSelectedFunctions->width() - 7,
                                                       p2.pLSelectedFunctions->height() - 26));

    // Step 3: the labels 580 wide from 16, the format list down to 588; the picture keeps to
    // the page's corner.
    EXPECT_EQ(window.Frame_step3->geometry(), QRect(0, 0, 598, 590));
    EXPECT_EQ(window.Frame_step3->iB->pos(), QPoint(598 - 320, 590 - 303));

    // Step 4: the check box ends at 550; the height fits, less the horizontal bar.
    Step4Page& p4 = *window.Frame_step4;
    EXPECT_EQ(p4.geometry(), QRect(0, 0, 552, 344 - bar));
    EXPECT_EQ(p4.RTF->geometry(), QRect(0, 32, 405, 312 - bar));
    EXPECT_EQ(p4.Frame_command->x(), 405); // no gap, 10 from the page's edge
    EXPECT_EQ(window.pb->geometry(), QRect(125, 379, 158, 17));
    EXPECT_EQ(window.SB->geometry(), QRect(0, 374, 496, 22));

    // The views scroll where their page is larger.
    const bool bars[4][2] = {{false, false}, {true, true}, {true, true}, {true, false}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(window.pageViews[k]->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn,
                  bars[k][0])
            << k;
        EXPECT_EQ(window.pageViews[k]->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn,
                  bars[k][1])
            << k;
    }
}

TEST_F(LaidOutWindow, TheMinimumIsTheWindowsOwnSoTheWindowSystemHoldsIt) {
    // What the window system is told: the smallest client area, 500 x 400 less the offscreen
    // platform's 2-pixel frame. Nothing is resized while the window system resizes.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.minimumSize(), QSize(496, 396));
    EXPECT_EQ(window.windowHandle()->minimumSize(), QSize(496, 396));
    window.setOuterSize(QSize(500, 400));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.outerSize() == QSize(500, 400); }));
}

TEST_F(LaidOutWindow, TheStepThreeDecorationLiesBeneathEveryControl) {
    window.sTab->setSelectedItem(3);
    Step3Page& p3 = *window.Frame_step3;
    for (const QSize outer : {QSize(640, 480), QSize(500, 400), QSize(1200, 900)}) {
        SCOPED_TRACE(outer.width());
        window.setOuterSize(outer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.outerSize() == outer; }));
        ASSERT_TRUE(p3.iB->isVisible());
        for (QWidget* control : p3.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == p3.iB || !control->isVisible()) continue;
            const QWidget* hit = p3.childAt(control->geometry().center());
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                << control->metaObject()->className() << " under "
                << (hit ? hit->metaObject()->className() : "nothing");
        }
        // A click on the overwrite box's caption, through the window, reaches the box.
        CheckBox& overwrite = *p3.chkOverwrite;
        const int before = overwrite.Value();
        const QPoint caption = overwrite.mapTo(&window, QPoint(60, overwrite.height() / 2));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, caption);
        EXPECT_NE(overwrite.Value(), before);
    }
}

TEST_F(LaidOutWindow, DraggingTheBarsReLaysThePanes) {
    window.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(900, 700); }));
    Step1Page& p1 = *window.Frame_step1;
    for (Splitter* s : {p1.bs11, p1.bs12, p1.bs13}) {
        const int before = p1.plvFolder->width() + p1.plvFolder->height();
        drag(*s, 40);
        EXPECT_NE(p1.plvFolder->width() + p1.plvFolder->height(), before);
        expectLists();
    }

    window.sTab->setSelectedItem(2);
    Step2Page& p2 = *window.Frame_step2;
    const int paneBefore = p2.pLSelectedFunctions->width();
    drag(*p2.bs21, -60);
    ASSERT_NE(p2.pLSelectedFunctions->width(), paneBefore);
    // After a drag the basket starts right at its toolbar; the next resize puts the gap back.
    EXPECT_EQ(p2.LSelectedFunctions->geometry(), QRect(0, 26, p2.pLSelectedFunctions->width() - 7,
                                                       p2.pLSelectedFunctions->height() - 26));
    EXPECT_EQ(p2.TBTray->width(), p2.pLSelectedFunctions->width());
    window.resize(901, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p2.LSelectedFunctions->y() == 27; }));
}

TEST_F(LaidOutWindow, MinimizingChangesNothingInside) {
    window.resize(800, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(800, 600); }));
    const QRect before = window.Frame_step1->geometry();
    window.showMinimized();
    window.Form_Resize();
    EXPECT_EQ(window.Frame_step1->geometry(), before);
    window.showNormal();
}

// At their design places where the window is wide enough; in the smallest window 244 pixels
// further left (W 496: About ends at 493, where the tab strip ends), the tabs ending before them.
TEST_F(LaidOutWindow, TopButtonsKeepTheirDesignPlacesWhereTheyFit) {
    const struct {
        QSize client;
        int help;
    } cases[] = {{{1200, 900}, 576}, {{740, 600}, 576}, {{496, 396}, 332}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client.width());
        window.resize(c.client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == c.client; }));
        EXPECT_EQ(window.cmdHelp->geometry(), QRect(c.help, 1, 49, 20));
        EXPECT_EQ(window.cmdOnline->geometry(), QRect(c.help + 56, 1, 49, 20));
        EXPECT_EQ(window.cmdAbout->geometry(), QRect(c.help + 112, 1, 49, 20));
        EXPECT_EQ(window.sTab->tabs().width(),
                  std::min(c.help - 2, window.sTab->tabs().sizeHint().width()));
    }
}

} // namespace
} // namespace tl
