#pragma once
// FunctionStep: one step of the function basket, the image function with the parameter values
// it had in the live preview when it was added. Every step carries all nine values, whether its
// function uses them or not; a value the function does not use is whatever the field held.
//
// Swap RGB keeps its six check boxes in the step, in colour 0, which it never reads:
//   bits 24 to 31  the marker byte 0x53
//   bits  6 to 23  zero
//   bits  0 to  5  rInv, gInv, bInv, rKill, gKill, bKill (bit set: box ticked)
// A colour taken from the colour boxes is 0x00BBGGRR, its top byte 0, so a step stored without
// the flags (an older list file) never carries the marker; such a step takes the flags from the
// check boxes as they stand when it is applied.
#include "workbench/catalogue/dispatch_table.h"
#include "workbench/state/parameters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tl {

struct FunctionStep {
    std::string name; // the text of the tree node that was added
    int32_t FunctionId = 0;
    std::array<int32_t, 3> Params{};  // "Parameter 1" to "Parameter 3"
    std::array<int32_t, 2> Colours{}; // "Parameter 4" and "Parameter 5", 0x00BBGGRR
    bool OptionFlag = false;          // "Parameter 6"
    std::string Pattern;              // "Parameter 7": the glass or curtain style name
    float PickPixelX = 0.0f;          // "Parameter 8" and "Parameter 9": the pick point in
    float PickPixelY = 0.0f;          // pixels of the live preview

    friend bool operator==(const FunctionStep&, const FunctionStep&) = default;
};

inline constexpr int32_t kSwapFlagsMarker = 0x53000000;

int32_t encodeSwapFlags(const catalogue::SwapFlags& flags);
// The flags a colour 0 carries; none without the marker.
std::optional<catalogue::SwapFlags> decodeSwapFlags(int32_t colour0);

// The step Add makes of the current function: `name` and the fields as the last preview left
// them. A Swap RGB step takes `swapBoxes` (chkInvt, chkKill as they stand) into colour 0.
FunctionStep RecordStep(std::string name, const ParameterFields& fields, const PickFields& pick,
                        const catalogue::SwapFlags& swapBoxes);

} // namespace tl
