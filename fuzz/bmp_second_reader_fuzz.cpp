// Feeds the decoder program's second reader of BMP files (Qt's) malformed files, as the decoder
// hands them over once FreeImage has refused them.
#include "engine/image_io/decoder/qt_bmp_reader.h"

#include <vector>

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::PrepareQtBmpReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> pixels;
    tl::ReadBmpWithQt(data, size, [&](int32_t w, int32_t h) -> uint8_t* {
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
        return pixels.data();
    });
    return 0;
}
