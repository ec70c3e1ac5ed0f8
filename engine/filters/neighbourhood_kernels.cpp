#include "engine/filters/neighbourhood_kernels.h"

#include "engine/filters/vector_path.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

#define TL_KERNEL_BODY "engine/filters/neighbourhood_kernels.inl"
#include "engine/filters/vector_targets.inl"
#undef TL_KERNEL_BODY

namespace tl::simd {

const NeighbourhoodKernels* neighbourhoodKernels() {
    switch (activePath()) {
    case VectorPath::Scalar:
        return nullptr;
    case VectorPath::Sse2:
        return &sse2::kNeighbourhoodKernels;
    case VectorPath::Avx2:
        return &avx2::kNeighbourhoodKernels;
    case VectorPath::Avx512:
        return &avx512::kNeighbourhoodKernels;
    }
    return nullptr;
}

} // namespace tl::simd
