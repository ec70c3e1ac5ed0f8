// GIF, which FreeImage reads where its detection finds one, and DevIL where it picks its reader by
// the content. (GIF files named so are read by the program's own picture loader, not here.)
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <cstring>

namespace tl {

using namespace walk;

// GIF: each picture's LZW codes are at least its least code size plus one bit long, and a code
// stands for at most as many pixels as its table has entries, 4096. Every picture is checked
// (DevIL reads them all); what the data of each lacks is added up.
uint64_t GifCheck(const FileBytes& f, Declared& d) {
    uint8_t h[13];
    if (!f.read(0, h, 13) || std::memcmp(h, "GIF", 3) != 0) return 0;
    uint64_t pos = 13;
    if (h[10] & 0x80) pos += uint64_t(3) << ((h[10] & 7) + 1);
    Walker walk(f);
    // Sub-blocks from `pos` to the empty one: their data bytes.
    auto subBlocks = [&](uint64_t& at) {
        uint64_t data = 0;
        uint8_t n = 0;
        while (walk.byte(at, n) && n != 0) {
            data += std::min<uint64_t>(n, f.size() - std::min(at + 1, f.size()));
            at += 1 + uint64_t(n);
        }
        ++at;
        return data;
    };
    uint64_t lacking = 0;
    bool first = true;
    for (uint8_t b = 0; walk.byte(pos, b);) {
        if (b == 0x21) {
            pos += 2;
            subBlocks(pos);
            continue;
        }
        if (b != 0x2C || !walk.bytes(pos, h, 10)) break;
        const uint64_t pixels = mul(le16(h + 5), le16(h + 7));
        if (first) d = {int64_t(le16(h + 5)), int64_t(le16(h + 7)), 8};
        first = false;
        pos += 10;
        if (h[9] & 0x80) pos += uint64_t(3) << ((h[9] & 7) + 1);
        uint8_t codeSize = 0;
        if (!walk.byte(pos++, codeSize)) codeSize = 0;
        const uint64_t data = subBlocks(pos);
        const uint64_t needs = ceilDiv(mul(pixels, uint64_t(codeSize) + 1), 8 * 4096);
        if (needs > data) lacking = add(lacking, needs - data);
    }
    return lacking == 0 ? 0 : add(f.size(), lacking);
}

uint64_t GifDevilCheck(const FileBytes& f, Declared& d) {
    const uint64_t bytes = GifCheck(f, d);
    // DevIL gives the size of the logical screen, which the check does not read.
    d.width = d.height = 0;
    return bytes;
}

} // namespace tl
