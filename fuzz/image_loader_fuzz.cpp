// Feeds the image loader malformed files on the FreeImage road.
#include "loader_fuzz.h"

#include <array>

namespace {
// The first byte picks by remainder among these 27 extensions, so byte 30 gives "jpg" (30 % 27 =
// 3).
constexpr std::array<const char*, 27> kExtensions{
    "bmp", "cut", "iff",  "jpg", "koa", "lbm",  "mng", "pcd",   "pcx",
    "png", "psd", "ras",  "tga", "tif", "wbmp", "pbm", "pgm",   "ppm",
    "jng", "xpm", "jpeg", "pdd", "vda", "icb",  "vst", "targa", "tiff"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    return 0;
}

// Writes the rest of the input under the picked extension and loads it; a crash or sanitizer
// report is what counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
