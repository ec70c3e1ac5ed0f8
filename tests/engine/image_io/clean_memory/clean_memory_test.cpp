// The decoder's allocator, which replaces this binary's as it does the decoder's: no block, and
// nothing a library reads a little past a block, holds bytes that a freed block or a finished
// frame held before.
#include "engine/image_io/decoder/clean_memory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace tl {
namespace {

constexpr unsigned char kBright = 0xE7; // a byte no cleared memory or allocator word is made of

// Hides a pointer's origin from the optimizer, so reads through it happen as written.
template <class T> T* opaque(T* p) {
    asm volatile("" : "+r"(p));
    return p;
}

// The cleared bytes that follow a block of this size.
size_t slackOf(size_t size) {
    return size >= kCleanSlackFrom ? kCleanSlack : 0;
}

size_t brightBytes(const unsigned char* p, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += p[i] == kBright;
    return count;
}

// Whole words of bright bytes: what a freed block left uncleared shows as these, where the
// allocator's own words (sizes, addresses) may hold a bright byte by chance.
size_t brightWords(const unsigned char* p, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        count += word == 0xE7E7E7E7E7E7E7E7u;
    }
    return count;
}

struct Entry {
    const char* name;
    void* (*allocate)(size_t size);
    size_t alignment;
};

void* viaPosixMemalign(size_t size) {
    void* p = nullptr;
    return posix_memalign(&p, 256, size) == 0 ? p : nullptr;
}

const Entry kEntries[] = {
    {"malloc", [](size_t n) { return std::malloc(n); }, 16},
    {"calloc", [](size_t n) { return std::calloc(n, 1); }, 16},
    {"realloc of nothing", [](size_t n) { return std::realloc(nullptr, n); }, 16},
    {"realloc grown", [](size_t n) { return std::realloc(opaque(std::malloc(1)), n); }, 16},
    {"memalign", [](size_t n) { return memalign(64, n); }, 64},
    {"posix_memalign", viaPosixMemalign, 256},
    {"aligned_alloc", [](size_t n) { return aligned_alloc(4096, n); }, 4096},
    {"valloc", [](size_t n) { return valloc(n); }, 4096},
    {"operator new", [](size_t n) { return static_cast<void*>(::operator new[](n)); }, 16},
};

// Small blocks of the heap's bins, a block of the large bins, and blocks the allocator maps.
const size_t kSizes[] = {1,    24,     100,    kCleanSlackFrom - 1, kCleanSlackFrom, 1000, 5000,
                         200000, kCleanMappedFrom, size_t(48) << 20};

TEST(CleanMemory, EveryBlockComesClearedWhateverWasFreedBefore) {
    if (!CleanMemoryInstalled()) GTEST_SKIP() << "the sanitizers own the allocator here";
    for (const Entry& e : kEntries)
        for (const size_t size : kSizes) {
            // A block of the same size, bright to its slack's end, freed: the C library hands
            // such a block out again first.
            for (int round = 0; round < 3; ++round) {
                auto* used = static_cast<unsigned char*>(opaque(e.allocate(size)));
                ASSERT_NE(used, nullptr);
                std::memset(used, kBright, size + slackOf(size));
                std::free(used);
            }
            auto* p = static_cast<unsigned char*>(opaque(e.allocate(size)));
            ASSERT_NE(p, nullptr) << e.name << " " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % e.alignment, 0u) << e.name << " " << size;
            EXPECT_GE(malloc_usable_size(p), size) << e.name << " " << size;
            EXPECT_EQ(brightBytes(p, size + slackOf(size)), 0u) << e.name << " " << size;
            std::free(p);
        }
}

TEST(CleanMemory, AReadPastABlockFindsNothingOfAFreedNeighbour) {
    if (!CleanMemoryInstalled()) GTEST_SKIP() << "the sanitizers own the allocator here";
    // As in the decoder, freed memory stays mapped (else freed neighbours at the heap's top
    // would go back to the system, and the read with them).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    for (const size_t size : {size_t(40), size_t(1000), size_t(100000)}) {
        // Neighbours of a block are filled and freed while it stays, and a library's over-read
        // of it reaches into them. Blocks made one after another lie side by side once the free
        // lists they come from are used up: tries are kept until a block is followed closely.
        std::vector<unsigned char*> kept, next;
        unsigned char* first = nullptr;
        size_t reach = 0; // as far as those neighbours reach (the heap is mapped up to there)
        for (int attempt = 0; attempt < 256 && reach <= size; ++attempt) {
            for (unsigned char* p : next) kept.push_back(p);
            if (first) kept.push_back(first);
            first = static_cast<unsigned char*>(opaque(std::malloc(size)));
            next.clear();
            for (int i = 0; i < 4; ++i)
                next.push_back(static_cast<unsigned char*>(std::malloc(size)));
            for (unsigned char* p : next)
                if (p > first && size_t(p - first) < 8 * (size + slackOf(size) + 32))
                    reach = std::max(reach, size_t(p - first) + size);
        }
        for (unsigned char* p : kept) std::free(p);
        for (unsigned char* p : next) {
            std::memset(p, kBright, size);
            std::free(p);
        }
        ASSERT_GT(reach, size) << size << ": no block followed the first";
        EXPECT_EQ(brightWords(first, reach), 0u) << size;
        std::free(first);
    }
}

TEST(CleanMemory, ResizedBlocksKeepTheirBytesAndGrowCleared) {
    if (!CleanMemoryInstalled()) GTEST_SKIP() << "the sanitizers own the allocator here";
    for (const size_t from : {size_t(10), size_t(3000), kCleanMappedFrom + 5})
        for (const size_t to : {size_t(20), size_t(70000), size_t(3) << 20}) {
            auto* p = static_cast<unsigned char*>(std::malloc(from));
            for (size_t i = 0; i < from; ++i) p[i] = uint8_t(i % 199);
            auto* q = static_cast<unsigned char*>(opaque(std::realloc(p, to)));
            ASSERT_NE(q, nullptr);
            size_t kept = 0, cleared = 0;
            for (size_t i = 0; i < std::min(from, to); ++i) kept += q[i] == uint8_t(i % 199);
            for (size_t i = from; i < to; ++i) cleared += q[i] == 0;
            EXPECT_EQ(kept, std::min(from, to)) << from << " to " << to;
            EXPECT_EQ(cleared, to > from ? to - from : 0) << from << " to " << to;
            std::free(q);
        }
}

TEST(CleanMemory, RefusesWhatCannotBeMade) {
    if (!CleanMemoryInstalled()) GTEST_SKIP() << "the sanitizers own the allocator here";
    const size_t huge = SIZE_MAX - 8;
    errno = 0;
    EXPECT_EQ(std::malloc(opaque(&huge)[0]), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    const size_t half = size_t(1) << 33;
    EXPECT_EQ(std::calloc(opaque(&half)[0], half), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    void* p = nullptr;
    EXPECT_EQ(posix_memalign(&p, 24, 10), EINVAL);
    EXPECT_EQ(memalign(3, 10), nullptr);
    std::free(nullptr);
    EXPECT_EQ(std::realloc(std::malloc(10), 0), nullptr); // frees the block
}

// A frame of a finished call, bright, reaching deeper than the part cleared by hand; the address
// of its array is kept for the check.
constexpr size_t kFrameBytes = size_t(512) << 10;

__attribute__((noinline)) unsigned char* brightFrame() {
    unsigned char local[kFrameBytes];
    std::memset(opaque(local), kBright, sizeof local);
    return opaque(local);
}

__attribute__((noinline)) size_t brightLeftAt(unsigned char* where) {
    return brightWords(opaque(where), kFrameBytes);
}

TEST(CleanMemory, TheStackBelowIsClearedBetweenLoads) {
    if (!CleanMemoryInstalled()) GTEST_SKIP() << "the sanitizers own the allocator here";
    // Without the clearing, the finished frame's bytes are still there (which shows the check
    // reads the right place).
    EXPECT_GT(brightLeftAt(brightFrame()), kFrameBytes / 16);
    unsigned char* finished = brightFrame();
    ClearStackBelowHere();
    EXPECT_EQ(brightLeftAt(finished), 0u);
}

} // namespace
} // namespace tl
