/*
 * Asks the processor once which vector path it runs and keeps a process-wide forced choice in an
 * atomic. activePath reads both and caps the forced path at the offered one. forcePath sets that
 * choice, and ScopedPath sets it for a scope and then puts the old value back.
 */
#include "engine/filters/vector_path.h"

#include <algorithm>
#include <atomic>

namespace tl::simd {
namespace {

VectorPath detect() {
    __builtin_cpu_init();
    // The compiler's test includes the operating system's saving of the wide registers.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512bitalg"))
        return VectorPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return VectorPath::Avx2;
    // Detection never returns Scalar; only forcing reaches it.
    return VectorPath::Sse2;
}

// -1: no path forced.
std::atomic<int> forced{-1};

} // namespace

VectorPath offeredPath() {
    // A function-local static, so detect runs once, on the first call.
    static const VectorPath offered = detect();
    return offered;
}

VectorPath activePath() {
    const int f = forced.load(std::memory_order_relaxed);
    const VectorPath offered = offeredPath();
    // For example, Avx512 forced on an Avx2 processor gives min(3, 2), which is Avx2.
    return f < 0 ? offered : std::min(VectorPath(f), offered);
}

std::vector<VectorPath> offeredPaths() {
    std::vector<VectorPath> paths;
    // Relies on the enum counting up from Scalar at 0. With Avx2 offered this yields Scalar, Sse2
    // and Avx2.
    for (int p = 0; p <= int(offeredPath()); ++p) paths.push_back(VectorPath(p));
    return paths;
}

void forcePath(std::optional<VectorPath> path) {
    forced.store(path ? int(*path) : -1, std::memory_order_relaxed);
}

const char* pathName(VectorPath path) {
    switch (path) {
    case VectorPath::Scalar:
        return "scalar";
    case VectorPath::Sse2:
        return "sse2";
    case VectorPath::Avx2:
        return "avx2";
    case VectorPath::Avx512:
        return "avx512";
    }
    return "?";
}

// The old choice is read before forcing, so nested scopes unwind in reverse order.
ScopedPath::ScopedPath(VectorPath path) : previous_(forced.load()) {
    forcePath(path);
}

ScopedPath::~ScopedPath() {
    forced.store(previous_);
}

} // namespace tl::simd
