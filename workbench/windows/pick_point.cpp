/*
 * Moves step 2's pick point on presses and left-button drags over either preview box, and marks it
 * with a blinking cross. Both boxes' MouseDown and MouseMove signals lead to pickAt. pickAt moves
 * the point in state_.pick, sets Col(0) to the preview result's colour there, processes pending
 * events, draws the cross and reruns the preview. Each tmrSelect tick advances the marker colour
 * and redraws the cross.
 */
#include "workbench/windows/pick_point.h"

#include "platform/qt/colors.h"
#include "platform/qt/pending_events.h"
#include "workbench/state/workbench_state.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/picture_box.h"

namespace tl {

namespace {

constexpr int kMarkerInterval = 500; // ms

// The cross at (px, py): a line from (px - 4, py) to (px + 5, py), then one from (px, py - 4) to
// (px, py + 5), each without its end point as the line primitive draws, clipped to the image.
void drawCross(QImage& image, int px, int py, QRgb colour) {
    // Both loops stop before px + 5, so each arm covers px - 4 to px + 4, nine pixels. image.valid
    // skips any pixel outside the image.
    for (int x = px - 4; x < px + 5; ++x)
        if (image.valid(x, py)) image.setPixel(x, py, colour);
    for (int y = py - 4; y < py + 5; ++y)
        if (image.valid(px, y)) image.setPixel(px, y, colour);
}

} // namespace

PickPoint::PickPoint(PictureBoxControl& iOri, PictureBoxControl& iDst, ColourBox& col0,
                     WorkbenchState& state, PendingEvents& pendingEvents,
                     std::function<void()> preview, QObject* parent)
    : QObject(parent), iOri_(iOri), iDst_(iDst), col0_(col0), state_(state),
      pendingEvents_(pendingEvents), preview_(std::move(preview)) {
    tmrSelect.setInterval(kMarkerInterval);
    connect(&tmrSelect, &QTimer::timeout, this, guardedSlot([this] { tmrSelect_Timer(); }));
    // wire takes member-function pointers so both boxes share one connection shape. Each signal
    // builds a guardedSlot at call time, capturing the event's arguments by reference.
    const auto wire = [this](PictureBoxControl& box, auto down, auto move) {
        connect(&box, &PictureBoxControl::MouseDown, this,
                [this, down](int b, int s, float x, float y) {
                    guardedSlot([&] { (this->*down)(b, s, x, y); })();
                });
        connect(&box, &PictureBoxControl::MouseMove, this,
                [this, move](int b, int s, float x, float y) {
                    guardedSlot([&] { (this->*move)(b, s, x, y); })();
                });
    };
    wire(iOri, &PickPoint::iOri_MouseDown, &PickPoint::iOri_MouseMove);
    wire(iDst, &PickPoint::iDst_MouseDown, &PickPoint::iDst_MouseMove);
}

void PickPoint::iOri_MouseDown(int, int shift, float x, float y) {
    // A press of any button is passed on as a left-button move, so it picks at once.
    iOri_MouseMove(1, shift, x, y);
}

void PickPoint::iDst_MouseDown(int, int shift, float x, float y) {
    iDst_MouseMove(1, shift, x, y);
}

void PickPoint::iOri_MouseMove(int button, int, float x, float y) {
    pickAt(button, x, y);
}

void PickPoint::iDst_MouseMove(int button, int, float x, float y) {
    pickAt(button, x, y);
}

void PickPoint::pickAt(int button, float x, float y) {
    // Every move takes a cross drawn on the original away.
    iOri_.Refresh();
    // Refresh runs before this test, so even a move with no button held, or with picking off,
    // clears the cross from the original.
    if (button != 1 || !state_.pick.PickEnabled) return;
    PickFields& pick = state_.pick;
    const WorkingPicture& wp = state_.picture;
    movePickPoint(pick, x, y, wp.PictureWidth, wp.PictureHeight);
    // The colour of the preview result, never of the cross drawn over it.
    if (const auto colour = previewColourAt(wp.PreviewBits, pick.PickPixelX, pick.PickPixelY))
        col0_.setBackColor(uint32_t(*colour));
    // The colour box is repainted even when previewColourAt found no colour, keeping its old
    // colour.
    col0_.repaint();
    pendingEvents_.DoEvents();
    DrawPickMarker();
    preview_();
}

void PickPoint::DrawPickMarker() {
    // With no centre, nothing is drawn on either box.
    const auto centre = pickMarkerCentre(state_.pick, iOri_.width(), iOri_.height());
    if (!centre) return;
    const QRgb colour = bgrToQRgb(uint32_t(state_.pick.MarkerColour));
    // The cross goes into each box's drawing surface and is shown by update. On iOri it lasts only
    // until the next Refresh, which pickAt calls on every move.
    for (PictureBoxControl* box : {&iDst_, &iOri_}) {
        drawCross(box->drawingSurface(), centre->x, centre->y, colour);
        box->update();
    }
}

void PickPoint::tmrSelect_Timer() {
    // Each tick replaces MarkerColour with its successor and redraws, so the cross alternates
    // colours.
    state_.pick.MarkerColour = nextMarkerColour(state_.pick.MarkerColour);
    DrawPickMarker();
}

} // namespace tl
