#pragma once
// FunctionId: the fixed number 0 to 70 of an image function. Every table of the catalogue is
// indexed by it.
#include <cstdint>

namespace tl::catalogue {

constexpr int32_t kFunctionIdCount = 71;

// Ids the code refers to by name.
constexpr int32_t kDiffuseId = 5;              // draws from the shared random sequence
constexpr int32_t kThresholdId = 13;           // reached only from a function list file
constexpr int32_t kSwapRgbId = 26;             // special frame: channel banks
constexpr int32_t kNoiseId = 37;               // draws from the shared random sequence
constexpr int32_t kGlassId = 39;               // special frame: glass styles
constexpr int32_t kCurtainId = 40;             // special frame: curtain styles
constexpr int32_t kFirstFixedId = 41;          // 41 up: no slider rows of their own
constexpr int32_t kResizeId = 59;              // changes the picture's size
constexpr int32_t kRotateIntelligentlyId = 70; // changes the picture's size
// The current function once the main window has loaded, before any node is clicked.
constexpr int32_t kStartFunctionId = 5;

constexpr bool isFunctionId(int32_t id) {
    return id >= 0 && id < kFunctionIdCount;
}

// The functions whose pixels depend on where the program's one random sequence stands: a batch
// runs them picture after picture in basket order, as a run one picture after another draws.
constexpr bool drawsSharedRandom(int32_t id) {
    return id == kDiffuseId || id == kNoiseId;
}

} // namespace tl::catalogue
