// Compiles the kernel body named by TL_KERNEL_BODY once per vector path, each copy in its own
// namespace tl::simd::<path>: SSE2 as every x86-64 build does, AVX2 and AVX-512 in regions that
// only the functions defined there are compiled for (GCC's target pragma, or Clang's attribute
// pragma for the fuzzing builds). Whatever the bodies use from elsewhere is
// included before this file, so no shared inline function is ever compiled for a wider path than
// the processor running it offers.

#define TL_VECTOR_BYTES 16
namespace tl::simd::sse2 {
#include "engine/filters/vector_lanes.inl"
#include TL_KERNEL_BODY
} // namespace tl::simd::sse2
#undef TL_VECTOR_BYTES

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define TL_VECTOR_BYTES 32
namespace tl::simd::avx2 {
#include "engine/filters/vector_lanes.inl"
#include TL_KERNEL_BODY
} // namespace tl::simd::avx2
#undef TL_VECTOR_BYTES
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The same features offeredPath() asks for.
#if defined(__clang__)
#pragma clang attribute push(                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512bitalg")
#endif
#define TL_VECTOR_BYTES 64
namespace tl::simd::avx512 {
#include "engine/filters/vector_lanes.inl"
#include TL_KERNEL_BODY
} // namespace tl::simd::avx512
#undef TL_VECTOR_BYTES
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
