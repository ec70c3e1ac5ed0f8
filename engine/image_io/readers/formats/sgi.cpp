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
// one sample repeated. Where its runs end; `fits` false where they pass the row's width.
uint64_t sgiRowEnd(Walker& walk, uint64_t at, uint64_t width, uint32_t bpc, bool& fits) {
    uint64_t done = 0;
    uint32_t count = 0;
    while (done < width && walk.number(at, bpc, count)) {
        const uint64_t n = count & 0x7Fu;
        at += bpc;
        if (n == 0) break;
        at += count & 0x80 ? n * bpc : bpc;
        done += n;
    }
    fits = done <= width;
    return at;
}

// A count and one sample (of a byte or two each) make at most 127 samples: 63.5 bytes of
// picture a byte of data.
constexpr uint64_t kMostSamplesAByte = 64;

// The run-length rows of `width` samples of `bpc` bytes that the table of `rows` offsets after
// the header places: the least size of a file whose rows could make the picture, each byte
// counted once however many rows point at it (the reader decodes a shared row once for each).
// Where `strict` (DevIL's reader, which writes a run whole wherever it ends, and reads every
// row's length): kNeverEnough where a row's runs pass its width, and the file holds every row as
// the tables place it.
uint64_t runRowsNeed(const FileBytes& f, uint64_t width, uint64_t rows, uint32_t bpc, bool strict) {
    constexpr uint64_t kHeader = 512;
    const uint64_t tables = add(kHeader, mul(rows, 8));
    if (tables > f.size()) return tables;
    // Far more rows than any picture of at most four channels has, and too many to walk.
    if (rows > (uint64_t(4) << 20)) return kNeverEnough;
    std::vector<uint8_t> t(size_t(rows) * 8);
    if (!f.read(kHeader, t.data(), t.size())) return tables;
    uint64_t needs = tables;
    std::vector<uint32_t> offsets(static_cast<size_t>(rows));
    for (size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = be32(&t[i * 4]);
        if (strict) needs = std::max(needs, add(offsets[i], be32(&t[(size_t(rows) + i) * 4])));
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    ByteRanges ranges;
    Walker walk(f);
    bool fits = true;
    for (const uint32_t offset : offsets) {
        const uint64_t end = sgiRowEnd(walk, offset, width, bpc, fits);
        if (!fits && strict) return kNeverEnough;
        ranges.add(offset, end - offset, f.size());
    }
    return std::max(
        needs, withData(f.size(), ranges.held(), mul(mul(width, rows), bpc), kMostSamplesAByte));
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
    if (h[2] == 1 && (bpc == 1 || bpc == 2)) return runRowsNeed(f, width, rows, bpc, false);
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
    if (storage != 1) return add(kHeader, mul(rows, 8));
    return runRowsNeed(f, width, rows, bpc, true);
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
