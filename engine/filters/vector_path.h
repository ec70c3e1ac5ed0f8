#pragma once
// Which vector width the image functions use. The processor is asked once what it offers; every
// member with vector kernels then takes the widest path at or below that, unless a narrower one
// is forced (tests and benchmarks run each path against the plain per-pixel code this way).
// Every path gives the same bytes.
#include <cstdint>
#include <optional>
#include <vector>

namespace tl::simd {

enum class VectorPath : uint8_t {
    Scalar, // the plain per-pixel code
    Sse2,   // 128 bits: every x86-64 processor
    Avx2,   // 256 bits
    Avx512, // 512 bits: AVX-512 F, BW, VL and VBMI (byte tables in registers)
};

// The widest path this processor runs.
VectorPath offeredPath();
// The path the members take now.
VectorPath activePath();
// Every path this processor runs, from Scalar up to offeredPath().
std::vector<VectorPath> offeredPaths();
// Limits the members to `path` (a path beyond offeredPath() gives offeredPath());
// std::nullopt returns to the widest.
void forcePath(std::optional<VectorPath> path);
const char* pathName(VectorPath path);

// Of a kernel table compiled once per vector path, the active path's; nullptr on the scalar
// path.
template <class Kernels>
const Kernels* activeKernels(const Kernels& sse2, const Kernels& avx2, const Kernels& avx512) {
    switch (activePath()) {
    case VectorPath::Scalar:
        return nullptr;
    case VectorPath::Sse2:
        return &sse2;
    case VectorPath::Avx2:
        return &avx2;
    case VectorPath::Avx512:
        return &avx512;
    }
    return nullptr;
}

// Of one function written for the 512-bit path, one for the 256-bit path and one for every
// narrower path, the active path's.
template <class Function> Function widestOf(Function avx512, Function avx2, Function narrower) {
    switch (activePath()) {
    case VectorPath::Avx512:
        return avx512;
    case VectorPath::Avx2:
        return avx2;
    default:
        return narrower;
    }
}

// Forces a path for the life of the object, then restores the previous choice.
class ScopedPath {
public:
    explicit ScopedPath(VectorPath path);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    int previous_;
};

} // namespace tl::simd
