/*
 * Chooses the prologue for a FunctionId and runs one preview: the guard, the prologue through the
 * hooks, the pending events, then the dispatch into PreviewBits. Each hook may be empty and is
 * then skipped; with no liveControls hook the context uses default controls and a 200×174 preview
 * box.
 */
#include "workbench/state/live_preview.h"

namespace tl {

using catalogue::kCurtainId;
using catalogue::kFirstFixedId;
using catalogue::kGlassId;
using catalogue::kResizeId;
using catalogue::kRotateIntelligentlyId;
using catalogue::kSwapRgbId;

// 59 and 70 are tested first because both are above 41. Below 41, ids 26, 39 and 40 are excluded
// because they use special frames. For example, -3 gives Sliders, 59 gives Resize, and 45 gives
// None.
Prologue previewPrologue(int32_t n) {
    if (n == kResizeId) return Prologue::Resize;
    if (n == kRotateIntelligentlyId) return Prologue::Rotation;
    if (n < kFirstFixedId && n != kSwapRgbId && n != kGlassId && n != kCurtainId)
        return Prologue::Sliders;
    return Prologue::None;
}

bool PreviewFunction(WorkbenchState& state, int32_t n, const PreviewHooks& hooks) {
    // Returns before any control is read or any event runs.
    if (!state.params.PanelReady || state.BatchRunning) return false;
    const Prologue prologue = previewPrologue(n);
    if (prologue != Prologue::None && hooks.readPanel) hooks.readPanel(prologue);
    // Sets PreviewBits to the engine picture first, so that when the dispatch yields nothing the
    // window paints that picture as it stands.
    if (prologue == Prologue::Resize) state.picture.PreviewBits = state.picture.cFilter.Bits();
    if (hooks.pendingEvents) hooks.pendingEvents();
    // Everything is read afresh after the events: nested previews may have run meanwhile.
    const LiveControls live = hooks.liveControls ? hooks.liveControls() : LiveControls{};
    // PreviewBits is replaced only when the dispatch yields a result; otherwise it keeps its
    // earlier contents, and true is still returned.
    if (auto result = catalogue::dispatch(state.picture.cFilter, n, previewContext(state, live)))
        state.picture.PreviewBits = std::move(*result);
    return true;
}

} // namespace tl
