/*
 * Works out the memory a batch run may take, estimates one picture's bytes from read to save by
 * following the size each step gives it, and splits the run's share between the pixel buffer pool
 * and the pictures in flight.
 */
#include "workbench/batch/batch_memory.h"

#include "platform/core/numeric.h"
#include "workbench/catalogue/function_id.h"
#include "workbench/state/resize_picture.h"
#include "workbench/state/smart_rotation.h"
#include "workbench/steps/step_dispatcher.h"

#include <algorithm>
#include <unistd.h>

namespace tl {

namespace {

// When the system will not say: as much as a small machine has.
constexpr uint64_t kUnknownMemory = uint64_t(4) << 30;

// Negative sides count as zero, and the product saturates instead of wrapping.
uint64_t pixels(int64_t w, int64_t h) {
    return saturatingMul(uint64_t(std::max<int64_t>(w, 0)), uint64_t(std::max<int64_t>(h, 0)));
}

// A two-pixel border on every side at four bytes a pixel: 100 x 50 gives 104 x 54 x 4 = 22464
// bytes.
uint64_t borderedBytes(int64_t w, int64_t h) {
    return saturatingMul(pixels(w + 4, h + 4), 4);
}

} // namespace

uint64_t BatchMemoryShare() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell, and then the share is half of kUnknownMemory.
    if (pages <= 0 || pageSize <= 0) return kUnknownMemory / 2;
    return uint64_t(pages) * uint64_t(pageSize) / 2;
}

uint64_t PictureMemoryNeed(int32_t w, int32_t h, const std::vector<FunctionStep>& steps,
                           ParameterFields fields) {
    PickFields pick;
    int32_t cw = w, ch = h;
    uint64_t largest = borderedBytes(w, h);
    for (const FunctionStep& step : steps) {
        LoadStep(fields, pick, step, BatchMode::On, PickScale{});
        if (step.FunctionId == catalogue::kResizeId) {
            // A refused resize leaves the size as it was, so later steps work on the unresized
            // picture.
            if (!ResizeRefusal(cw, ch, fields)) {
                const BoxSize s = resizedSize(cw, ch, fields);
                cw = s.width;
                ch = s.height;
            }
        } else if (step.FunctionId == catalogue::kRotateIntelligentlyId) {
            // The square canvas counts towards the largest arrays even though the picture leaves
            // the step at newW x newH.
            if (const auto g = rotationGeometry(cw, ch, fields.Params[0])) {
                largest = std::max(largest, borderedBytes(g->D, g->D));
                cw = g->newW;
                ch = g->newH;
            }
        }
        largest = std::max(largest, borderedBytes(cw, ch));
    }
    // For 1000 x 1000 with no steps: 16000000 + 5 x 4032064 + 12000000 = 48160320 bytes.
    return saturatingAdd(saturatingAdd(saturatingMul(pixels(w, h), 16), saturatingMul(largest, 5)),
                         saturatingMul(pixels(cw, ch), 12));
}

BatchMemoryPlan PlanBatchMemory(uint64_t share, int32_t workers) {
    const uint64_t n = uint64_t(std::max(workers, 1));
    BatchMemoryPlan plan;
    // For an 8 GiB share and 4 workers: min(2 GiB, 1 GiB) gives a 1 GiB pool in 32 buffers, and 7
    // GiB for pictures.
    plan.pool.bytes = size_t(std::min(share / 4, (uint64_t(256) << 20) * n));
    plan.pool.buffers = size_t(8 * n);
    plan.pictures = share - plan.pool.bytes;
    return plan;
}

} // namespace tl
