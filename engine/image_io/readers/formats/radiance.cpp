// Radiance HDR, which FreeImage reads where its detection finds one, and DevIL by the content.
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tl {

using namespace walk;

// Radiance HDR: text lines to an empty one, then "-Y height +X width" (FreeImage also takes
// "+X" first, with the numbers the same way round), then rows of red, green, blue and exponent:
// four bytes a pixel, or, for rows 8 to 32767 pixels wide, four header bytes and each channel in
// runs of at most 127 bytes in two.
uint64_t RadianceCheck(const FileBytes& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    std::string line;
    auto readLine = [&] {
        line.clear();
        uint8_t b = 0;
        while (walk.byte(pos, b) && b != '\n' && line.size() < 4096) {
            line += char(b);
            ++pos;
        }
        return walk.byte(pos++, b);
    };
    if (!readLine() || line.rfind("#?", 0) != 0) return 0;
    do {
        if (!readLine()) return 0;
    } while (!line.empty());
    if (!readLine()) return 0;
    int height = 0, width = 0;
    const bool standing = std::sscanf(line.c_str(), "-Y %d +X %d", &height, &width) == 2;
    if (!standing && std::sscanf(line.c_str(), "+X %d +Y %d", &height, &width) < 2) return 0;
    if (width <= 0 || height <= 0) return 0;
    auto pixels = [](uint64_t w, uint64_t h) {
        const uint64_t row = w < 8 || w > 0x7FFF ? mul(w, 4) : 4 + 8 * ceilDiv(w, 127);
        return mul(row, h);
    };
    // Readers may take the lying form's numbers the other way round: the fewer bytes of both.
    if (standing) d = {width, height, 32};
    return add(pos, standing ? pixels(uint64_t(width), uint64_t(height))
                             : std::min(pixels(uint64_t(width), uint64_t(height)),
                                        pixels(uint64_t(height), uint64_t(width))));
}

} // namespace tl
