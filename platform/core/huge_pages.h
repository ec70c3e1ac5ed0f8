#pragma once
// Large buffers on huge pages where the system gives them on request (transparent huge pages in
// "madvise" mode): a 48 MB picture filled for the first time then costs two dozen page faults
// instead of twelve thousand.
#include <cstddef>

namespace tl {

// Advice only, for fresh storage not yet touched: where the system has no huge pages to give,
// the storage stays as it was.
void AdviseHugePages(void* storage, std::size_t bytes);

} // namespace tl
