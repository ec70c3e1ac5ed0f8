#include "workbench/state/dispatch_context.h"

namespace tl {

catalogue::DispatchContext previewContext(const WorkbenchState& state, const LiveControls& live) {
    const WorkingPicture& wp = state.picture;
    return catalogue::DispatchContext{
        .fields = state.params,
        .PickX = state.pick.PickX,
        .PickY = state.pick.PickY,
        .PictureWidth = wp.PictureWidth,
        .PictureHeight = wp.PictureHeight,
        .FlareWidth = live.previewBox.width,
        .FlareHeight = live.previewBox.height,
        .swap = live.swap,
        .RotateDegrees = live.rotateDegrees,
        .RotateAntialias = live.rotateAntialias,
    };
}

catalogue::DispatchContext stepContext(const WorkbenchState& state,
                                       const catalogue::SwapFlags& swap) {
    // The picture stands in for the preview box; a step never reads the rotation panel.
    const WorkingPicture& wp = state.picture;
    return previewContext(
        state, LiveControls{.swap = swap, .previewBox = {wp.PictureWidth, wp.PictureHeight}});
}

} // namespace tl
