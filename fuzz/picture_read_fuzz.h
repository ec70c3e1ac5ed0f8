#pragma once
// What the harnesses of the readers of bytes check, whichever reader: read twice, into storage
// filled two ways, a picture must agree with itself, be the size the reader says and have every
// fourth byte 0; two reads agree on whether the file was read and on its note.
#include "engine/image_io/readers/image_decode.h"

#include <cstdint>
#include <vector>

namespace fuzz {

// Pictures up to a megapixel get storage: a header claiming more costs an input no more than its
// reading.
constexpr int64_t kMostPixels = int64_t(1) << 20;

using BytesReader = tl::DecodeResult (*)(const uint8_t*, size_t, const tl::PixelTarget&);

inline tl::DecodeResult readInto(BytesReader read, const uint8_t* data, size_t size,
                                 std::vector<uint8_t>& pixels, uint8_t fill) {
    return read(data, size, [&](int32_t w, int32_t h) -> uint8_t* {
        if (int64_t(w) * h > kMostPixels) return nullptr;
        pixels.assign(size_t(w) * size_t(h) * 4, fill);
        return pixels.data();
    });
}

inline int checkReader(BytesReader read, const uint8_t* data, size_t size) {
    std::vector<uint8_t> a, b;
    const tl::DecodeResult ra = readInto(read, data, size, a, 0x5A);
    const tl::DecodeResult rb = readInto(read, data, size, b, 0xA5);
    if (ra.ok != rb.ok || ra.damage != rb.damage) __builtin_trap();
    if (!ra.ok) return 0;
    if (a != b || a.size() != size_t(ra.width) * size_t(ra.height) * 4) __builtin_trap();
    for (size_t i = 3; i < a.size(); i += 4)
        if (a[i] != 0) __builtin_trap();
    return 0;
}

} // namespace fuzz
