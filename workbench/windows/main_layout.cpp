#include "workbench/windows/main_layout.h"

#include <algorithm>

namespace tl {

QSize minimumClientSize(QSize frame) {
    return QSize(std::max(kMinimumWidth - frame.width(), 0),
                 std::max(kMinimumHeight - frame.height(), 0));
}

WindowLayout windowLayout(const WindowSizes& s) {
    const int W = s.client.width(), H = s.client.height(), S = s.statusHeight;
    WindowLayout L;
    L.statusBar = QRect(0, H - S, W, S);
    L.sTab = QRect(0, 0, W - 3, H - S);
    L.page = QRect(5, 25, W - 13, H - S - 30);
    const int pw = L.page.width(), ph = L.page.height();
    L.iB = QPoint(pw - s.stepThreePicture.width(), ph - s.stepThreePicture.height());
    L.bs11 = QRect(0, 0, pw, ph);
    L.bs21 = QRect(0, 0, pw - s.controlsWidth - 5, ph);
    L.frameControls = QRect(pw - s.controlsWidth, 0, s.controlsWidth, ph);
    L.rtf = QRect(0, s.reportTop, pw - s.commandWidth - 10, ph - s.reportTop);
    L.frameCommandLeft = pw - s.commandWidth - 10;
    const QRect panel2 = s.statusPanel2.translated(L.statusBar.topLeft());
    L.pb = QRect(panel2.left() + 1, H - s.progressHeight, panel2.width() - 2, s.progressHeight);
    return L;
}

QRect listUnderToolbar(QSize paneClient, int toolbarTop, int toolbarHeight, int narrower) {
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
