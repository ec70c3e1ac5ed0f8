// The main window with the keyboard alone: the keys go to the window as the window system
// delivers them, to whatever has the focus.
#include "step2_fixture.h"
#include "workbench/steps/function_basket.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/function_basket_controller.h"
#include "workbench/windows/page_view.h"
#include "workbench/windows/parameter_panel.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/tab_strip.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

namespace tl::test {
namespace {

class Keyboard : public Step2Test {
protected:
    void SetUp() override {
        Step2Test::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    // Tab until `target` has the focus; false when it is not in the Tab order.
    bool tabTo(QWidget* target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) press(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    void clickTab(int step) {
        QTabBar& tabs = window->sTab->tabs();
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(step - 1).center());
        ASSERT_EQ(window->sTab->SelectedItem(), step);
    }
};

TEST_F(Keyboard, EnterPressesTheButtonThatHasTheFocus) {
    clickNode(QStringLiteral("Brightness"));
    page().CmdAdd->setFocus(Qt::TabFocusReason);
    expectPreviews(1); // Add previews the chain
    press(Qt::Key_Return);
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(window->functionBasketController().basket().Steps().size(), 1u);

    clickTab(4);
    QPushButton& stop = *window->Frame_step4->CmdStop;
    ASSERT_TRUE(tabTo(&stop));
    press(Qt::Key_Enter); // the keypad's
    EXPECT_EQ(window->StopRequested, -1);
}

TEST_F(Keyboard, AColourBoxTakesTheFocusAndOpensThePickerOnEnterOrSpace) {
    clickNode(QStringLiteral("Contour")); // the second colour box only
    ColourBox& box = *s2().panel.Col[1];
    ASSERT_TRUE(box.isVisible());
    const QImage unfocused = box.grab().toImage();
    s2().panel.lblFilterV[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(&box));
    EXPECT_NE(box.grab().toImage(), unfocused); // the focus shows on the box

    // Enter: the picker on the box's colour (red 192); OK with a new one.
    fakes->colourPicker.script.expect("Init(" + std::to_string(0x0000C0) + ")", 0x00FF00u);
    expectPreviews(1);
    press(Qt::Key_Return);
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(box.BackColor(), 0x00FF00u);

    // Space, pressed and let go: the picker again; Cancel keeps the colour.
    fakes->colourPicker.script.expect("Init(" + std::to_string(0x00FF00) + ")", std::nullopt);
    expectPreviews(1);
    press(Qt::Key_Space);
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(box.BackColor(), 0x00FF00u);
    EXPECT_EQ(fakes->colourPicker.script.pending(), 0u);
}

TEST_F(Keyboard, AStepTabClickedGivesTheFocusToItsPagesFirstControlVisibly) {
    QWidget* const first[] = {window->Frame_step1->FT, page().Lfunctions,
                              window->Frame_step3->txtDestination,
                              window->Frame_step4->chkShowDestination};
    for (const int step : {3, 2, 4, 1, 2}) {
        SCOPED_TRACE(step);
        QWidget& control = *first[step - 1];
        const QImage before = control.grab().toImage();
        clickTab(step);
        EXPECT_EQ(QApplication::focusWidget(), &control);
        // The focus is drawn, so a Space lands where the person sees it.
        EXPECT_NE(control.grab().toImage(), before);
    }
}

TEST_F(Keyboard, TheReportShowsTheFocus) {
    clickTab(4);
    QPlainTextEdit& report = *window->Frame_step4->RTF;
    report.setPlainText(QStringLiteral(" Processing Completed!"));
    const QImage unfocused = report.viewport()->grab().toImage();
    ASSERT_TRUE(tabTo(&report));
    EXPECT_NE(report.viewport()->grab().toImage(), unfocused); // its caret
    // And the keys select in it.
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(report.textCursor().selectedText(), QStringLiteral(" Processing Completed!"));
}

} // namespace
} // namespace tl::test
