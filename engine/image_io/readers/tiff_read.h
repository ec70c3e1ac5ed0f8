#pragma once
// libtiff's own reading, for the TIFF files FreeImage refuses or misreads. Grey of 1 to 16 bits
// and red, green and blue of 8 or 16, planes together or apart, in strips or tiles, are unpacked
// here as their tags say, each sample keeping its top eight bits, further samples (alpha) passed
// over: libtiff's RGBA reader would multiply alpha in, round 16-bit samples, and misplace rows of
// samples wider than a byte in tiles the picture's edge cuts. That reader takes the rest
// (palettes, inks, YCbCr). Reads from the descriptor we opened, within the same caps as every
// load, and refuses what the header rules out before anything is allocated. Strips and tiles the
// file does not hold are left black, and the picture is marked damaged.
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

// What the header of the file's first picture says before any library reads its pixels.
struct TiffHeader {
    // Why no reader may read it, or empty: a picture over the cap, tiles larger than the picture
    // needs (FreeImage's reader, too, allocates whatever tile the header declares), or a file
    // shorter than its picture's data needs (uncompressed, every byte; compressed, what the data
    // the file holds could give at its compression's largest expansion).
    std::string refusal;
    // Read by ReadTiffWithLibtiff rather than FreeImage, which misreads it (16-bit grey with
    // white as zero, or with further samples: alpha) or fails on it (tiles the file lacks).
    bool libtiffReads = false;
    // Whether libtiff read the header (else the reader says what is wrong), and what it declares.
    bool read = false;
    int64_t width = 0, height = 0;
    int32_t bpp = 0; // bits a sample times samples a pixel
};
TiffHeader CheckTiffHeader(int fd, uint64_t fileSize);

// The damage note of a picture FreeImage read while libtiff said `libtiffSaid`, with its strips
// or tiles that the file does not hold blacked out in `pixels` (rows top-down, four bytes a
// pixel), which FreeImage leaves as a repeat of the last one read.
std::string TiffDamage(int fd, uint64_t fileSize, uint8_t* pixels, int32_t width, int32_t height,
                       const std::string& libtiffSaid);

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
