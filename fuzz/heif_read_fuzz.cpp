// Feeds the HEIF and AVIF reader malformed and cut files. Whatever the file holds, every byte of
// the picture's storage is written (read twice, into storage filled two ways, the pictures must
// agree, their fourth bytes 0), and a picture read is the size the reader says.
#include "engine/image_io/readers/heif_read.h"

#include <cstdint>
#include <vector>

namespace {

// Pictures up to a megapixel get storage: a header claiming more costs an input no more than its
// reading.
constexpr int64_t kMostPixels = int64_t(1) << 20;

tl::PictureRead readInto(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                         uint8_t fill) {
    return tl::ReadHeif(data, size, [&](int32_t w, int32_t h) -> uint8_t* {
        if (int64_t(w) * h > kMostPixels) return nullptr;
        pixels.assign(size_t(w) * size_t(h) * 4, fill);
        return pixels.data();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> a, b;
    const tl::PictureRead ra = readInto(data, size, a, 0x5A);
    const tl::PictureRead rb = readInto(data, size, b, 0xA5);
    if (ra.ok != rb.ok || ra.damage != rb.damage) __builtin_trap();
    if (!ra.ok) return 0;
    if (a != b || a.size() != size_t(ra.width) * size_t(ra.height) * 4) __builtin_trap();
    for (size_t i = 3; i < a.size(); i += 4)
        if (a[i] != 0) __builtin_trap();
    return 0;
}
