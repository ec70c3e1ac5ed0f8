/*
 * Hands the neighbourhood filters the kernel set of the active vector path, chosen among the sse2,
 * avx2 and avx512 sets.
 */
#include "engine/filters/neighbourhood_kernels.h"

#include "engine/filters/vector_path.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

// Defined only around this include, so each kernel file names its own body.
#define TL_KERNEL_BODY "engine/filters/neighbourhood_kernels.inl"
#include "engine/filters/vector_targets.inl"
#undef TL_KERNEL_BODY

namespace tl::simd {

const NeighbourhoodKernels* neighbourhoodKernels() {
    return activeKernels(sse2::kNeighbourhoodKernels, avx2::kNeighbourhoodKernels,
                         avx512::kNeighbourhoodKernels);
}

} // namespace tl::simd
