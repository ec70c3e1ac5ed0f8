// X pixmaps, read by FreeImage (DevIL's reader crashes on valid files).
#include "engine/image_io/readers/formats/formats.h"

#include <cstdio>
#include <string>

namespace tl {

using namespace walk;

// XPM, as FreeImage reads it: after the first '{', a quoted "width height colours
// characters-per-pixel", then the colours and the rows, each pixel its characters.
uint64_t XpmCheck(const FileBytes& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    uint8_t b = 0;
    auto find = [&](uint8_t c) {
        while (walk.byte(pos, b) && b != c) ++pos;
        return pos++ < f.size();
    };
    if (!find('{') || !find('"')) return 0;
    std::string info;
    while (walk.byte(pos, b) && b != '"' && info.size() < 256) {
        info += char(b);
        ++pos;
    }
    long long width = 0, height = 0, colours = 0, chars = 0;
    if (std::sscanf(info.c_str(), "%lld %lld %lld %lld", &width, &height, &colours, &chars) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || chars <= 0)
        return 0; // the reader refuses it
    d = {width, height};
    return add(pos, mul(mul(uint64_t(width), uint64_t(height)), uint64_t(chars)));
}

} // namespace tl
