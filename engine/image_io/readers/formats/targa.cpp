// Targa: run-length files (image types 9, 10 and 11) are read by our own reader of their packets
// (targa_rle.*), whose walk says where a cut file ends; the rest by FreeImage, and by DevIL's
// reader where FreeImage fails (grey with alpha, which it refuses).
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"
#include "engine/image_io/readers/targa_rle.h"

#include <algorithm>

namespace tl {

using namespace walk;

namespace {

// FreeImage's reader fills a cut file's missing part from memory it never wrote, and writes
// past its bitmap.
DecodeResult readRuns(Decode& d) {
    const std::optional<TargaRead> t = ReadRunLengthTarga(d.fd, d.size, d.target);
    if (t) return FromDirect(*t);
    DecodeResult r;
    r.reason = LoadReason("The file is no run-length Targa"); // it changed since it was checked
    return r;
}

} // namespace

uint64_t TargaCheck(const FileBytes& f, Declared& d) {
    uint8_t h[18];
    if (!f.read(0, h, 18)) return 18;
    const uint64_t pixelBytes = (uint64_t(h[16]) + 7) / 8;
    if (pixelBytes == 0) return 18;
    const uint64_t mapBytes = h[1] == 1 ? le16(h + 5) * ((uint64_t(h[7]) + 7) / 8) : 0;
    const uint64_t start = 18 + uint64_t(h[0]) + mapBytes;
    d = {int64_t(le16(h + 12)), int64_t(le16(h + 14)), int32_t(h[16])};
    const uint64_t pixels = mul(le16(h + 12), le16(h + 14));
    switch (h[2]) {
    case 1:
    case 2:
    case 3:
        return add(start, mul(pixels, pixelBytes));
    case 9:
    case 10:
    case 11: { // a packet repeats or lists at most 128 pixels
        // The readers fill what a file cut short lacks without a word: the packets tell.
        Walker walk(f);
        uint64_t pos = start, done = 0;
        uint8_t packet = 0;
        while (done < pixels && walk.byte(pos, packet)) {
            const uint64_t count = (packet & 0x7Fu) + 1;
            pos += 1 + (packet & 0x80 ? pixelBytes : count * pixelBytes);
            if (pos > f.size()) break;
            done += count;
        }
        if (done < pixels) d.damage = kEndsEarly;
        // What the file ends before is made up: its packets must make enough of the picture.
        DataTally tally(pixels);
        tally.add(std::min(done, pixels));
        tally.judge(d);
        return add(start, mul(ceilDiv(pixels, 128), 1 + pixelBytes));
    }
    default:
        return 18;
    }
}

void TargaRoad(Decode& d, const Format& format) {
    if (!IsRunLengthTarga(d.fd, d.size)) return ByFreeImage(d, format);
    if (d.bound(format.check)) d.readDirect(ReadBy::Own, readRuns);
}

Picture TargaFallback(Decode& d) {
    return ReadWithDevil(d, IL_TGA);
}

} // namespace tl
