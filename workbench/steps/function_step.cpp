/*
 * Packs Swap RGB's six check boxes into colour 0 under a marker byte, unpacks them, and builds a
 * basket step from the current fields.
 */
#include "workbench/steps/function_step.h"

#include "workbench/catalogue/function_id.h"

#include <utility>

namespace tl {

namespace {

// The six flag bits, 0 to 5.
constexpr int32_t kSwapFlagBits = 0x3F;

} // namespace

int32_t encodeSwapFlags(const catalogue::SwapFlags& f) {
    const bool bits[] = {f.rInv, f.gInv, f.bInv, f.rKill, f.gKill, f.bKill};
    int32_t value = kSwapFlagsMarker;
    // With rInv and bKill ticked: 0x53000000 | 1 | 32 = 0x53000021.
    for (int i = 0; i < 6; ++i)
        if (bits[i]) value |= 1 << i;
    return value;
}

std::optional<catalogue::SwapFlags> decodeSwapFlags(int32_t colour0) {
    // Every bit but the low six must equal the marker, so an 0x00BBGGRR colour never decodes.
    if ((colour0 & ~kSwapFlagBits) != kSwapFlagsMarker) return std::nullopt;
    auto bit = [&](int i) { return (colour0 >> i & 1) != 0; };
    return catalogue::SwapFlags{bit(0), bit(1), bit(2), bit(3), bit(4), bit(5)};
}

FunctionStep RecordStep(std::string name, const ParameterFields& fields, const PickFields& pick,
                        const catalogue::SwapFlags& swapBoxes) {
    FunctionStep step{std::move(name), fields.CurrentFunctionId, fields.Params,
                      fields.Colours,  fields.OptionFlag,        fields.Pattern,
                      pick.PickPixelX, pick.PickPixelY};
    // Only Swap RGB replaces colour 0.
    if (step.FunctionId == catalogue::kSwapRgbId) step.Colours[0] = encodeSwapFlags(swapBoxes);
    return step;
}

} // namespace tl
