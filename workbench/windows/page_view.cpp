#include "workbench/windows/page_view.h"

#include <QScrollBar>
#include <QStyle>

namespace tl {

PageView::PageView(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the page's controls take the focus, not the view
    setWidgetResizable(false);   // the window's layout sizes the page
    setBackgroundRole(page->backgroundRole());
    setWidget(page);
}

int PageView::scrollBarExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void PageView::place(const QRect& view, const PageFit& fit) {
    if (view.width() < 0 || view.height() < 0) return;
    // The bars the layout counted on, so the page and the bars agree also before the view is
    // shown (a hidden view hears of its new size only when it is shown).
    setHorizontalScrollBarPolicy(fit.horizontalBar ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(fit.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setGeometry(view);
    page().resize(fit.content);
}

void PageView::focusFirstControl() {
    QWidget& p = page();
    // The window's focus chain is a ring through the page; the bound only guards the walk.
    constexpr int kLongestChain = 100000;
    QWidget* w = p.nextInFocusChain();
    for (int step = 0; w && w != &p && step < kLongestChain; ++step, w = w->nextInFocusChain()) {
        if (!p.isAncestorOf(w) || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        ensureWidgetVisible(w);
        // Drawn as focus the keys moved, which the style shows; focus a click gives is not.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

} // namespace tl
