// Feeds the image loader DirectDraw surfaces on DevIL's road.
#include "loader_fuzz.h"

#include <array>

namespace {
constexpr std::array<const char*, 1> kExtensions{"dds"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
