#pragma once
// Helpers shared by the step tests: an engine member called directly, and Add as the window
// makes it.
#include "engine/bit_filter.h"
#include "engine/bit_region.h"
#include "workbench/catalogue/function_tree.h"
#include "workbench/state/live_preview.h"
#include "workbench/steps/function_basket.h"

#include <array>
#include <cstdint>
#include <functional>

namespace tl::test {

// An engine member called on a picture masked by its whole rectangle: what a step must give.
inline PixelArray directCall(const PixelArray& picture,
                             const std::function<PixelArray(cBitFilter&)>& member) {
    cBitRegion region;
    region.Init(0, 0, picture.width(), picture.height());
    cBitFilter engine;
    engine.setBits(picture);
    engine.BitsRegion(region.RegionMain());
    return member(engine);
}

// Add as the window makes it: the node's function becomes current with these values, its
// preview runs (the swap boxes as its controls), then Add.
inline bool previewThenAdd(WorkbenchState& state, FunctionBasket& basket, int32_t node,
                           const std::array<int32_t, 3>& params, bool option = false,
                           const catalogue::SwapFlags& swapBoxes = {}) {
    const int32_t id = catalogue::nodeFunctionId(node).value_or(-1);
    state.params.CurrentFunctionId = id;
    state.params.Params = params;
    state.params.OptionFlag = option;
    PreviewHooks preview;
    preview.liveControls = [&] { return LiveControls{.swap = swapBoxes}; };
    PreviewFunction(state, id, preview);
    return basket.Add(state, node, swapBoxes).added;
}

} // namespace tl::test
