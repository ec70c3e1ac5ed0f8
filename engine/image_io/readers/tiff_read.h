#pragma once
// libtiff's own reading, for the TIFF files FreeImage refuses or misreads. Its RGBA reader takes
// grey of 1 to 16 bits, palettes, RGB, CMYK, YCbCr, planes stored apart and tiles; grey samples
// of other widths (12 bits) are unpacked here, each keeping its top eight bits. Reads from the
// descriptor we opened, within the same caps as every load.
#include "engine/image_io/readers/reader_contract.h"

#include <cstdint>
#include <string>

namespace tl {

struct TiffRead {
    bool ok = false;
    int32_t width = 0, height = 0;
    int32_t bpp = 0;    // 32: the raster every picture is read into; 8 for unpacked grey
    std::string reason; // why not, when !ok
    std::string damage; // what libtiff said of data it could not read, when ok
};

TiffRead ReadTiffWithLibtiff(int fd, uint64_t fileSize, const PixelTarget& target);

// True when the file's first picture is of inks (CMYK) rather than of light.
bool TiffHoldsInks(int fd, uint64_t fileSize);

} // namespace tl
