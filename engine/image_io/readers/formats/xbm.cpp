// X bitmaps, which FreeImage reads where its detection finds one.
#include "engine/image_io/readers/formats/formats.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tl {

using namespace walk;

// X bitmaps, as FreeImage reads them: lines of "#define name_width n" (and _height) up to the
// array's declaration ("static char", "static unsigned char", or the old "static short"), then
// each byte of the rows (padded to whole bytes, and to 16 bits a row in the old form for some
// widths) as a hexadecimal number after an 'x'. The reader looks for each 'x' until it finds one,
// and past the end of the file finds none for ever: a file holding too few is refused.
uint64_t XbmCheck(const FileBytes& f, Declared& d) {
    Walker walk(f);
    uint64_t pos = 0;
    long long width = -1, height = -1;
    bool shorts = false, declared = false;
    std::string line;
    while (!declared && pos < f.size()) {
        line.clear();
        uint8_t b = 0;
        while (walk.byte(pos, b) && b != '\n' && line.size() < 2048) {
            line += char(b);
            ++pos;
        }
        ++pos;
        char name[2048];
        long long v = 0;
        if (std::sscanf(line.c_str(), "#define %2047s %lld", name, &v) == 2) {
            v = int32_t(uint32_t(uint64_t(v))); // the reader keeps the number in an int
            const char* suffix = std::strrchr(name, '_');
            suffix = suffix ? suffix + 1 : name;
            if (std::strcmp(suffix, "width") == 0) width = v;
            if (std::strcmp(suffix, "height") == 0) height = v;
        } else if (std::sscanf(line.c_str(), "static short %2047s = {", name) == 1) {
            shorts = declared = true;
        } else if (std::sscanf(line.c_str(), "static char %2047s = {", name) == 1 ||
                   std::sscanf(line.c_str(), "static unsigned char %2047s = {", name) == 1) {
            declared = true;
        }
    }
    if (!declared || width <= 0 || height <= 0) return 0; // the reader refuses it
    d = {width, height, 1};
    const uint64_t padding = shorts && width % 16 >= 1 && width % 16 <= 8 ? 1 : 0;
    const uint64_t bytes = mul(uint64_t(width + 7) / 8 + padding, uint64_t(height));
    const uint64_t numbers = shorts ? ceilDiv(bytes, 2) : bytes;
    uint64_t found = 0;
    uint8_t b = 0;
    for (; found < numbers && walk.byte(pos, b); ++pos) found += b == 'x';
    return found < numbers ? kNeverEnough : 0;
}

} // namespace tl
