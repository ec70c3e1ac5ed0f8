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

// How deep below the frame that clears the stack a decode may have reached: the libraries'
// deepest frames, with room to spare, within the stack's limit.
constexpr size_t kStackDepth = size_t(4) << 20;
constexpr size_t kStackKept = size_t(256) << 10; // left for the frames above and signal frames

size_t stackToClear() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kStackDepth;
    if (limit.rlim_cur <= 2 * kStackKept) return 0;
    return std::min<size_t>(kStackDepth, size_t(limit.rlim_cur) - 2 * kStackKept);
}

__attribute__((noinline)) void clearStack(size_t bytes) {
    if (bytes == 0) return;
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
    clearStack(bytes > sizeof cover ? bytes - sizeof cover : 0);
}

} // namespace

void ClearStackBelowHere() {
    static const size_t depth = stackToClear();
    clearStack(depth);
    clearStackAgain(depth);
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

// A mapped block is preceded by a header of the same shape as the C library's chunk header: the
// word before the block is the mapping's length with the C library's "mapped" bit, the word
// before that our mark with the block's offset into its mapping. The C library's own mapped
// chunks keep a small offset there and its heap chunks lack the bit, so the two kinds never mix.
constexpr uint64_t kMappedBit = 2;
constexpr uint64_t kOurMark = 0x7E55A10C0C1E0000u;
constexpr uint64_t kOffsetBits = 0xFFFF;
constexpr size_t kHeader = 16; // keeps blocks 16-byte aligned
constexpr size_t kPage = 4096;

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

// `size` plus the slack, or false when that overflows.
bool withSlack(size_t size, size_t& total) {
    return !__builtin_add_overflow(size, kCleanSlack, &total);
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

// What the block may hold, the slack not counted.
size_t usableSize(void* block) {
    const size_t bytes = blockBytes(block);
    return bytes > kCleanSlack ? bytes - kCleanSlack : bytes;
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
