// Feeds the image loader files of one kind, named by its extension in TL_FUZZ_EXTENSION ("jpg",
// "act", "dds", ...): a run spent on one road, seeded with files of that kind (JPEG files with
// EXIF blocks, binary PNM files of 8 and 16 bits under a name DevIL reads by content, DirectDraw
// surfaces). Without it, every input is a JPEG file.
#include "loader_fuzz.h"

#include <array>

namespace {
std::array<const char*, 1> extension{"jpg"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    if (const char* chosen = std::getenv("TL_FUZZ_EXTENSION"); chosen && *chosen)
        extension[0] = chosen;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, extension);
    return 0;
}
