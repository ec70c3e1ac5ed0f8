#pragma once
// The step dispatcher: ApplyFunction applies one stored step to the engine's current picture,
// so that the steps of a basket chain. It loads the step's values into the fields, lets pending
// window events run, makes the step's engine call with the step's own values (events that run
// meanwhile cannot change them), moves the result into PreviewBits and gives the engine a copy
// as the input of the next step. It paints nothing.
#include "workbench/state/dispatch_context.h"
#include "workbench/state/step_result.h"
#include "workbench/state/workbench_state.h"
#include "workbench/steps/function_step.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tl {

// The chain replays of the basket run with Off; the batch run with On.
enum class BatchMode { Off, On };

struct StepHooks {
    // Lets pending window events run; called once per step, after the fields are loaded.
    std::function<void()> pendingEvents;
    // Swap RGB's check boxes (chkInvt, chkKill) as they stand, for a Swap RGB step that carries
    // no flags of its own; all clear when empty.
    std::function<catalogue::SwapFlags()> swapBoxes;
    // The live preview box iDst in pixels: a batch step's pick point is relative to it.
    BoxSize previewBox{200, 174};
};

// The sizes a stored pick point is turned into PickX and PickY with.
struct PickScale {
    // The picture SetPicture last took: a chain step clamps to it and divides by it.
    int32_t PictureWidth = 0, PictureHeight = 0;
    // A batch step: x x (Ws / Wd) / Ws, y likewise, with d the live preview box and s the
    // picture being processed.
    BoxSize previewBox{};
    BoxSize workingBox{};
};

// Loads a step into the fields as ApplyFunction does before its pending events:
//   Params(0..2)  the step's values as 16-bit whole numbers; a value outside -32768 to 32767
//                 leaves its field as it was
//   Colours(0..1) the step's 32-bit values
//   OptionFlag, Pattern  unchanged
//   PickX, PickY  from the stored pick pixels, rounded half to even to 16-bit whole numbers:
//     chain  clamped to 0 .. PictureWidth - 1 (and the height), then divided by the picture's
//            size; a pick pixel that does not convert counts as 0, a picture 0 pixels wide or
//            high leaves the field
//     batch  x x (Ws / Wd) / Ws, not clamped; a pick pixel that does not convert, or a box 0
//            pixels wide or high, leaves the field
// in single precision. Nothing else changes (PickPixelX and PickPixelY stay).
void LoadStep(ParameterFields& fields, PickFields& pick, const FunctionStep& step, BatchMode mode,
              const PickScale& scale);

// The flags a Swap RGB step applies: its own, or the check boxes for a step without them.
catalogue::SwapFlags stepSwapFlags(const FunctionStep& step, const StepHooks& hooks);

// ApplyFunction: `step` (taken by value, so the caller's list may change during the events).
// Resize (59) and Rotate Intelligently (70) run ResizePicture and RotatePicture, which give
// PreviewBits, the working box and the engine's mask the new size; 63 and numbers outside 0 to
// 70 make no engine call. An engine call that fails leaves PreviewBits as it was. Afterwards
// PreviewBits and the engine picture are equal; PictureWidth and PictureHeight never change.
// A step that left the picture as it was for want of a call, or because its values cannot
// work, is not applied, with the reason.
StepResult ApplyFunction(WorkbenchState& state, FunctionStep step, BatchMode mode,
                         const StepHooks& hooks);

// Why a step of `id` with these values cannot be applied to a w x h picture, known before any
// work: a Resize to a size below 1 pixel or too large to hold, a Rotate Intelligently whose
// canvas cannot be held. None when it can.
std::optional<std::string> StepRefusal(int32_t id, const ParameterFields& fields, int32_t w,
                                       int32_t h);

} // namespace tl
