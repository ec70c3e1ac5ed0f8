#include "workbench/steps/step_dispatcher.h"

#include "platform/core/numeric.h"
#include "workbench/catalogue/function_id.h"
#include "workbench/state/resize_picture.h"
#include "workbench/state/smart_rotation.h"

#include <algorithm>
#include <utility>

namespace tl {

namespace {

// A chain step: the stored pixel clamped to the picture, relative to it.
void chainPick(float& target, float pixel, int32_t pictureSide) {
    if (pictureSide <= 0) return;
    const int32_t p = std::clamp<int32_t>(toInt16(pixel).value_or(0), 0, pictureSide - 1);
    target = toSingle(double(p) / double(pictureSide));
}

// A batch step: the stored pixel relative to the live preview box, through the picture's size.
void batchPick(float& target, float pixel, int32_t boxSide, int32_t workingSide) {
    const auto p = toInt16(pixel);
    if (!p || boxSide == 0 || workingSide == 0) return;
    target = toSingle(double(*p) * (double(workingSide) / double(boxSide)) / double(workingSide));
}

} // namespace

void LoadStep(ParameterFields& fields, PickFields& pick, const FunctionStep& step, BatchMode mode,
              const PickScale& scale) {
    for (size_t i = 0; i < 3; ++i)
        if (const auto v = toInt16(step.Params[i])) fields.Params[i] = *v;
    fields.Colours = step.Colours;
    fields.OptionFlag = step.OptionFlag;
    fields.Pattern = step.Pattern;
    if (mode == BatchMode::On) {
        batchPick(pick.PickX, step.PickPixelX, scale.previewBox.width, scale.workingBox.width);
        batchPick(pick.PickY, step.PickPixelY, scale.previewBox.height, scale.workingBox.height);
    } else {
        chainPick(pick.PickX, step.PickPixelX, scale.PictureWidth);
        chainPick(pick.PickY, step.PickPixelY, scale.PictureHeight);
    }
}

catalogue::SwapFlags stepSwapFlags(const FunctionStep& step, const StepHooks& hooks) {
    if (const auto own = decodeSwapFlags(step.Colours[0])) return *own;
    return hooks.swapBoxes ? hooks.swapBoxes() : catalogue::SwapFlags{};
}

std::optional<std::string> StepRefusal(int32_t id, const ParameterFields& fields, int32_t w,
                                       int32_t h) {
    if (id == catalogue::kResizeId) return ResizeRefusal(w, h, fields);
    if (id == catalogue::kRotateIntelligentlyId && !rotationGeometry(w, h, fields.Params[0]))
        return kRotationTooLarge;
    return std::nullopt;
}

StepResult ApplyFunction(WorkbenchState& state, FunctionStep step, BatchMode mode,
                         const StepHooks& hooks) {
    WorkingPicture& picture = state.picture;
    const PickScale scale{picture.PictureWidth, picture.PictureHeight, hooks.previewBox,
                          BoxSize{picture.PreviewBits.width(), picture.PreviewBits.height()}};
    LoadStep(state.params, state.pick, step, mode, scale);
    // The step's own values: what runs in the events below may write the fields.
    const ParameterFields fields = state.params;
    const PickFields pick = state.pick;
    if (hooks.pendingEvents) hooks.pendingEvents();

    cBitFilter& engine = picture.cFilter;
    const int32_t id = step.FunctionId;
    // A batch worker runs no events: nothing but its steps reads the picture, so PreviewBits is
    // the step's input itself and the engine takes it for the step instead of holding a copy.
    const bool alone = mode == BatchMode::On && !hooks.pendingEvents;
    StepResult done;
    if (id == catalogue::kResizeId || id == catalogue::kRotateIntelligentlyId) {
        // Both read PreviewBits as their input, which a preview run in the events may have
        // replaced; the engine still holds the step's input.
        if (!alone) picture.PreviewBits = engine.Bits();
        // The engine is handed the result below, or a batch worker's next step hands it on.
        done = id == catalogue::kResizeId
                   ? ResizePicture(picture, fields, EngineAfter::Released)
                   : RotatePicture(picture, fields, EngineAfter::Released);
    } else {
        const auto context = stepContext(picture, fields, pick, stepSwapFlags(step, hooks));
        if (alone) engine.setBits(std::move(picture.PreviewBits));
        if (auto result = catalogue::dispatch(engine, id, context)) {
            picture.PreviewBits = std::move(*result);
        } else {
            if (alone) picture.PreviewBits = engine.takeBits();
            done = catalogue::hasEngineCall(id)
                       ? StepResult::NotApplied("its values cannot be used")
                       : StepResult::NotApplied("it names no function");
        }
    }
    // Handed on for the next step or preview; a batch worker's next step takes it itself, and
    // the engine lets go of this step's input now.
    if (alone)
        engine.setBits(PixelArray());
    else
        engine.setBits(picture.PreviewBits);
    return done;
}

} // namespace tl
