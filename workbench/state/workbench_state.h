#pragma once
// The state the step 2 page works on, one set for the main window's life: the working
// picture with its engine, the parameter fields and the pick fields.
#include "workbench/state/parameters.h"
#include "workbench/state/working_picture.h"

namespace tl {

struct WorkbenchState {
    WorkingPicture picture;
    ParameterFields params;
    PickFields pick;
    // Set by the batch run for its whole length: previews then do nothing.
    bool BatchRunning = false;
};

} // namespace tl
