#pragma once
// Resize: a step that gives the working picture a new size, keeping its proportions or not,
// with bilinear or nearest-neighbour sampling. The main window carries it out around the
// engine's buffer operations.
#include "workbench/state/parameters.h"
#include "workbench/state/step_result.h"
#include "workbench/state/working_picture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tl {

// The new size of a Resize step on a w x h picture: Params(0) wide; Params(1) high, or with
// OptionFlag the height that keeps the proportions (rounded half to even: 150 wide on
// 200 x 174 gives 130). A kept height that cannot be computed (a picture 0 wide) stays h.
BoxSize resizedSize(int32_t w, int32_t h, const ParameterFields& fields);

// Why a Resize step cannot be applied to a w x h picture: "the new width is 0", "the new
// height is -3", "the new size 40000 x 40000 is too large"; none when it can.
std::optional<std::string> ResizeRefusal(int32_t w, int32_t h, const ParameterFields& fields);

// ResizePicture: the engine resamples (Params(2) = 1) or resizes its picture to the new size;
// PreviewBits becomes it (the engine keeps a copy unless `after` releases it), the hidden
// working box takes the size and the engine's mask is reset to the new rectangle. A size below
// 1 pixel, or one the engine cannot hold, leaves the picture as it was (not applied, with
// ResizeRefusal's reason).
StepResult ResizePicture(WorkingPicture& picture, const ParameterFields& fields,
                         EngineAfter after = EngineAfter::HoldsResult);

} // namespace tl
