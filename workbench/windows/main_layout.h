#pragma once
// The main window's layout, as pure functions from sizes to rectangles (pixels, in each
// control's container), so the rules can be checked without a window. fBatch applies them on
// every resize and after every splitter drag, reading each size afresh as it goes.
#include <QRect>
#include <QSize>
#include <array>

namespace tl {

// The smallest window, frame and caption included.
inline constexpr int kMinimumWidth = 500;
inline constexpr int kMinimumHeight = 400;

// The window's minimum client size: the smallest outer size less the frame (the frame's width
// and height as the window system reports them; none before the window is framed). Held by the
// window system itself, so a drag of the window's border stops there.
QSize minimumClientSize(QSize frame);

// A step page inside its view: the page takes the view's size, or its minimum where the view is
// smaller; there the view scrolls, and each scroll bar that shows takes `bar` pixels of the view.
struct PageFit {
    QSize content; // the page's size
    bool horizontalBar = false, verticalBar = false;
};
PageFit fitPage(QSize view, QSize minimum, int bar);

// The shortest splitter, in pixels, at `position` percent whose panes are at least `first` and
// `second` pixels long, its bar `barTwips` wide (the splitter divides its length in twips).
int splitterSpan(int position, int first, int second, int barTwips);

struct WindowSizes {
    QSize client;           // W x H
    int statusHeight = 0;   // S
    QSize stepThreePicture; // iB, never resized
    int controlsWidth = 0;  // Frame_controls
    int reportTop = 0;      // RTF's top
    int commandWidth = 0;   // Frame_command
    int progressHeight = 0; // pb
    QRect statusPanel2;     // in the status bar's coordinates
    QRect topButtons;       // the three buttons at the top right, at their design places
    // Below these sizes a step page scrolls rather than cut its controls; 0 for none.
    std::array<QSize, 4> pageMinimum{};
    int scrollBar = 0; // a scroll bar's thickness
};

// The places that follow from the window's size alone.
struct WindowLayout {
    QRect statusBar;              // docked along the bottom edge
    QRect sTab;                   // row 1
    QRect page;                   // rows 2 to 5: the four pages' views, one rectangle
    std::array<PageFit, 4> pages; // each page in its view: P1w x P1h and so on
    QPoint iB;                    // row 6, on the step 3 page
    QRect bs11;                   // row 7, on the step 1 page
    QRect bs21;                   // row 10, on the step 2 page
    QRect frameControls;          // row 11
    QRect rtf;                    // row 14, on the step 4 page
    int frameCommandLeft;         // row 15: only its left moves
    QRect pb;                     // row 16
    // The top buttons keep their design places where they fit beside the tab strip's right
    // end; in a narrower window they move left together (by this much, 0 or less) and stay
    // whole. The tabs end where the buttons begin.
    int topButtonsShift;
    int tabRowWidth;
};

WindowLayout windowLayout(const WindowSizes& s);

// Rows 8 and 9: a list under its toolbar, filling its pane less `narrower` pixels of width.
QRect listUnderToolbar(QSize paneClient, int toolbarTop, int toolbarHeight, int narrower);

// Row 12 (gap 1, after a window resize) and the bs21 drag rule (gap 0): the function basket
// under its toolbar, 7 pixels narrower than its pane.
QRect functionBasket(QSize paneClient, int toolbarHeight, int gapBelowToolbar);

// Row 13: the function basket's toolbar across its pane.
QRect trayToolbar(int paneWidth, int toolbarHeight);

} // namespace tl
