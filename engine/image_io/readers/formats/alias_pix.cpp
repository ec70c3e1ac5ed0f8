// Alias PIX pictures, read by DevIL.
#include "engine/image_io/readers/formats/formats.h"

namespace tl {

using namespace walk;

// Alias PIX: width, height, two offsets and the depth, big-endian 16-bit, then runs of a count
// (at most 255 pixels) and one pixel of three bytes. The reader writes every run whole, with no
// look at the picture's end: runs that pass it are never handed to it.
uint64_t AliasPixCheck(const FileBytes& f, Declared& d) {
    constexpr uint64_t kHeader = 10, kRun = 4;
    uint8_t h[kHeader];
    if (!f.read(0, h, sizeof h)) return kHeader;
    const uint64_t width = be16(h), height = be16(h + 2), depth = be16(h + 8);
    d = {int64_t(width), int64_t(height), int32_t(depth)};
    if (depth != 24) return kHeader; // refused by the reader
    const uint64_t pixels = width * height;
    Walker walk(f);
    uint64_t pos = kHeader, done = 0;
    uint8_t count = 0;
    while (done < pixels && pos + kRun <= f.size() && walk.byte(pos, count)) {
        done += count;
        pos += kRun;
    }
    if (done > pixels) return kNeverEnough;
    // The reader fails on a file that ends before its last run (and the decoder with it): the
    // runs still missing are what the file lacks.
    if (done < pixels) return add(pos, mul(ceilDiv(pixels - done, 255), kRun));
    return add(kHeader, mul(ceilDiv(pixels, 255), kRun));
}

} // namespace tl
