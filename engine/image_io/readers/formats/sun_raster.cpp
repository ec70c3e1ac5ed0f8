// Sun raster files, read by FreeImage (and by DevIL, by the content).
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

namespace {

// Sun raster rows, run-length coded: 0x80, a count n and a byte make n + 1 of that byte (0x80 0
// makes one 0x80); any other byte is itself: at most 256 bytes for every 3. FreeImage's reader
// keeps the run it is in from one file to the next, so runs that pass the rows' end would begin the
// next such file with this one's byte: that file is refused. Where the runs end first, the reader
// repeats the last byte it read without a word: the walk says so.
uint64_t sunRasterRuns(const FileBytes& f, uint64_t start, uint64_t rows, Declared& d) {
    Walker walk(f);
    uint64_t pos = start, made = 0;
    uint8_t b = 0, n = 0;
    while (made < rows && walk.byte(pos, b)) {
        if (b != 0x80) {
            ++made;
            ++pos;
        } else if (!walk.byte(pos + 1, n)) {
            break;
        } else {
            made += n == 0 ? 1 : uint64_t(n) + 1;
            pos += n == 0 ? 2 : 3;
        }
    }
    if (made > rows) return kNeverEnough;
    if (made < rows) d.damage = "The file ends before its last pixels";
    return add(start, ceilDiv(mul(rows, 3), 256));
}

} // namespace

uint64_t SunRasterCheck(const FileBytes& f, Declared& d) {
    uint8_t h[32];
    if (!f.read(0, h, 32)) return 32;
    if (be32(h) != 0x59a66a95u) return 32;
    const uint64_t width = be32(h + 4), height = be32(h + 8), depth = be32(h + 12);
    d = {int64_t(width), int64_t(height), int32_t(depth)};
    const uint32_t type = be32(h + 20);
    const uint64_t start = add(32, be32(h + 28));
    if (type == 2) {
        // The bytes the reader takes a row, as it works them out (its row length in 16 bits).
        const uint64_t line = uint16_t(depth == 1 ? ceilDiv(width, 8) : width);
        const uint64_t pixels = depth == 1 || depth == 8     ? line
                                : depth == 24 || depth == 32 ? mul(width, depth / 8)
                                                             : 0;
        if (pixels == 0) return start; // not read
        return sunRasterRuns(f, start, mul(add(pixels, line & 1), height), d);
    }
    if (type != 0 && type != 1 && type != 3) return start; // not read
    const uint64_t row = mul(ceilDiv(mul(width, depth), 16), 2);
    return add(start, mul(row, height));
}

} // namespace tl
