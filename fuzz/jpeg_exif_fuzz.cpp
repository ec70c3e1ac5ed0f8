// Feeds the image loader JPEG files on FreeImage's road, EXIF blocks above all (seed it with JPEG
// files that hold one).
#include "loader_fuzz.h"

#include <array>

namespace {
constexpr std::array<const char*, 1> kExtensions{"jpg"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
