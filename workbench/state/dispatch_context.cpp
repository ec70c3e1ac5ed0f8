/*
 * Builds the engine-call context for both dispatchers through one helper, so that a preview and a
 * stored step fill every field the same way. They differ only in where the swap flags, the
 * rotation values and Flare's box come from.
 */
#include "workbench/state/dispatch_context.h"

namespace tl {

namespace {

// Copies the picture size and the pick point, and takes Flare's width and height from previewBox,
// whichever box the caller put there.
catalogue::DispatchContext context(const WorkingPicture& picture, const ParameterFields& fields,
                                   const PickFields& pick, const LiveControls& live) {
    return catalogue::DispatchContext{
        .fields = fields,
        .PickX = pick.PickX,
        .PickY = pick.PickY,
        .PictureWidth = picture.PictureWidth,
        .PictureHeight = picture.PictureHeight,
        .FlareWidth = live.previewBox.width,
        .FlareHeight = live.previewBox.height,
        .swap = live.swap,
        .RotateDegrees = live.rotateDegrees,
        .RotateAntialias = live.rotateAntialias,
    };
}

} // namespace

// Uses the state's current fields and pick point, with the controls as the window reads them after
// the pending events.
catalogue::DispatchContext previewContext(const WorkbenchState& state, const LiveControls& live) {
    return context(state.picture, state.params, state.pick, live);
}

// Flare's box becomes the picture's own size, so a 640×480 picture measures Flare against 640×480.
// The rotation values stay at LiveControls' defaults, 0 degrees and no anti-alias.
catalogue::DispatchContext stepContext(const WorkingPicture& picture, const ParameterFields& fields,
                                       const PickFields& pick, const catalogue::SwapFlags& swap) {
    // The picture stands in for the preview box; a step never reads the rotation panel.
    return context(
        picture, fields, pick,
        LiveControls{.swap = swap, .previewBox = {picture.PictureWidth, picture.PictureHeight}});
}

} // namespace tl
