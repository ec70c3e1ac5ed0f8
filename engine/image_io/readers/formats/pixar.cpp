// Pixar pictures, read by DevIL.
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

// Pixar: a 1024-byte header whose height and width (little-endian 16-bit) lie at 416 and the
// kind of pixel at 424 (8 grey, 14 red green blue, 15 with alpha), then the pixels uncompressed,
// top row first. The reader makes the whole picture whatever the file holds of it.
uint64_t PixarCheck(const FileBytes& f, Declared& d) {
    constexpr uint64_t kHeader = 1024;
    uint8_t h[9];
    if (!f.read(416, h, sizeof h)) return kHeader;
    const uint64_t height = le16(h), width = le16(h + 2);
    uint64_t channels = 0;
    switch (h[8]) {
    case 0x08:
        channels = 1;
        break;
    case 0x0E:
        channels = 3;
        break;
    case 0x0F:
        channels = 4;
        break;
    default:
        return kHeader; // refused by the reader
    }
    d = {int64_t(width), int64_t(height), int32_t(8 * channels)};
    return add(kHeader, mul(mul(width, height), channels));
}

} // namespace tl
