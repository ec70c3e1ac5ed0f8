// Wireless bitmaps, read by FreeImage.
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>

namespace tl {

using namespace walk;

// WBMP: multi-byte numbers, extension headers walked as FreeImage walks them, then rows of bits.
uint64_t WbmpCheck(const FileBytes& f, Declared& d) {
    uint8_t h[4096];
    const size_t n = size_t(std::min<uint64_t>(sizeof h, f.size()));
    if (!f.read(0, h, n)) return 0;
    const bool whole = n == f.size();
    size_t pos = 0;
    // The reader adds seven bits a byte while the top bit is set. Past the end of the file it
    // keeps the last byte it read, and with it the mark that more follow: it would walk on for
    // ever, so a header the file ends inside is never enough. A header longer than we read is
    // the reader's to walk.
    const uint64_t cutShort = whole ? kNeverEnough : 0;
    auto multiByte = [&](uint32_t& value) {
        value = 0;
        for (; pos < n; ++pos) {
            value = (value << 7) | (h[pos] & 0x7F);
            if (!(h[pos] & 0x80)) {
                ++pos;
                return true;
            }
        }
        return false;
    };
    uint32_t type = 0, info = 0, width = 0, height = 0;
    if (!multiByte(type)) return cutShort;
    if ((type & 0xFFFF) != 0) return 0;
    if (pos >= n) return cutShort;
    if (h[pos++] & 0x80) {
        for (uint8_t ext = 0x80; ext & 0x80;) {
            if (pos >= n) return cutShort;
            ext = h[pos++];
            if ((ext & 0x60) == 0x00 && !multiByte(info)) return cutShort;
            if ((ext & 0x60) == 0x60) pos += size_t((ext & 0x70) >> 4) + (ext & 0x0F);
        }
    }
    if (!multiByte(width) || !multiByte(height)) return cutShort;
    // The reader keeps the sizes as 16-bit values.
    d = {int64_t(width & 0xFFFF), int64_t(height & 0xFFFF), 1};
    return add(pos, mul(uint64_t(height & 0xFFFF), ((width & 0xFFFF) + 7) / 8));
}

} // namespace tl
