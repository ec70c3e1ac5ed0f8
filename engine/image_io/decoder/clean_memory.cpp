#include "engine/image_io/decoder/clean_memory.h"

#include "engine/image_io/decoder/address_sanitizer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>

namespace tl {

namespace {

constexpr size_t kPage = 4096;

// How deep below the frame that clears the stack a decode may have reached: the whole stack the
// limit allows but a margin for the frames above, at most kStackDepth.
constexpr size_t kStackDepth = size_t(8) << 20;
constexpr size_t kStackKept = size_t(512) << 10;

size_t stackToClear() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kStackDepth - kStackKept;
    if (limit.rlim_cur <= 2 * kStackKept) return 0;
    return std::min<size_t>(kStackDepth, size_t(limit.rlim_cur)) - kStackKept;
}

// Next to the clearing's own frames the stack is cleared by hand; further down its pages are
// handed back to the system, which gives cleared ones when they are touched again, so only the
// pages a decode touched cost anything.
constexpr size_t kNearBytes = size_t(64) << 10;

uintptr_t pageDown(uintptr_t a) {
    return a & ~uintptr_t(kPage - 1);
}

__attribute__((noinline)) void dropStackBelow(size_t depth) {
    auto* near = static_cast<unsigned char*>(__builtin_alloca(kNearBytes));
    asm volatile("" : : "r"(near) : "memory");
    const auto below = reinterpret_cast<uintptr_t>(near);
    if (depth <= kNearBytes || below < depth) return;
    // A page is left above the range for the frame of the call that drops it.
    const uintptr_t top = pageDown(below) - kPage;
    const uintptr_t bottom = pageDown(below - (depth - kNearBytes));
    // Pages below the stack's mapping are not there: the call fails for them alone.
    if (top > bottom) madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_DONTNEED);
}

__attribute__((noinline)) void clearStack(size_t bytes) {
    // A variable-length array sits right below this frame: clearing it clears what the
    // libraries' frames left there.
    auto* below = static_cast<unsigned char*>(__builtin_alloca(bytes));
    explicit_bzero(below, bytes);
    asm volatile("" : : "r"(below) : "memory");
}

// The same from a frame further down, whose cleared array covers the slots of the first
// clearing's own frame that it left as they were (padding between saved registers).
__attribute__((noinline)) void clearStackAgain(size_t bytes) {
    unsigned char cover[1024];
    explicit_bzero(cover, sizeof cover);
    asm volatile("" : : "r"(cover) : "memory");
    clearStack(bytes);
}

} // namespace

void ClearStackBelowHere() {
    static const size_t depth = stackToClear();
    if (depth == 0) return;
    dropStackBelow(depth);
    // By hand: the near part, the page left for the dropping call's frame, and a little more.
    const size_t nearby = std::min(depth, kNearBytes + 4 * kPage);
    clearStack(nearby);
    clearStackAgain(nearby);
}

#ifdef TL_ADDRESS_SANITIZER

bool CleanMemoryInstalled() {
    return false;
}

} // namespace tl

#else

bool CleanMemoryInstalled() {
    return true;
}

} // namespace tl

// The C library's own allocator, beneath ours.
extern "C" {
void* __libc_calloc(size_t count, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

using tl::kCleanMappedFrom;
using tl::kCleanSlack;
using tl::kCleanSlackFrom;

// Blocks with slack and blocks without must never be alike in size (usableSize tells them apart
// so): the C library rounds a block up by less than 64 bytes.
static_assert(kCleanSlack >= 64);

// A mapped block is preceded by a header of the same shape as the C library's chunk header: the
// word before the block is the mapping's length with the C library's "mapped" bit, the word
// before that our mark with the block's offset into its mapping. The C library's own mapped
// chunks keep a small offset there and its heap chunks lack the bit, so the two kinds never mix.
constexpr uint64_t kMappedBit = 2;
constexpr uint64_t kOurMark = 0x7E55A10C0C1E0000u;
constexpr uint64_t kOffsetBits = 0xFFFF;
constexpr size_t kHeader = 16; // keeps blocks 16-byte aligned
using tl::kPage;

struct MappedHeader {
    uint64_t markAndOffset;
    uint64_t lengthWord;
};

MappedHeader* headerOf(void* block) {
    return reinterpret_cast<MappedHeader*>(static_cast<unsigned char*>(block) - kHeader);
}

bool isOurMapping(void* block) {
    const MappedHeader* h = headerOf(block);
    return (h->lengthWord & kMappedBit) != 0 && (h->markAndOffset & ~kOffsetBits) == kOurMark;
}

unsigned char* mappingStart(void* block) {
    return static_cast<unsigned char*>(block) - (headerOf(block)->markAndOffset & kOffsetBits);
}

size_t mappingLength(void* block) {
    return size_t(headerOf(block)->lengthWord & ~uint64_t(kPage - 1));
}

// `size` plus its slack, or false when that overflows.
bool withSlack(size_t size, size_t& total) {
    return !__builtin_add_overflow(size, size >= kCleanSlackFrom ? kCleanSlack : 0, &total);
}

// A mapping of its own for a large block (`alignment` at most a page), cleared by the system.
void* mapBlock(size_t size, size_t alignment) {
    const size_t offset = std::max(kHeader, alignment);
    size_t length = 0;
    if (__builtin_add_overflow(size, offset + kCleanSlack + kPage - 1, &length)) return nullptr;
    length &= ~(kPage - 1);
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    // Pictures are large and written whole: huge pages take a few faults instead of thousands.
    madvise(start, length, MADV_HUGEPAGE);
    void* block = static_cast<unsigned char*>(start) + offset;
    MappedHeader* h = headerOf(block);
    h->markAndOffset = kOurMark | offset;
    h->lengthWord = uint64_t(length) | kMappedBit;
    return block;
}

// All the block's bytes, the slack included.
size_t blockBytes(void* block) {
    if (isOurMapping(block))
        return mappingLength(block) - size_t(static_cast<unsigned char*>(block) -
                                             mappingStart(block));
    // The C library's chunk: its size less its header (two words for a mapped chunk, one for a
    // chunk of the heap, whose next chunk's first word is the block's too).
    const uint64_t sizeWord = reinterpret_cast<const uint64_t*>(block)[-1];
    const size_t chunk = size_t(sizeWord & ~uint64_t(7));
    const size_t header = (sizeWord & kMappedBit) ? 16 : 8;
    return chunk > header ? chunk - header : 0;
}

// What the block may hold, the slack not counted. A block with slack holds at least
// kCleanSlackFrom + kCleanSlack bytes; one without, less than kCleanSlackFrom and the C library's
// rounding, which is far less.
size_t usableSize(void* block) {
    const size_t bytes = blockBytes(block);
    return bytes >= kCleanSlackFrom + kCleanSlack ? bytes - kCleanSlack : bytes;
}

void* cleanAlloc(size_t size, size_t alignment) {
    size_t total = 0;
    if (!withSlack(size, total)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = nullptr;
    if (size >= kCleanMappedFrom && alignment <= kPage) {
        block = mapBlock(size, alignment);
    } else if (alignment <= 16) {
        // calloc clears only what the C library cannot vouch for (memory fresh from the system
        // is already clear).
        block = __libc_calloc(1, total);
    } else {
        block = __libc_memalign(alignment, total);
        if (block) std::memset(block, 0, blockBytes(block));
    }
    if (!block) errno = ENOMEM;
    return block;
}

void cleanFree(void* block) {
    if (!block) return;
    if (isOurMapping(block)) {
        munmap(mappingStart(block), mappingLength(block));
        return;
    }
    // Whatever the block held goes now, before the C library lends its memory to anyone, the
    // slack included (a library may have written past its block).
    explicit_bzero(block, blockBytes(block));
    __libc_free(block);
}

bool powerOfTwo(size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

// The allocator's entry points, as the C library lets a program replace them.
extern "C" {

void* malloc(size_t size) {
    return cleanAlloc(size, 16);
}

void free(void* block) {
    cleanFree(block);
}

void* calloc(size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return cleanAlloc(total, 16);
}

void* realloc(void* block, size_t size) {
    if (!block) return cleanAlloc(size, 16);
    if (size == 0) {
        cleanFree(block);
        return nullptr;
    }
    if (size <= usableSize(block)) return block; // what lies past `size` is this block's own
    void* grown = cleanAlloc(size, 16);
    if (!grown) return nullptr;
    std::memcpy(grown, block, std::min(blockBytes(block), blockBytes(grown)));
    cleanFree(block);
    return grown;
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
    if (!powerOfTwo(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    return cleanAlloc(size, std::max<size_t>(alignment, 16));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = cleanAlloc(size, std::max<size_t>(alignment, 16));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    return cleanAlloc(size, kPage);
}

void* pvalloc(size_t size) {
    size_t rounded = 0;
    if (__builtin_add_overflow(size, kPage - 1, &rounded)) {
        errno = ENOMEM;
        return nullptr;
    }
    return cleanAlloc(rounded & ~(kPage - 1), kPage);
}

size_t malloc_usable_size(void* block) {
    return block ? usableSize(block) : 0;
}

} // extern "C"

#endif
