// Feeds the decoder program's second reader of BMP files (Qt's module) malformed files, as the
// decoder hands them over once FreeImage has refused them.
#include "engine/image_io/decoder/qt_bmp_module.h"

#include <vector>

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

namespace {
uint8_t* into(void* context, int32_t w, int32_t h) {
    auto* pixels = static_cast<std::vector<uint8_t>*>(context);
    pixels->assign(size_t(w) * size_t(h) * 4, 0);
    return pixels->data();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> pixels;
    TlQtBmpRead out{};
    tl_qt_read_bmp(data, size, int64_t(1) << 28, into, &pixels, &out);
    return 0;
}
