// Feeds the image loader binary PNM files on DevIL's road (seed it with P5 and P6 files of 8 and 16
// bits).
#include "loader_fuzz.h"

#include <array>

namespace {
constexpr std::array<const char*, 1> kExtensions{"act"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
