#pragma once
// PreviewFunction without its window: the guard, the choice of prologue, the pending events
// and the engine call whose result becomes PreviewBits. The window reads its controls in the
// prologue and paints PreviewBits afterwards; the engine's input is never changed here.
#include "workbench/state/dispatch_context.h"
#include "workbench/state/workbench_state.h"

#include <cstdint>
#include <functional>

namespace tl {

// Which controls the prologue reads into the fields for a FunctionId.
enum class Prologue {
    None,     // 26, 39, 40, 41 up (but 59 and 70): nothing is read
    Sliders,  // below 41 (negative numbers included): slider rows 0 to LastParamIndex, the
              // option and the colour boxes
    Resize,   // 59: the width and height boxes, keep proportions and anti-alias
    Rotation, // 70: sbDegrees into Params(0), chkAntialiasing into OptionFlag
};
Prologue previewPrologue(int32_t n);

struct PreviewHooks {
    // Reads the controls into the fields; never called with Prologue::None.
    std::function<void(Prologue)> readPanel;
    // Lets pending window events run; previews may nest in it.
    std::function<void()> pendingEvents;
    // The controls the engine call reads, after the events; default values when empty.
    std::function<LiveControls()> liveControls;
};

// PreviewFunction(n): nothing at all while PanelReady is False or a batch runs (a preview
// inside a batch step would overwrite the step's parameters). Otherwise the prologue, the
// pending events, then the engine call of n, whose result is moved into PreviewBits (59
// shows the engine picture as it is). Returns true when the window should paint PreviewBits.
bool PreviewFunction(WorkbenchState& state, int32_t n, const PreviewHooks& hooks);

} // namespace tl
