// Radiance HDR, read by FreeImage (and by DevIL where it finds one by the content): run-length
// RGBE rows, their floating-point colours tone-mapped to 8 bits by the bridge.
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tl {

using namespace walk;

namespace {

// The header: text lines to an empty one, then the size line, "-Y height +X width" (FreeImage
// also takes "+X" first, putting the first number in its height all the same).
struct Layout {
    bool radiance = false; // the signature, "#?"
    bool found = false, standing = false;
    uint64_t start = 0;            // the first row's first byte
    int64_t first = 0, second = 0; // the size line's numbers
};

Layout layoutOf(const FileBytes& f) {
    Layout l;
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
    if (!readLine() || line.rfind("#?", 0) != 0) return l;
    l.radiance = true;
    do {
        if (!readLine()) return l;
    } while (!line.empty());
    if (!readLine()) return l;
    // Read wide: an int's overflow would leave the readers' own parse of it undefined.
    long long a = 0, b = 0;
    l.standing = std::sscanf(line.c_str(), "-Y %lld +X %lld", &a, &b) == 2;
    if (!l.standing && std::sscanf(line.c_str(), "+X %lld +Y %lld", &a, &b) < 2) return l;
    if (a <= 0 || b <= 0 || a > INT32_MAX || b > INT32_MAX) return l;
    l.found = true;
    l.start = pos;
    l.first = a;
    l.second = b;
    return l;
}

// The bytes rows of this width take: four a pixel, or, for rows 8 to 32767 pixels wide, four
// header bytes and each channel in runs of at most 127 bytes in two.
uint64_t leastRowBytes(uint64_t w, uint64_t h) {
    const uint64_t row = w < 8 || w > 0x7FFF ? mul(w, 4) : 4 + 8 * ceilDiv(w, 127);
    return mul(row, h);
}

// The rows the file holds whole, as FreeImage reads them (`height` rows of `width` pixels from
// `at`): a row of flat pixels, four bytes each, or one of runs (2, 2 and the width, then each
// channel's runs: a count over 128 repeats the next byte, one up to 128 lists that many). A row
// that is not of runs makes it and every later row flat; one whose runs pass its end stops the
// reading there.
uint64_t wholeRows(const FileBytes& f, uint64_t at, uint64_t width, uint64_t height) {
    Walker walk(f);
    bool flat = width < 8 || width > 0x7FFF;
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t h[4];
        if (!flat && (!walk.bytes(at, h, 4) || h[0] != 2 || h[1] != 2 || (h[2] & 0x80) ||
                      (uint64_t(h[2]) << 8 | h[3]) != width)) {
            if (!walk.bytes(at, h, 4)) return y;
            flat = true;
        }
        if (flat) {
            const uint64_t bytes = mul(width, 4);
            if (f.size() < at || f.size() - at < bytes) return y;
            at += bytes;
            continue;
        }
        at += 4;
        for (int channel = 0; channel < 4; ++channel)
            for (uint64_t x = 0; x < width;) {
                uint8_t count = 0;
                if (!walk.byte(at, count) || count == 0) return y;
                const bool run = count > 128;
                const uint64_t n = run ? count - 128u : count;
                if (n > width - x) return y;
                at += run ? 2 : 1 + n;
                if (at > f.size()) return y;
                x += n;
            }
    }
    return height;
}

} // namespace

// The picture is declared at the depth FreeImage holds it, three 32-bit floats a pixel. Readers
// may take the lying form's numbers the other way round: its rows are bounded by the fewer bytes
// of both. A file that ends before its last row reads with the note (FreeImage reads the rows it
// holds and leaves the rest).
uint64_t RadianceCheck(const FileBytes& f, Declared& d) {
    const Layout l = layoutOf(f);
    // A signature without a size line the readers read alike: FreeImage took a size beyond an
    // int's as a negative one, and wrote outside its bitmap.
    if (!l.found) return l.radiance ? kNeverEnough : 0;
    const auto a = uint64_t(l.first), b = uint64_t(l.second);
    if (l.standing) d = {l.second, l.first, 96};
    if (wholeRows(f, l.start, b, a) < a) d.damage = kEndsEarly;
    return add(l.start, l.standing ? leastRowBytes(b, a)
                                   : std::min(leastRowBytes(b, a), leastRowBytes(a, b)));
}

// The rows after the last whole one black, before the picture is tone-mapped: FreeImage leaves
// them as its memory was, which the mapping would also take for light.
bool RadianceFixUp(Decode& d, FIBITMAP* dib) {
    if (d.needs.damage.empty() || FreeImage_GetImageType(dib) != FIT_RGBF) return false;
    const FileBytes f(d.fd, d.size);
    const Layout l = layoutOf(f);
    const uint64_t height = FreeImage_GetHeight(dib);
    if (!l.found || uint64_t(l.first) != height) return false;
    const uint64_t whole = wholeRows(f, l.start, uint64_t(l.second), height);
    const size_t rowBytes = size_t(FreeImage_GetWidth(dib)) * sizeof(FIRGBF);
    for (uint64_t y = whole; y < height; ++y) // FreeImage's rows go from the bottom up
        std::memset(FreeImage_GetScanLine(dib, int(height - 1 - y)), 0, rowBytes);
    return false;
}

} // namespace tl
