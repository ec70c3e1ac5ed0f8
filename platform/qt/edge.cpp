/*
 * Draws three-dimensional edges by choosing up to two colour pairs from the palette's system
 * colours, based on the flags and the edge kind. It paints the outer ring first and then the inner
 * ring one pixel inside it, and can fill the middle. Each ring is made of one-pixel fill
 * rectangles. After each ring, the rectangle shrinks by one on every side that was drawn.
 */
#include "platform/qt/edge.h"

#include "platform/qt/colors.h"

#include <QGuiApplication>
#include <optional>

namespace tl {
namespace {

void hline(QPainter& p, int x0, int x1, int y, const QColor& c) {
    if (x1 > x0) p.fillRect(QRect(x0, y, x1 - x0, 1), c);
}
void vline(QPainter& p, int x, int y0, int y1, const QColor& c) {
    if (y1 > y0) p.fillRect(QRect(x, y0, 1, y1 - y0), c);
}

// A system colour that the lookup does not find falls back to colour value 0.
QColor sys(int index, const QPalette& pal) {
    return QColor::fromRgb(bgrToQRgb(sysColor(index, pal).value_or(0)));
}

// One ring: top-left colour on the left column and top row (the last pixel of each left to the
// bottom-right colour), bottom-right colour on the right column and bottom row.
void ring(QPainter& p, const Rect& r, unsigned sides, const std::optional<QColor>& lt,
          const std::optional<QColor>& rb) {
    if (lt) {
        if (sides & BF_LEFT) vline(p, r.left, r.top, r.bottom - 1, *lt);
        if (sides & BF_TOP) hline(p, r.left, r.right - 1, r.top, *lt);
    }
    if (rb) {
        if (sides & BF_RIGHT) vline(p, r.right - 1, r.top, r.bottom, *rb);
        if (sides & BF_BOTTOM) hline(p, r.left, r.right, r.bottom - 1, *rb);
    }
}

} // namespace

bool DrawEdge(QPainter& p, Rect& rc, unsigned edge, unsigned flags, const QPalette& pal) {
    const unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const unsigned inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    std::optional<QColor> oLT, oRB, iLT, iRB;
    // Mono and flat edges use one colour on both sides of a ring, so raised and sunken look the
    // same.
    if (flags & BF_MONO) {
        if (outer) oLT = oRB = sys(COLOR_WINDOWFRAME, pal);
        if (inner) iLT = iRB = sys(COLOR_WINDOW, pal);
    } else if (flags & BF_FLAT) {
        if (outer) oLT = oRB = sys(COLOR_BTNSHADOW, pal);
        if (inner) iLT = iRB = sys(COLOR_BTNFACE, pal);
    } else {
        const bool soft = flags & BF_SOFT;
        // Only an exact kind matches: an edge with both the raised and the sunken outer bits sets
        // no colour, so that ring is skipped.
        if (outer == BDR_RAISEDOUTER) {
            oLT = sys(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, pal);
            oRB = sys(COLOR_3DDKSHADOW, pal);
        } else if (outer == BDR_SUNKENOUTER) {
            oLT = sys(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, pal);
            oRB = sys(COLOR_BTNHIGHLIGHT, pal);
        }
        if (inner == BDR_RAISEDINNER) {
            iLT = sys(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, pal);
            iRB = sys(COLOR_BTNSHADOW, pal);
        } else if (inner == BDR_SUNKENINNER) {
            iLT = sys(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, pal);
            iRB = sys(COLOR_3DLIGHT, pal);
        }
    }
    // Each top-left colour is set together with its bottom-right partner in every branch, so
    // checking the top-left colours is enough.
    if (!oLT && !iLT) return false;

    const unsigned sides = flags & BF_RECT;
    Rect r = rc;
    auto shrink = [&](Rect& x) {
        if (sides & BF_LEFT) ++x.left;
        if (sides & BF_TOP) ++x.top;
        if (sides & BF_RIGHT) --x.right;
        if (sides & BF_BOTTOM) --x.bottom;
    };
    if (oLT) {
        ring(p, r, sides, oLT, oRB);
        // Example: rc {0,0,10,10} with BF_RECT and EDGE_RAISED draws the outer ring on {0,0,10,10}
        // and the inner one on {1,1,9,9}, which leaves r as {2,2,8,8}.
        shrink(r);
    }
    if (iLT) {
        ring(p, r, sides, iLT, iRB);
        shrink(r);
    }
    // The middle is filled only when something remains inside the rings.
    if ((flags & BF_MIDDLE) && !IsRectEmpty(r))
        p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                   sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE, pal));
    if (flags & BF_ADJUST) rc = r;
    return true;
}

// Without a running application there is no application palette, so a default QPalette is used.
bool DrawEdge(QPainter& p, Rect& rc, unsigned edge, unsigned flags) {
    return DrawEdge(p, rc, edge, flags,
                    QGuiApplication::instance() ? QGuiApplication::palette() : QPalette());
}

} // namespace tl
