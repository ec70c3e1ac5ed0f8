// Windows icons, which FreeImage reads where its detection finds one.
#include "engine/image_io/readers/formats/formats.h"

#include <cstring>

namespace tl {

using namespace walk;

// A Windows icon's first picture: a PNG, or a bitmap header (its height counting the mask's
// rows too) with a palette and rows of pixels.
uint64_t IconCheck(const FileBytes& f, Declared& d) {
    uint8_t h[40];
    if (!f.read(0, h, 22) || le16(h + 4) == 0) return 0; // the reader decides
    const uint64_t offset = le32(h + 18);
    if (f.read(offset, h, 8) && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0)
        return EmbeddedPngCheck(f, offset + 8, d);
    if (!f.read(offset, h, 40)) return add(offset, 40);
    const int64_t width = int32_t(le32(h + 4)), height = int32_t(le32(h + 8)) / 2;
    const uint64_t bpp = le16(h + 14);
    if (width <= 0 || height <= 0 || bpp == 0 || bpp > 32) return add(offset, 40);
    d = {width, height, int32_t(bpp)};
    const uint64_t palette = bpp <= 8 ? uint64_t(4) << bpp : 0;
    const uint64_t pitch = (ceilDiv(uint64_t(width) * bpp, 8) + 3) & ~uint64_t(3);
    return add(add(offset + 40, palette), mul(pitch, uint64_t(height)));
}

} // namespace tl
