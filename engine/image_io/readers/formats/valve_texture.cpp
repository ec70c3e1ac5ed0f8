// Valve textures, which DevIL reads where it picks its reader by the content.
#include "engine/image_io/readers/formats/formats.h"

#include <cstring>

namespace tl {

using namespace walk;

// Valve textures (DevIL reads them): the picture, its largest level last, in a pixel format of
// half a byte a pixel at the least (DXT1).
uint64_t ValveTextureCheck(const FileBytes& f, Declared&) {
    uint8_t h[20];
    if (!f.read(0, h, sizeof h) || std::memcmp(h, "VTF", 4) != 0) return 0;
    return add(64, ceilDiv(mul(le16(h + 16), le16(h + 18)), 2));
}

} // namespace tl
