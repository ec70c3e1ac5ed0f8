#pragma once
// What a batch's pictures may take of the machine's memory together, and what one picture takes
// from its read to its save. The run counts every picture in flight against its share, so large
// pictures lower the number in flight.
#include "engine/pixel_array.h"
#include "workbench/state/parameters.h"
#include "workbench/steps/function_step.h"

#include <cstdint>
#include <vector>

namespace tl {

// Half of the machine's physical memory: what a batch run may take in all.
uint64_t BatchMemoryShare();

// The bytes a picture read as w x h takes while it is in flight, put through `steps` (their
// sizes worked out with the fields each step loads, starting from `fields`): the decoder's
// bitmap and block and our copy of the pixels (16 bytes a pixel), five bordered arrays of the
// largest size the steps reach (a rotation's square canvas included), and the output's box
// images, encoder bitmap and bytes (12 bytes a pixel of the last size). A little more than a
// picture takes, never less.
uint64_t PictureMemoryNeed(int32_t w, int32_t h, const std::vector<FunctionStep>& steps,
                           ParameterFields fields);

// How the run divides its share: the pool of released pixel buffers may keep at most a quarter,
// and 256 MiB in 8 buffers a worker within that, so each worker's next picture finds the
// buffers of its last; the pictures in flight take the rest.
struct BatchMemoryPlan {
    PixelPoolLimits pool;
    uint64_t pictures = 0; // the bytes the pictures in flight may take together
};
BatchMemoryPlan PlanBatchMemory(uint64_t share, int32_t workers);

} // namespace tl
