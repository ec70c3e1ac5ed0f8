/*
 * Returns Flip's row kernel for the active vector path, chosen from the sse2, avx2 and avx512
 * entries, or nullptr on the scalar path.
 */
#include "engine/filters/mirror_kernels.h"

#include "engine/filters/vector_path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

#define TL_KERNEL_BODY "engine/filters/mirror_kernels.inl"
#include "engine/filters/vector_targets.inl"
#undef TL_KERNEL_BODY

namespace tl::simd {

MirrorRow mirrorRow() {
    // A null entry means no vector path is active, so the caller falls back to Flip's plain
    // per-pixel code.
    const MirrorRow* row = activeKernels(sse2::kMirrorRow, avx2::kMirrorRow, avx512::kMirrorRow);
    return row ? *row : nullptr;
}

} // namespace tl::simd
