// Dr. Halo pictures (".cut"), read by FreeImage (and by DevIL, by the content).
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

// Dr. Halo CUT: a 6-byte header, then lines, each after a 2-byte length the reader skips, walked
// as FreeImage walks them: a zero code ends a line. The reader never checks that a line is left,
// so runs after the last line ends would be written below its bitmap.
uint64_t DrHaloCheck(const FileBytes& f, Declared& d) {
    uint8_t h[6];
    if (!f.read(0, h, 6)) return 6;
    const uint64_t width = le16(h), height = le16(h + 2);
    d = {int64_t(width), int64_t(height), 8};
    const uint64_t pixels = width * height;
    Walker walk(f);
    uint64_t pos = 8, line = 0, done = 0;
    uint8_t code = 0;
    while (done < pixels && walk.byte(pos++, code)) {
        if (code == 0) {
            ++line;
            pos += 2;
            continue;
        }
        if (line >= height) return kNeverEnough;
        const uint64_t count = code & 0x7F;
        pos += code & 0x80 ? 1 : count;
        done += count;
    }
    // The reader fails where the file ends first, once it has made and cleared the whole
    // picture: it is spared that.
    return done < pixels ? kNeverEnough : 6;
}

} // namespace tl
