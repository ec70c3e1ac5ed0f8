/*
 * Computes the main window's rectangles from sizes alone. windowLayout fits each of the four step
 * pages into one shared page view with fitPage, then places the page controls from each page's
 * fitted content size. splitterSpan turns the pixel minimums of two panes into the splitter's
 * shortest length through twips. The remaining helpers place a list or toolbar within its pane.
 */
#include "workbench/windows/main_layout.h"

#include "workbench/windows/twips.h"

#include <algorithm>
#include <limits>

namespace tl {

QSize minimumClientSize(QSize frame) {
    // Clamped at zero: with a frame of 16 x 39 the client minimum is 484 x 361, and a frame wider
    // than the minimum gives 0, not a negative size.
    return QSize(std::max(kMinimumWidth - frame.width(), 0),
                 std::max(kMinimumHeight - frame.height(), 0));
}

PageFit fitPage(QSize view, QSize minimum, int bar) {
    PageFit f;
    // Example: view 300 x 200, minimum 310 x 150, bar 17 gives a horizontal bar; 200 - 17 = 183 is
    // still at least 150, so there is no vertical bar, and the content is 310 x 183.
    f.horizontalBar = view.width() < minimum.width();
    f.verticalBar = view.height() < minimum.height();
    // A bar takes room across the view, which may then want the other bar too.
    if (f.verticalBar && !f.horizontalBar) f.horizontalBar = view.width() - bar < minimum.width();
    if (f.horizontalBar && !f.verticalBar) f.verticalBar = view.height() - bar < minimum.height();
    const QSize room(view.width() - (f.verticalBar ? bar : 0),
                     view.height() - (f.horizontalBar ? bar : 0));
    f.content = room.expandedTo(minimum);
    return f;
}

int splitterSpan(int position, int first, int second, int barTwips) {
    // Keeps both percentages in 1 to 99, so neither divisor in spanFor is zero.
    position = std::clamp(position, 1, 99);
    // The span's twips that give a pane its twips at `percent`, rounded up.
    const auto spanFor = [](int64_t paneTwips, int percent) {
        // Ceiling division: a 10-twip pane at 30 percent needs (1000 + 29) / 30 = 34 twips of
        // span.
        return (std::max<int64_t>(paneTwips, 0) * 100 + percent - 1) / percent;
    };
    // The bar's twips are counted with the second pane's share; the larger of the two spans
    // satisfies both panes.
    const int64_t twips =
        std::max(spanFor(int64_t(first) * kTwipsPerPixel, position),
                 spanFor(int64_t(second) * kTwipsPerPixel + barTwips, 100 - position));
    // And a pixel more for each pane, whose edges are rounded to whole pixels.
    const int64_t pixels = (twips + kTwipsPerPixel - 1) / kTwipsPerPixel + 2;
    // Products are taken in 64 bits so large pane sizes cannot overflow before this cap to int.
    return int(std::min<int64_t>(pixels, std::numeric_limits<int>::max()));
}

WindowLayout windowLayout(const WindowSizes& s) {
    const int W = s.client.width(), H = s.client.height(), S = s.statusHeight;
    WindowLayout L;
    L.statusBar = QRect(0, H - S, W, S);
    L.sTab = QRect(0, 0, W - 3, H - S);
    L.page = QRect(5, 25, W - 13, H - S - 30);
    for (size_t k = 0; k < L.pages.size(); ++k)
        L.pages[k] = fitPage(L.page.size(), s.pageMinimum[k], s.scrollBar);
    const QSize p1 = L.pages[0].content, p2 = L.pages[1].content, p3 = L.pages[2].content,
                p4 = L.pages[3].content;
    // Puts the step 3 picture's top-left corner so that the picture ends at the page's
    // bottom-right corner.
    L.iB =
        QPoint(p3.width() - s.stepThreePicture.width(), p3.height() - s.stepThreePicture.height());
    L.bs11 = QRect(QPoint(0, 0), p1);
    L.bs21 = QRect(0, 0, p2.width() - s.controlsWidth - 5, p2.height());
    L.frameControls = QRect(p2.width() - s.controlsWidth, 0, s.controlsWidth, p2.height());
    L.rtf = QRect(0, s.reportTop, p4.width() - s.commandWidth - 10, p4.height() - s.reportTop);
    L.frameCommandLeft = p4.width() - s.commandWidth - 10;
    const QRect panel2 = s.statusPanel2.translated(L.statusBar.topLeft());
    L.pb = QRect(panel2.left() + 1, H - s.progressHeight, panel2.width() - 2, s.progressHeight);
    const int tabStripEnd = L.sTab.x() + L.sTab.width();
    // Zero or negative: with W = 600 the tab strip ends at 597, so buttons ending at 620 shift by
    // -23.
    L.topButtonsShift = std::min(0, tabStripEnd - (s.topButtons.x() + s.topButtons.width()));
    L.tabRowWidth = s.topButtons.left() + L.topButtonsShift - 2;
    return L;
}

QRect listUnderToolbar(QSize paneClient, int toolbarTop, int toolbarHeight, int narrower) {
    // The height drops only the toolbar's height, not toolbarTop, even when toolbarTop is nonzero.
    return QRect(0, toolbarTop + toolbarHeight, paneClient.width() - narrower,
                 paneClient.height() - toolbarHeight);
}

QRect functionBasket(QSize paneClient, int toolbarHeight, int gapBelowToolbar) {
    return QRect(0, toolbarHeight + gapBelowToolbar, paneClient.width() - 7,
                 paneClient.height() - toolbarHeight);
}

QRect trayToolbar(int paneWidth, int toolbarHeight) {
    return QRect(0, 0, paneWidth, toolbarHeight);
}

} // namespace tl
