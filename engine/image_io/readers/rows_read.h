#pragma once
// Readers that decode the common kinds of a format straight into the picture's storage, row by
// row, with no bitmap of the library's own in between: each gives, for the files it takes,
// exactly what the format's FreeImage road gives (pixels, depth, damage note, refusal), and says
// "not mine" (nothing) for every other file, which that road then reads as before. They run
// where the format's header check has passed (the least size a file needs); they check the
// picture against the cap themselves. The file comes as a descriptor of a regular file and its
// size: they open nothing.
#include "engine/image_io/readers/reader_contract.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tl {

struct RowsRead {
    bool ok = false;
    int32_t width = 0, height = 0;
    int32_t bpp = 0;    // the depth of the bitmap FreeImage's reader gives the file
    std::string reason; // why not, when !ok
    std::string damage; // the note of a picture read in part, when ok
};

// JPEG through libjpeg, as FreeImage's reader does with JPEG_ACCURATE: grey, three colours
// (YCbCr or RGB) and inks (CMYK or YCCK), baseline, progressive or arithmetic. Any fatal error
// of libjpeg's is "not mine", so the FreeImage road gives its own reason.
std::optional<RowsRead> ReadJpegRows(int fd, uint64_t fileSize, const PixelTarget& target);

// Uncompressed BMP of 8 (palette), 24 or 32 bits under a version 3 or OS/2 header, bottom-up or
// top-down, whose rows the file holds whole.
std::optional<RowsRead> ReadBmpRows(int fd, uint64_t fileSize, const PixelTarget& target);

// Uncompressed true-colour Targa of 24 or 32 bits, any origin, whose pixels the file holds.
std::optional<RowsRead> ReadTargaRows(int fd, uint64_t fileSize, const PixelTarget& target);

// TIFF of 8-bit red, green and blue (alpha or not), planes together, in strips of any
// compression libtiff decodes. Strips the file does not hold are black, with the note of the
// FreeImage road.
std::optional<RowsRead> ReadTiffRows(int fd, uint64_t fileSize, const PixelTarget& target);

// PNG of 8-bit red, green and blue (alpha or not), grey or palette indices, through libpng with
// FreeImage's transformations (gamma, transparency) and a filler byte.
std::optional<RowsRead> ReadPngRows(int fd, uint64_t fileSize, const PixelTarget& target);

// The reason FreeImage's road gives where the target refuses storage.
constexpr const char* kNoStorage =
    "[FreeImage_BMP_From_DIB] CreateDIBitmap failed to create the BITMAP from the DIB";

// What FreeImage's road hears of a library during one load. Its reader runs twice, first for
// the header alone (the picture's size, checked against the cap) and then for the whole
// picture, and the road keeps the first 16 messages of both: the header's run says again what
// the whole run says before its header is read.
class ReaderMessages {
public:
    void add(std::string message);
    // The header's run would end here.
    void headerRead() { headerEnd_ = all_.size(); }
    // The damage note of the road's messages, as it picks one.
    std::string damage() const;

private:
    std::vector<std::string> all_;
    size_t headerEnd_ = 0;
};

} // namespace tl
