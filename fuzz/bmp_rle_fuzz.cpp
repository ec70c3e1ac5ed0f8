// Feeds our walk of run-length BMP files malformed files, each read twice into storage that holds
// different bytes before: the two pictures must be the same, every byte written and the fourth
// byte of each pixel zero, whatever the file. Pictures over 2^20 pixels are refused by the
// storage, so the walk is fuzzed rather than the clearing of large pictures (the loader's road,
// bmp_road_fuzz, takes those).
#include "engine/image_io/readers/bmp_rle.h"

#include <cstring>
#include <vector>

namespace {
constexpr size_t kMaxPixels = size_t(1) << 20;

tl::RunLengthBmpRead readOver(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                              uint8_t before) {
    return tl::ReadRunLengthBmp(data, size, [&](int32_t w, int32_t h) -> uint8_t* {
        if (size_t(w) * size_t(h) > kMaxPixels) return nullptr;
        pixels.assign(size_t(w) * size_t(h) * 4, before);
        return pixels.data();
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> a, b;
    const tl::RunLengthBmpRead first = readOver(data, size, a, 0x00);
    const tl::RunLengthBmpRead second = readOver(data, size, b, 0xFF);
    if (first.ok != second.ok || first.damage != second.damage) __builtin_trap();
    if (!first.ok) return 0;
    if (a != b) __builtin_trap();
    for (size_t i = 3; i < a.size(); i += 4)
        if (a[i] != 0) __builtin_trap();
    return 0;
}
