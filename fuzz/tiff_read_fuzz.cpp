// Feeds the decoder's TIFF reader (libtiff's, for the files FreeImage refuses or leaves as
// inks) malformed files, as the decoder hands them over: through a descriptor, mapped.
#include "engine/image_io/readers/tiff_read.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// The decoder program's bound on one allocation, as AddressSanitizer can give it here.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

namespace {

// Pictures up to a megapixel get storage; larger ones are refused as the decoder's block
// would refuse them when memory runs short, so that a header claiming a picture of a gigabyte
// costs an input no more than its reading.
constexpr int64_t kMostPixels = int64_t(1) << 20;

int file() {
    static const int fd = memfd_create("tiff-fuzz", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = file();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    std::vector<uint8_t> pixels;
    const tl::TiffRead r = tl::ReadTiffWithLibtiff(fd, size, [&](int32_t w, int32_t h) -> uint8_t* {
        if (int64_t(w) * h > kMostPixels) return nullptr;
        pixels.assign(size_t(w) * size_t(h) * 4, 0x5A); // not black: nothing may rely on it
        return pixels.data();
    });
    if (r.ok && (r.width <= 0 || r.height <= 0)) __builtin_trap();
    tl::TiffHoldsInks(fd, size);
    return 0;
}
