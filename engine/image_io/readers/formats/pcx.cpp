// PCX: 16 colours in four planes of one bit whose width is odd, and pictures one pixel wide or
// high, go to DevIL, whose reader reads them whole; the rest to FreeImage, which reads the
// bytes a cut file lacks as zeros (black).
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <cstring>

namespace tl {

using namespace walk;

namespace {

// One PCX line of `length` bytes from `at`, as the readers unpack it: a byte with its top two
// bits set repeats the next byte its low six bits times (0 meaning 256), any other byte stands
// for itself; a run ends with its line. False where the file ends first.
bool pcxLine(Walker& walk, uint64_t& at, uint64_t length) {
    uint8_t b = 0;
    while (length > 0) {
        if (!walk.byte(at++, b)) return false;
        uint64_t n = 1;
        if ((b & 0xC0) == 0xC0) {
            n = (b & 0x3F) ? b & 0x3F : 256;
            if (!walk.byte(at++, b)) return false;
        }
        length -= std::min(n, length);
    }
    return true;
}

// FreeImage's reader takes whatever its buffers held before where a read comes up short: a
// read past the end of the file gives zeros instead. Its reads are bounded by the picture.
unsigned DLL_CALLCONV readZeroFilled(void* buffer, unsigned size, unsigned count, fi_handle h) {
    const size_t want = size_t(size) * count;
    const size_t got = static_cast<FileReader*>(h)->read(buffer, want);
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, want - got);
    return count;
}

// The PCX files FreeImage misreads: 16 colours in four planes of one bit whose width is odd
// (it leaves the last column colour 0), and pictures one pixel wide or high (it refuses them).
bool freeImageMisreads(int fd) {
    uint8_t h[68];
    if (readAt(fd, h, sizeof h, 0) != sizeof h || h[0] != 0x0A) return false;
    const int width = int(h[8] | h[9] << 8) - int(h[4] | h[5] << 8) + 1;
    const int height = int(h[10] | h[11] << 8) - int(h[6] | h[7] << 8) + 1;
    if (width == 1 || height == 1) return true;
    return h[3] == 1 && h[65] == 4 && width > 0 && width % 2 == 1;
}

} // namespace

// PCX: a 128-byte header, then the lines, each plane after the other, run-length coded (a run
// holds at most 63 bytes in two) or raw; an 8-bit picture's palette follows them (a marker and
// 768 bytes). FreeImage leaves a cut file's missing bytes as whatever its buffers held, so it
// reads past the end as zeros (PcxPrepare) and the walk says the file is cut. An 8-bit file
// cut short has lost its palette too: no colour of it is known, and it is refused.
uint64_t PcxCheck(const FileBytes& f, Declared& d) {
    uint8_t h[128];
    if (!f.read(0, h, 128)) return 128;
    if (h[0] != 0x0A) return 128;
    const int64_t width = int64_t(le16(h + 8)) - int64_t(le16(h + 4)) + 1;
    const int64_t height = int64_t(le16(h + 10)) - int64_t(le16(h + 6)) + 1;
    // FreeImage refuses a window of no pixels; DevIL wrote far past its picture.
    if (width <= 0 || height <= 0) return kNeverEnough;
    const uint64_t bpp = h[3], planes = h[65], lineBytes = le16(h + 66);
    d = {width, height, int32_t(bpp * planes)};
    // Lines narrower than the picture: FreeImage reads the planes' pixels past its line.
    if (lineBytes * 8 < uint64_t(width) * bpp) return kNeverEnough;
    const uint64_t length = lineBytes * planes;
    const uint64_t least = add(128, mul(ceilDiv(mul(length, uint64_t(height)), 63), 2));
    if (f.size() < least) return least;
    Walker walk(f);
    uint64_t at = 128;
    bool whole = true;
    if (h[2] == 1) {
        for (int64_t y = 0; y < height && whole; ++y) whole = pcxLine(walk, at, length);
    } else {
        at = add(at, mul(length, uint64_t(height)));
        whole = at <= f.size();
    }
    if (bpp == 8 && planes == 1) {
        // The colours follow the lines, a marker and 768 bytes: without them FreeImage takes
        // them from wherever 769 bytes before the end falls. A grey picture may do without.
        if (!whole) return add(f.size() + 1, 769);
        uint8_t marker = 0;
        const bool begun = walk.byte(at, marker) && marker == 0x0C;
        if (begun || le16(h + 68) != 2) return std::max(least, add(at, 769));
    }
    if (!whole) d.damage = kEndsEarly;
    return least;
}

void PcxRoad(Decode& d, const Format& format) {
    if (freeImageMisreads(d.fd)) return PlanDevil(d, IL_PCX);
    ByFreeImage(d, format);
}

void PcxPrepare(Decode& d) {
    d.readProc = readZeroFilled;
}

} // namespace tl
