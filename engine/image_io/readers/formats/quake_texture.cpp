// Quake II textures (".wal"), read by DevIL.
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

// A Quake II texture: a 100-byte header (a name, the size, the offsets of four mip levels, each
// half the size of the one before), then the levels, one byte a pixel, where the offsets say.
// DevIL fails, and frees twice, on a level of no pixels too.
uint64_t QuakeTextureCheck(const FileBytes& f, Declared& d) {
    constexpr uint64_t kHeader = 100;
    uint8_t h[56] = {};
    if (!f.read(0, h, sizeof h)) return kHeader;
    const uint32_t width = le32(h + 32), height = le32(h + 36);
    d = {width, height, 8};
    if ((width >> 3) == 0 || (height >> 3) == 0) return kNeverEnough;
    uint64_t needs = kHeader;
    for (int level = 0; level < 4; ++level) {
        const uint64_t end =
            add(le32(h + 40 + 4 * level), mul(uint64_t(width) >> level, uint64_t(height) >> level));
        if (end > needs) needs = end;
    }
    return needs;
}

} // namespace tl
