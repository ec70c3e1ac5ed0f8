#pragma once
// Where each dispatcher takes the values of the shared engine-call table from. The preview
// reads the rotation panel and measures Flare against the live preview box; a stored step
// measures Flare, like Lens, against the working picture (and runs ResizePicture and
// RotatePicture for 59 and 70 instead of the table's rows).
#include "workbench/catalogue/dispatch_table.h"
#include "workbench/state/workbench_state.h"

#include <cstdint>

namespace tl {

// The controls the engine call reads as they stand at that moment.
struct LiveControls {
    catalogue::SwapFlags swap{};  // chkInvt(0..2), chkKill(0..2)
    BoxSize previewBox{200, 174}; // iDst, in pixels
    int32_t rotateDegrees = 0;    // sbDegrees
    bool rotateAntialias = false; // chkAntialiasing
};

catalogue::DispatchContext previewContext(const WorkbenchState& state, const LiveControls& live);

// For a stored step: the step's own fields and pick point (taken before the pending events, so
// nothing that runs there changes what the step applies) and Swap RGB's flags for the step.
catalogue::DispatchContext stepContext(const WorkingPicture& picture, const ParameterFields& fields,
                                       const PickFields& pick, const catalogue::SwapFlags& swap);

} // namespace tl
