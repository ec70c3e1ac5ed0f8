// Every control of every step page, every tab and the three top buttons within reach at every
// size the window allows: a page the window is too small for scrolls, and the top buttons move
// in from the right; at the size of a first start nothing needs to.
#include "step2_fixture.h"
#include "ui/lux_slider.h"
#include "ui/splitter.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/page_view.h"
#include "workbench/windows/parameter_panel.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/tab_strip.h"
#include "workbench/windows/toolbar.h"
#include "workbench/windows/twips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>
#include <array>
#include <string>
#include <vector>

namespace tl {
namespace {

using test::Step2Test;

// The first start's window: the default record's size.
QSize firstStartSize() {
    const StartupConfig d = defaultStartupConfig("/nonexistent");
    return QSize(d.WindowWidth / kTwipsPerPixel, d.WindowHeight / kTwipsPerPixel);
}

// A widget inside one of the composite controls (a list's header, a combo box's edit) is the
// control's own business.
bool insideComposite(const QWidget& w, const QWidget& page) {
    for (const QWidget* a = w.parentWidget(); a && a != &page; a = a->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(a) || qobject_cast<const QComboBox*>(a) ||
            qobject_cast<const luxSlider*>(a))
            return true;
    return false;
}

// What a person can click or move the focus to.
bool takesInput(const QWidget& w) {
    if (w.focusPolicy() != Qt::NoFocus) return true;
    if (qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const luxSlider*>(&w) ||
        qobject_cast<const ColourBox*>(&w) || qobject_cast<const CaptionLabel*>(&w))
        return true;
    auto* splitter = qobject_cast<Splitter*>(w.parent());
    return splitter && &w == &splitter->bar();
}

std::string nameOf(const QWidget& w) {
    std::string name = w.metaObject()->className();
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w))
        name += " \"" + b->text().toStdString() + "\"";
    if (!w.objectName().isEmpty()) name += " " + w.objectName().toStdString();
    return name + " at " + std::to_string(w.x()) + "," + std::to_string(w.y());
}

// Moves a view's scroll bars as little as brings a rectangle of its page into view, or as much
// of it as the view holds from its top left.
void bringIntoView(QScrollArea& view, const QRect& r) {
    const auto scroll = [](QScrollBar& bar, int start, int length, int room) {
        if (length > room || start < bar.value())
            bar.setValue(start);
        else if (start + length > bar.value() + room)
            bar.setValue(start + length - room);
    };
    scroll(*view.horizontalScrollBar(), r.x(), r.width(), view.viewport()->width());
    scroll(*view.verticalScrollBar(), r.y(), r.height(), view.viewport()->height());
}

class WindowSizes : public Step2Test {
protected:
    void setOuter(QSize outer) {
        window->setOuterSize(outer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->outerSize() == outer; }));
    }

    PageView& view(int step) { return *window->pageViews[size_t(step - 1)]; }

    // The page of the selected step, each of its controls that the window shows brought into
    // view by the page's scroll bars, as a person would: the whole control is then shown, or
    // as much of it as the view holds, and nothing else lies over it. Without `scrolling`
    // everything must show as it stands.
    void expectAllInReach(int step, std::initializer_list<QWidget*> alsoClicked = {},
                          bool scrolling = true) {
        window->sTab->setSelectedItem(step);
        PageView& v = view(step);
        QWidget& page = v.page();
        ASSERT_TRUE(v.isVisible());
        std::vector<QWidget*> controls(alsoClicked);
        for (QWidget* w : page.findChildren<QWidget*>())
            if (w->isVisibleTo(&page) && takesInput(*w) && !insideComposite(*w, page))
                controls.push_back(w);
        ASSERT_FALSE(controls.empty());
        for (QWidget* w : controls) {
            if (!w->isVisibleTo(&page)) continue;
            const QRect inPage(w->mapTo(&page, QPoint(0, 0)), w->size());
            if (scrolling) bringIntoView(v, inPage);
            // Clipped by every container up to the view.
            QRect shown = w->rect();
            for (const QWidget* c = w; c != v.viewport(); c = c->parentWidget())
                shown = shown.translated(c->pos()) & QRect(QPoint(), c->parentWidget()->size());
            QSize whole = w->size().boundedTo(v.viewport()->size());
            // The function basket's list lies 1 pixel below its toolbar after a resize, as
            // designed, and so runs 1 pixel past its pane; it scrolls its own rows.
            if (w == window->Frame_step2->LSelectedFunctions) whole.rheight() -= 1;
            EXPECT_TRUE(shown.width() >= whole.width() && shown.height() >= whole.height())
                << "step " << step << ": " << nameOf(*w) << " shows " << shown.width() << " x "
                << shown.height() << " of " << w->width() << " x " << w->height();
            const QWidget* hit = v.viewport()->childAt(shown.center());
            EXPECT_TRUE(hit == w || w->isAncestorOf(hit))
                << "step " << step << ": " << nameOf(*w) << " lies under "
                << (hit ? nameOf(*hit) : std::string("nothing"));
        }
    }

    // Outside the pages: each step's tab and each top button whole in the window, and what a
    // click anywhere on it reaches (its middle and its corners, so nothing lies over a part of
    // it); a click on a tab shows its step.
    void expectTopRowInReach() {
        const QRect client = window->rect();
        const auto reached = [&](const QRect& r, const QWidget& target) {
            for (const QPoint p :
                 {r.center(), r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1),
                  r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1)})
                if (window->childAt(p) != &target) return false;
            return true;
        };
        const std::array<QPushButton*, 3> buttons{window->cmdHelp, window->cmdOnline,
                                                  window->cmdAbout};
        for (QPushButton* b : buttons) {
            EXPECT_TRUE(b->isVisible());
            EXPECT_TRUE(client.contains(b->geometry())) << nameOf(*b) << " in " << client.width();
            EXPECT_TRUE(reached(b->geometry(), *b)) << nameOf(*b);
        }
        QTabBar& tabs = window->sTab->tabs();
        ASSERT_EQ(tabs.count(), 4);
        for (int i = 0; i < tabs.count(); ++i) {
            const QRect r(tabs.mapTo(window.get(), tabs.tabRect(i).topLeft()),
                          tabs.tabRect(i).size());
            // Within the bar (past its end a tab is not drawn) and the window.
            EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(i))) << "tab " << i + 1;
            EXPECT_TRUE(client.contains(r)) << "tab " << i + 1;
            EXPECT_TRUE(reached(r, tabs)) << "tab " << i + 1;
            for (const QPushButton* b : buttons) EXPECT_FALSE(r.intersects(b->geometry()));
            window->sTab->setSelectedItem(i == 0 ? 2 : 1);
            QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(i).center());
            EXPECT_EQ(window->sTab->SelectedItem(), i + 1);
            EXPECT_TRUE(view(i + 1).isVisible()) << "tab " << i + 1;
        }
    }

    std::vector<QString> functionNames() {
        std::vector<QString> names;
        QTreeWidget& tree = *page().Lfunctions;
        for (int g = 0; g < tree.topLevelItemCount(); ++g)
            for (int i = 0; i < tree.topLevelItem(g)->childCount(); ++i)
                names.push_back(tree.topLevelItem(g)->child(i)->text(0));
        return names;
    }

    void walkEveryPage(bool scrolling) {
        for (int step : {1, 3, 4}) expectAllInReach(step, {}, scrolling);
        window->sTab->setSelectedItem(2);
        const std::vector<QString> names = functionNames();
        ASSERT_EQ(names.size(), 69u);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            view(2).ensureWidgetVisible(page().Lfunctions); // where the tree is clicked
            clickNode(name);
            expectAllInReach(2, {page().iOri, page().iDst}, scrolling);
        }
    }
};

TEST_F(WindowSizes, EveryControlIsInReachAtTheSmallestSizeAnd640x480) {
    for (const QSize outer : {QSize(500, 400), QSize(640, 480)}) {
        SCOPED_TRACE(outer.width());
        setOuter(outer);
        expectTopRowInReach();
        walkEveryPage(/*scrolling=*/true);
        // The step 2 page is taller and wider than the window: it scrolls both ways.
        EXPECT_TRUE(view(2).verticalScrollBar()->isVisible());
    }
}

// Without a mouse: the Tab key gives the focus to a control outside the view, and the page
// scrolls to show it.
TEST_F(WindowSizes, TheTabKeyScrollsToTheControlItFocuses) {
    setOuter(QSize(640, 480));
    clickNode(QStringLiteral("Brightness"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPushButton& add = *page().CmdAdd;
    QWidget* before = add.previousInFocusChain();
    while (!before->isVisible() || !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    PageView& v = view(2);
    v.horizontalScrollBar()->setValue(0);
    v.verticalScrollBar()->setValue(0);
    ASSERT_FALSE(
        v.viewport()->rect().contains(QRect(add.mapTo(v.viewport(), QPoint(0, 0)), add.size())));

    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &add);
    EXPECT_TRUE(
        v.viewport()->rect().contains(QRect(add.mapTo(v.viewport(), QPoint(0, 0)), add.size())));
}

TEST_F(WindowSizes, AtTheFirstStartsSizeEveryPageShowsWholeWithoutScrolling) {
    setOuter(firstStartSize());
    expectTopRowInReach();
    walkEveryPage(/*scrolling=*/false);
    for (int step = 1; step <= 4; ++step) {
        window->sTab->setSelectedItem(step);
        EXPECT_FALSE(view(step).horizontalScrollBar()->isVisible()) << step;
        EXPECT_FALSE(view(step).verticalScrollBar()->isVisible()) << step;
    }
    // Every function's name whole in the tree, the basket's toolbar whole beside it.
    QTreeWidget& tree = *page().Lfunctions;
    EXPECT_GE(tree.viewport()->width(), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(0));
    EXPECT_GE(page().pLSelectedFunctions->width(), page().TBTray->childrenRect().right() + 1);
    // The top buttons at their design places, every tab's caption whole before them.
    EXPECT_EQ(window->cmdHelp->geometry(), QRect(576, 1, 49, 20));
    EXPECT_EQ(window->cmdAbout->geometry(), QRect(688, 1, 49, 20));
    QTabBar& tabs = window->sTab->tabs();
    EXPECT_EQ(tabs.width(), tabs.sizeHint().width());
    EXPECT_LE(tabs.width(), window->cmdHelp->x() - 2);
}

} // namespace
} // namespace tl
