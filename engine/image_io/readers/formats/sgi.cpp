// Silicon Graphics pictures, read by DevIL (its run-length rows walked first: it writes a run
// whole wherever it ends), or by FreeImage where its detection finds one. DevIL's 16-bit pictures
// are brought to their high bytes.
#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/formats/formats.h"

#include <algorithm>
#include <vector>

namespace tl {

using namespace walk;

namespace {

// One run-length row of a Silicon Graphics picture, from `at`: a count (its low seven bits; 0
// ends the row) of the channel's width, then that many samples when its top bit is set, else
// one sample repeated. The reader writes a run whole, past the row's end and, on the last row,
// past its picture: a row whose runs pass its width is never handed to it.
bool sgiRowFits(Walker& walk, uint64_t at, uint64_t width, uint32_t bpc) {
    uint64_t done = 0;
    uint32_t count = 0;
    while (done < width && walk.number(at, bpc, count)) {
        const uint64_t n = count & 0x7Fu;
        if (n == 0) break;
        at += bpc + (count & 0x80 ? n * bpc : bpc);
        done += n;
    }
    return done <= width;
}

} // namespace

// Silicon Graphics pictures as FreeImage reads them: a 512-byte header, then the channels
// uncompressed, or the tables of the run-length rows (rows x channels offsets and lengths).
uint64_t SgiCheck(const FileBytes& f, Declared& d) {
    constexpr uint64_t kHeader = 512;
    uint8_t h[12];
    if (!f.read(0, h, sizeof h) || be16(h) != 474) return 0; // the reader refuses it
    const uint64_t width = be16(h + 6), height = be16(h + 8), channels = be16(h + 10);
    const uint64_t bpc = h[3];
    d = {int64_t(width), int64_t(height), int32_t(8 * bpc * channels)};
    const uint64_t rows = mul(std::max<uint64_t>(height, 1), std::max<uint64_t>(channels, 1));
    return add(kHeader, h[2] == 1 ? mul(rows, 8) : mul(mul(width, rows), bpc));
}

// Silicon Graphics: a 512-byte header (big-endian: magic 474, storage, bytes per channel,
// dimension, then the three sizes), then either the channels one after the other, row by row,
// or run-length rows placed by two tables of rows x channels 32-bit entries, their offsets and
// their lengths, every one of which must lie inside the file.
uint64_t SgiDevilCheck(const FileBytes& f, Declared& d) {
    constexpr uint64_t kHeader = 512;
    uint8_t h[12];
    if (!f.read(0, h, sizeof h)) return kHeader;
    if (be16(h) != 474) return kHeader; // not one: the reader says so
    const uint32_t storage = h[2], bpc = h[3];
    const uint64_t width = be16(h + 6), height = be16(h + 8), channels = be16(h + 10);
    d = {int64_t(width), int64_t(height), int32_t(8 * bpc * channels)};
    if (bpc != 1 && bpc != 2) return kHeader; // refused by the reader
    const uint64_t rows = mul(height, channels);
    if (storage == 0) return add(kHeader, mul(mul(width, rows), bpc));
    const uint64_t tables = add(kHeader, mul(rows, 8));
    if (storage != 1 || tables > f.size()) return tables;
    // Far more rows than any picture of at most four channels has, and too many to walk.
    if (rows > (uint64_t(4) << 20)) return kNeverEnough;
    std::vector<uint8_t> t(size_t(rows) * 8);
    if (!f.read(kHeader, t.data(), t.size())) return tables;
    uint64_t needs = tables;
    Walker walk(f);
    for (size_t i = 0; i < size_t(rows); ++i) {
        const uint64_t offset = be32(&t[i * 4]);
        needs = std::max(needs, add(offset, be32(&t[(size_t(rows) + i) * 4])));
        if (!sgiRowFits(walk, offset, width, bpc)) return kNeverEnough;
    }
    return needs;
}

// DevIL's reader of 16-bit pictures leaves each pixel as the channels' high bytes followed by
// their low bytes (a depth of 2, one byte each, behind the 16-bit type), which its own conversion
// misreads (a red picture, green and blue zero). The high bytes are the picture at 8 bits a
// channel.
bool SgiDevilHighBytes(Decode&) {
    if (ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_SHORT) return true;
    const ILint channels = ilGetInteger(IL_IMAGE_BPP);
    return KeepLeadingBytes(channels, 2 * channels);
}

} // namespace tl
