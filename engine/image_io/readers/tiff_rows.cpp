// TIFF of 8-bit red, green and blue in strips straight into the picture's storage, as
// FreeImage's reader gives it: each strip decoded by libtiff into one buffer (cleared once), its
// rows copied as they lie whatever the orientation, and a strip libtiff fails on leaving the
// buffer as it was (so its rows repeat the last strip read, in part or whole). Where libtiff
// said anything, the road's note follows: the strips the file does not hold are blacked out and
// counted (TiffDamage), else libtiff's first error is the note.
#include "engine/image_io/readers/rows_read.h"
#include "engine/image_io/readers/header_check.h"
#include "engine/image_io/readers/tiff_client.h"
#include "engine/image_io/readers/tiff_read.h"

#include <new>
#include <vector>

namespace tl {

namespace {

// Red, green, blue (and any further sample) of 8 bits, planes together, in strips: the kind
// FreeImage reads strip by strip. Files with further directories FreeImage reads beside the
// picture (EXIF, sub-pictures, a Photoshop block), whose messages could reach the note, keep
// the road.
bool taken(TIFF* t) {
    uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, format = SAMPLEFORMAT_UINT;
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || photometric != PHOTOMETRIC_RGB ||
        TIFFIsTiled(t))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    if (bits != 8 || (samples != 3 && samples != 4) || planar != PLANARCONFIG_CONTIG ||
        format != SAMPLEFORMAT_UINT)
        return false;
    uint64_t exif = 0;
    uint16_t subCount = 0;
    uint64_t* subOffsets = nullptr;
    uint32_t photoshopBytes = 0;
    void* photoshop = nullptr;
    return TIFFGetField(t, TIFFTAG_EXIFIFD, &exif) != 1 &&
           TIFFGetField(t, TIFFTAG_SUBIFD, &subCount, &subOffsets) != 1 &&
           TIFFGetField(t, TIFFTAG_PHOTOSHOP, &photoshopBytes, &photoshop) != 1;
}

// A row of red, green, blue (and `samples` - 3 more) into blue, green, red, 0.
void rgbToBgr0(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t samples) {
    for (uint32_t x = 0; x < width; ++x, src += samples, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 0;
    }
}

} // namespace

std::optional<RowsRead> ReadTiffRows(int fd, uint64_t fileSize, const PixelTarget& target) {
    TiffSource source(fd, fileSize);
    // FreeImage opens its files under no name, which some of libtiff's messages carry.
    const TiffHandle t = OpenTiffSource(source, "");
    if (!t || !taken(t.get())) return std::nullopt;
    uint32_t width = 0, height = 0, rowsPerStrip = UINT32_MAX;
    uint16_t samples = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(t.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const tmsize_t line = TIFFScanlineSize(t.get()), stripBytes = TIFFStripSize(t.get());
    if (width == 0 || height == 0 || rowsPerStrip == 0 || line != tmsize_t(width) * samples ||
        stripBytes <= 0)
        return std::nullopt;
    RowsRead r;
    if (TooLarge(width, height, r.reason)) return r;
    const uint32_t perStrip = std::min(rowsPerStrip, height);
    if (uint64_t(perStrip) * uint64_t(line) > uint64_t(stripBytes)) return std::nullopt;
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size_t(stripBytes), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    uint8_t* out = target(int32_t(width), int32_t(height));
    if (!out) {
        r.reason = kNoStorage;
        return r;
    }
    const size_t stride = size_t(width) * 4;
    for (uint32_t y = 0; y < height; y += perStrip) {
        const uint32_t rows = std::min(perStrip, height - y);
        // A strip libtiff fails on keeps what the buffer held, as on the road.
        TIFFReadEncodedStrip(t.get(), TIFFComputeStrip(t.get(), y, 0), buffer.data(),
                             tmsize_t(rows) * line);
        for (uint32_t l = 0; l < rows; ++l)
            rgbToBgr0(buffer.data() + size_t(l) * size_t(line), out + stride * (y + l), width,
                      samples);
    }
    r.ok = true;
    r.width = int32_t(width);
    r.height = int32_t(height);
    r.bpp = samples == 3 ? 24 : 32;
    if (!source.firstError.empty())
        r.damage = TiffDamage(fd, fileSize, out, r.width, r.height, source.firstError);
    return r;
}

} // namespace tl
