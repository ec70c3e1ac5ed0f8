#pragma once
// The vector kernel of Flip: a row of the result from one row's colours, in order or mirrored, and
// another row's fourth bytes. One per vector path; on the scalar path Flip runs its plain
// per-pixel code, which the kernels reproduce byte for byte.
#include <cstdint>

namespace tl::simd {

// For x from 0 to n - 1: blue, green and red of dst[x] from colour[x], or from colour[n - 1 - x]
// when reversed; the fourth byte from fourth[x]. dst overlaps neither. Streamed stores bypass the
// caches and are ordered only by a store fence, which the caller issues before anyone else reads
// dst.
using MirrorRow = void (*)(const uint8_t* colour, const uint8_t* fourth, uint8_t* dst, int32_t n,
                           bool reversed, bool streamed);

// The active path's kernel; nullptr on the scalar path.
MirrorRow mirrorRow();

} // namespace tl::simd
