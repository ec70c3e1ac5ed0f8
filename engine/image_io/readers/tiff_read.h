#pragma once
// libtiff's own reading, for the TIFF files FreeImage refuses or misreads. Its RGBA reader takes
// grey of 1 to 16 bits, palettes, RGB, CMYK, YCbCr, planes stored apart and tiles; grey samples
// of other widths (12 bits), and 16-bit grey in tiles (which that reader misplaces), are unpacked
// here, each keeping its top eight bits. Reads from the descriptor we opened, within the same
// caps as every load, and refuses tiles larger than the picture needs before any is allocated.
// Strips and tiles that lie past the end of the file are left black, and the picture is marked
// damaged.
#include "engine/image_io/readers/reader_contract.h"

#include <cstdarg>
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

// True, with the reason, when the header of the file's first picture rules it out for every
// reader: a picture over the cap, or tiles larger than the picture needs (FreeImage's reader,
// too, allocates whatever tile the header declares).
bool TiffRefusedByHeader(int fd, uint64_t fileSize, std::string& reason);

// True when the file's first picture is of inks (CMYK) rather than of light.
bool TiffHoldsInks(int fd, uint64_t fileSize);

// libtiff reports through handlers of the whole process, which FreeImage and DevIL leave as they
// are (printing to the error stream). While one of these lives on a thread, libtiff's errors on
// that thread are kept, the first one of them for the damage note, and its warnings (unknown
// tags and the like) are dropped. Elsewhere errors are printed as libtiff prints them, and
// warnings dropped.
class TiffMessages {
public:
    TiffMessages();
    ~TiffMessages();
    TiffMessages(const TiffMessages&) = delete;
    TiffMessages& operator=(const TiffMessages&) = delete;
    // libtiff's first error on the file since the start or the last clear(); empty when none.
    const std::string& firstError() const { return first_; }
    void clear() { first_.clear(); }

private:
    // libtiff's handlers for the whole process.
    static void onError(void* handle, const char* module, const char* format, va_list args);
    std::string first_;
    TiffMessages* outer_;
};

} // namespace tl
