/*
 * Hands the tone and channel operations the kernel set of the active vector path, chosen among the
 * sse2, avx2 and avx512 sets.
 */
#include "engine/filters/point_kernels.h"

#include "engine/filters/contrast_spill.h"
#include "engine/filters/vector_path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>

// Undefined right after the include, so no later include sees this body's path.
#define TL_KERNEL_BODY "engine/filters/point_kernels.inl"
#include "engine/filters/vector_targets.inl"
#undef TL_KERNEL_BODY

namespace tl::simd {

const PointKernels* pointKernels() {
    return activeKernels(sse2::kPointKernels, avx2::kPointKernels, avx512::kPointKernels);
}

} // namespace tl::simd
