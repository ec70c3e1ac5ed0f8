#pragma once
// The pick point of step 2: while a function that takes a point is shown, a press, or a drag
// with the left button, on either preview box moves the point; the colour box Col(0) takes the
// preview result's colour there and the preview runs again. A small cross marks the point on
// both boxes and blinks red and black with the marker timer tmrSelect.
#include <QObject>
#include <QTimer>
#include <functional>

namespace tl {

class ColourBox;
class PendingEvents;
class PictureBoxControl;
struct WorkbenchState;

class PickPoint : public QObject {
    Q_OBJECT
public:
    // `preview` is sbFilter_ValueChanged: the preview of the current function.
    PickPoint(PictureBoxControl& iOri, PictureBoxControl& iDst, ColourBox& col0,
              WorkbenchState& state, PendingEvents& pendingEvents, std::function<void()> preview,
              QObject* parent = nullptr);

    QTimer tmrSelect; // 500 ms, stopped as designed

    // Both boxes pick alike: a press of any button picks at once, as a left drag does.
    void iOri_MouseDown(int button, int shift, float x, float y);
    void iDst_MouseDown(int button, int shift, float x, float y);
    void iOri_MouseMove(int button, int shift, float x, float y);
    void iDst_MouseMove(int button, int shift, float x, float y);
    // The cross at the pick point, in MarkerColour, on the live preview's kept image and on the
    // original's window (gone at its next refresh).
    void DrawPickMarker();
    void tmrSelect_Timer();

private:
    void pickAt(int button, float x, float y);

    PictureBoxControl& iOri_;
    PictureBoxControl& iDst_;
    ColourBox& col0_;
    WorkbenchState& state_;
    PendingEvents& pendingEvents_;
    std::function<void()> preview_;
};

} // namespace tl
