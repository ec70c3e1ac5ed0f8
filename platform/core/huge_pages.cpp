/*
 * Advises huge pages only for the whole 2 MB pages inside the buffer. Buffers smaller than one
 * such page, and ranges whose end would wrap, are left alone.
 */
#include "platform/core/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace tl {

void AdviseHugePages(void* storage, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(storage);
    if (!storage || bytes < kHugePage || start > UINTPTR_MAX - bytes) return;
    // The start is rounded up and the end down.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace tl
