// Sun raster files, read by FreeImage (and by DevIL, by the content).
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"

#include <algorithm>
#include <cstring>

namespace tl {

using namespace walk;

namespace {

constexpr uint32_t kMagic = 0x59a66a95u;

// What a header says: the picture, its coding, where its data starts, and the bytes of a row
// as the reader takes them (its row length in 16 bits, padded to an even count).
struct SunHeader {
    bool found = false;
    uint64_t width = 0, height = 0, depth = 0, type = 0, mapType = 0, start = 0;
    uint64_t rowBytes = 0; // run-length rows: 0 where the depth is not read
    // A row of 1 or 8 bits longer than 65,535 bytes: the reader reads only its length's low 16
    // bits of each row, and makes up the rest.
    bool rowsCut = false;
};

SunHeader sunHeader(const FileBytes& f) {
    SunHeader s;
    uint8_t h[32];
    if (!f.read(0, h, 32) || be32(h) != kMagic) return s;
    s.found = true;
    s.width = be32(h + 4);
    s.height = be32(h + 8);
    s.depth = be32(h + 12);
    s.type = be32(h + 20);
    s.mapType = be32(h + 24);
    s.start = add(32, be32(h + 28));
    const uint64_t whole = s.depth == 1 ? ceilDiv(s.width, 8) : s.width;
    const uint64_t line = uint16_t(whole);
    s.rowsCut = (s.depth == 1 || s.depth == 8) && line != whole;
    const uint64_t pixels = s.depth == 1 || s.depth == 8     ? line
                            : s.depth == 24 || s.depth == 32 ? mul(s.width, s.depth / 8)
                                                             : 0;
    if (pixels != 0) s.rowBytes = add(pixels, line & 1);
    return s;
}

// Sun raster rows, run-length coded: 0x80, a count n and a byte make n + 1 of that byte (0x80 0
// makes one 0x80); any other byte is itself: at most 256 bytes for every 3. The bytes of the
// rows the file holds whole, up to one past `rows` (more than that: the runs pass the rows'
// end). A run whose byte the file ends before makes nothing.
uint64_t sunRasterMade(const FileBytes& f, uint64_t start, uint64_t rows) {
    Walker walk(f);
    uint64_t pos = start, made = 0;
    uint8_t b = 0, n = 0;
    while (made < rows && walk.byte(pos, b)) {
        if (b != 0x80) {
            ++made;
            ++pos;
        } else if (!walk.byte(pos + 1, n) || (n != 0 && !walk.byte(pos + 2, b))) {
            break;
        } else {
            made += n == 0 ? 1 : uint64_t(n) + 1;
            pos += n == 0 ? 2 : 3;
        }
    }
    return made;
}

} // namespace

// FreeImage's reader keeps the run it is in from one file to the next, so runs that pass the
// rows' end would begin the next such file with this one's byte: that file is refused. Where the
// runs end first, the reader repeats the last byte it read without a word: the walk says so, and
// the pixels it made up are made black (SunRasterFixPixels).
uint64_t SunRasterCheck(const FileBytes& f, Declared& d) {
    const SunHeader s = sunHeader(f);
    if (!s.found) return 32;
    d = {int64_t(s.width), int64_t(s.height), int32_t(s.depth)};
    if (s.rowsCut && s.type <= 5) return kNeverEnough;
    // FreeImage's reader writes a colour map of a picture of more than 8 bits into the palette
    // such a picture does not have, through a null pointer.
    if (s.mapType == 1 && s.depth > 8) return kNeverEnough;
    if (s.type == 2) {
        if (s.rowBytes == 0) return s.start; // not read
        const uint64_t rows = mul(s.rowBytes, s.height);
        const uint64_t made = sunRasterMade(f, s.start, rows);
        if (made > rows) return kNeverEnough;
        if (made < rows) d.damage = "The file ends before its last pixels";
        return add(s.start, ceilDiv(mul(rows, 3), 256));
    }
    // FreeImage reads the kinds converted from TIFF and IFF (4 and 5) as uncompressed rows.
    if (s.type > 5) return s.start; // not read
    const uint64_t row = mul(ceilDiv(mul(s.width, s.depth), 16), 2);
    return add(s.start, mul(row, s.height));
}

void SunRasterFixPixels(Decode& d, uint8_t* pixels, int32_t width, int32_t height, std::string&) {
    const FileBytes f(d.fd, d.size);
    const SunHeader s = sunHeader(f);
    if (s.type != 2 || s.rowBytes == 0 || s.width != uint64_t(width) ||
        s.height != uint64_t(height))
        return;
    const uint64_t made = sunRasterMade(f, s.start, mul(s.rowBytes, s.height));
    // The pixels whose bytes row y holds whole, of its first `held` bytes.
    auto whole = [&](uint64_t held) {
        return s.depth == 1 ? held * 8 : s.depth == 8 ? held : held / (s.depth / 8);
    };
    for (uint64_t y = 0; y < s.height; ++y) {
        const uint64_t rowStart = y * s.rowBytes;
        const uint64_t held = made > rowStart ? std::min(made - rowStart, s.rowBytes) : 0;
        const uint64_t from = std::min<uint64_t>(whole(held), s.width);
        std::memset(pixels + (y * s.width + from) * 4, 0, size_t(s.width - from) * 4);
    }
}

// DevIL's reader takes a colour map's three planes (the reds, the greens, the blues) for colours
// of three bytes each, so it paints every picture of a colour map in wrong colours.
bool SunRasterByContent(Decode& d) {
    const SunHeader s = sunHeader(FileBytes(d.fd, d.size));
    if (!s.found) return false;
    PlanFreeImage(d, FormatOfFreeImage(FIF_RAS), FIF_RAS, 0);
    return true;
}

} // namespace tl
