#pragma once
// Three-dimensional edges around buttons and wells: an outer and an inner one-pixel border, each
// light on the top-left and dark on the bottom-right (or the reverse), drawn pixel-exact with
// filled one-pixel rectangles.
#include "platform/core/rect.h"

#include <QPainter>
#include <QPalette>

namespace tl {

// Edge kinds.
constexpr unsigned BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4,
                   BDR_SUNKENINNER = 0x8;
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER; // 0x5
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER; // 0xA
constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER; // 0x6
constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;   // 0x9

// Sides and options.
constexpr unsigned BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
                   BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
                   BF_MONO = 0x8000;

// Draws the edge inside rc; with BF_ADJUST rc shrinks to what lies inside the edge.
// Returns false when the edge kind draws nothing.
bool DrawEdge(QPainter& p, Rect& rc, unsigned edge, unsigned flags, const QPalette& palette);
bool DrawEdge(QPainter& p, Rect& rc, unsigned edge, unsigned flags);

} // namespace tl
