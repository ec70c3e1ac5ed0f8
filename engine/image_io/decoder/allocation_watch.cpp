#include "engine/image_io/decoder/allocation_watch.h"

#include "engine/image_io/decoder/address_sanitizer.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace tl {

namespace {

std::atomic<AllocationRefused> watcher{nullptr};

} // namespace

void WatchAllocations(AllocationRefused onRefused) {
    watcher.store(onRefused);
}

#ifdef TL_ADDRESS_SANITIZER

bool AllocationsWatched() {
    return false;
}

} // namespace tl

#else

bool AllocationsWatched() {
    return true;
}

} // namespace tl

// The C library's allocator, beneath ours.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

// The block, after telling the watcher (once) when a request of some size was refused.
void* watched(void* block, size_t bytes) {
    if (!block && bytes > 0)
        if (const tl::AllocationRefused onRefused = tl::watcher.exchange(nullptr)) {
            const int error = errno;
            onRefused(bytes);
            errno = error;
        }
    return block;
}

bool powerOfTwo(size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

// The allocating entry points, as the C library lets a program replace them; free and the rest
// stay the C library's, which owns every block.
extern "C" {

void* malloc(size_t size) {
    return watched(__libc_malloc(size), size);
}

void* calloc(size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return watched(__libc_calloc(count, size), total);
}

void* realloc(void* block, size_t size) {
    void* grown = __libc_realloc(block, size);
    return block && size == 0 ? grown : watched(grown, size);
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void* memalign(size_t alignment, size_t size) {
    return watched(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (!block && size > 0) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    return watched(__libc_valloc(size), size);
}

void* pvalloc(size_t size) {
    return watched(__libc_pvalloc(size), size);
}

} // extern "C"

#endif
