#pragma once
// Notices, in a decoder child, the first allocation its memory budget refuses. The budget is a
// limit the program set on the child's data; when a library's request for memory fails against
// it, the library may fail in any way (a message, a crash), so the child says so at once, before
// the library goes on, and the program can name the budget as the reason.
//
// Linked into the decoder, allocation_watch.cpp takes the place of the C library's allocating
// functions with thin ones over the C library's own, which only watch for a failure. Not built
// under AddressSanitizer, which owns the allocator there (and where no budget is set on memory).
#include <cstddef>

namespace tl {

// Called once, on the first refused request of `bytes` bytes: it must not allocate.
using AllocationRefused = void (*)(size_t bytes);
void WatchAllocations(AllocationRefused onRefused);

// Whether allocations are watched in this build.
bool AllocationsWatched();

} // namespace tl
