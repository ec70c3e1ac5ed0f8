#pragma once
// The chain replays of the function basket: `PreviewChain` and `ShowChainResult` recompute the
// basket's steps from the unprocessed picture; the window paints what they return.
//
// Pending events run inside every step, so basket handlers can run in the middle of a walk. A
// walk reads its steps once; a change of the basket, or another replay asked for meanwhile,
// makes the running walk start again from the unprocessed picture when its current step ends
// (walks never nest). While a batch runs nothing here touches the picture: the batch works on
// it and puts the chain back itself at its end.
#include "workbench/state/workbench_state.h"
#include "workbench/steps/function_basket.h"
#include "workbench/steps/step_dispatcher.h"

namespace tl {

enum class Repaint {
    None,
    // The live preview is repainted through the preview dispatcher with code -1
    // (PreviewFunction(-1), then PreviewBits painted when it says so).
    ThroughPreview,
    // PreviewBits is painted into the live preview box as it stands (1:1 from (2, 2)).
    Direct,
};

// The engine input becomes a copy of OriginalBits, its mask the whole unprocessed picture
// (PreviewRegion.Init(0, 0, PictureWidth, PictureHeight)), and PreviewBits (and so
// PreviewHeader) a copy of the engine input. Nothing while a batch runs (false).
bool ResetToUnprocessed(WorkbenchState& state);

// `PreviewChain` (Refresh, Remove, the moves, the batch's end): nothing on an empty basket;
// otherwise ResetToUnprocessed, then ApplyFunction for every step of the basket with batch mode
// off, and ThroughPreview. None when nothing was recomputed.
Repaint PreviewChain(WorkbenchState& state, FunctionBasket& basket, const StepHooks& hooks);

// `ShowChainResult` (after loading a function list): the same computation, painted Direct.
Repaint ShowChainResult(WorkbenchState& state, FunctionBasket& basket, const StepHooks& hooks);

// Carries out what a basket operation said follows: ShowUnprocessed resets and repaints
// ThroughPreview, PreviewChain runs it.
Repaint CarryOut(BasketFollowUp followUp, WorkbenchState& state, FunctionBasket& basket,
                 const StepHooks& hooks);

} // namespace tl
