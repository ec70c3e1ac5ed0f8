// IFF pictures (ILBM and PBM), read by FreeImage (and by DevIL, by the content).
#include "engine/image_io/readers/formats/formats.h"

#include <cstring>

namespace tl {

using namespace walk;

// ILBM and PBM: the BODY must hold every row the header declares (ByteRun1 packs at most 128
// bytes into 2).
uint64_t IffCheck(const FileBytes& f, Declared& d) {
    uint8_t h[12];
    if (!f.read(0, h, 12)) return 12;
    if (std::memcmp(h, "FORM", 4) != 0) return 12;
    const bool chunky = std::memcmp(h + 8, "PBM ", 4) == 0;
    bool haveHeader = false;
    uint64_t width = 0, height = 0, planes = 0, compression = 0;
    uint64_t pos = 12;
    for (int chunks = 0; chunks < 4096 && pos < f.size(); ++chunks) {
        uint8_t c[8];
        if (!f.read(pos, c, 8)) break;
        const uint64_t size = be32(c + 4);
        if (std::memcmp(c, "BMHD", 4) == 0) {
            uint8_t b[20];
            if (!f.read(pos + 8, b, 20)) return add(pos, 28);
            width = be16(b);
            height = be16(b + 2);
            d = {int64_t(width), int64_t(height), chunky ? 8 : int32_t(b[8])};
            planes = b[8] + (b[9] == 1 ? 1 : 0); // a mask plane follows the colour planes
            compression = b[10];
            haveHeader = true;
        } else if (std::memcmp(c, "BODY", 4) == 0) {
            if (!haveHeader) return 0; // the reader refuses it
            const uint64_t row =
                chunky ? (width + 1) & ~uint64_t(1) : mul(planes, (width + 15) / 16 * 2);
            const uint64_t rowBytes = compression == 1 ? ceilDiv(row, 128) * 2 : row;
            return add(pos + 8, mul(rowBytes, height));
        }
        pos = add(add(pos, 8), add(size, size & 1));
    }
    // Without a BODY in the file the reader gives nothing, or a picture of nothing read, or
    // walks on past the end of the file for ever.
    return kNeverEnough;
}

} // namespace tl
