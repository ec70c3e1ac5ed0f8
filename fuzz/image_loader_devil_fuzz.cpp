// Feeds the image loader malformed files on the DevIL road.
#include "loader_fuzz.h"

#include <array>

namespace {
// The input's first byte picks one of these 18 extensions by remainder: byte 24 gives "dds" (24 %
// 18 = 6).
constexpr std::array<const char*, 18> kExtensions{"psp", "pic", "pix", "pxr",  "raw", "dcx",
                                                  "dds", "lif", "wal", "mdl",  "oil", "lmp",
                                                  "sgi", "bw",  "rgb", "rgba", "act", "pal"};
} // namespace

// Reads TL_LOADER_ISOLATED and sets the decoder time limit once, before any input is loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
