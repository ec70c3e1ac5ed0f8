#include "workbench/windows/page_view.h"

#include <QScrollBar>
#include <QStyle>

namespace tl {

PageView::PageView(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false); // the window's layout sizes the page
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

} // namespace tl
