#pragma once
// Run-length BMP files (RLE8 and RLE4, under any header that holds a compression: version 3,
// 4 and 5, OS/2 2.x), read by our own walk of their runs rather than by a library: FreeImage
// refuses the files common tools write (an end of line just before the end of the picture) and
// paints the pixels a file's runs skip in the palette's first colour, Qt leaves them unset, and
// neither says when a file ends before its picture does.
#include "engine/image_io/readers/bmp_header.h"
#include "engine/image_io/readers/reader_contract.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tl {

struct RunLengthBmpRead {
    bool ok = false;
    int32_t width = 0, height = 0;
    int32_t bpp = 0;    // 8 or 4, as FreeImage reads these files
    std::string reason; // why not, when !ok
    std::string damage; // kEndsEarly, or empty
};

// True for the files this reader takes: compression 1 or 2 under a header of a size the readers
// know (version 3 and its forms with colour masks, 4, 5, OS/2 2.x).
bool IsRunLengthBmp(const BmpHeader& h);

// Reads a run-length BMP's bytes into the target's storage, rows top-down, blue, green, red, 0,
// every byte of it written: what the runs skip (deltas, ends of lines and of the picture) or
// the file ends before is black, whatever the palette's first colour, and so is an index past
// the palette. Runs that pass a row's end are cut there, as FreeImage and the browsers cut
// them; a delta past the row leaves the rest of that row black, one past the top ends the
// picture. Rows are bottom-up, or top-down for a negative height (as Qt reads it). A file
// whose runs end before the picture's end (no end of picture, or a run cut short) is read
// with `damage` set.
RunLengthBmpRead ReadRunLengthBmp(const uint8_t* bytes, size_t size, const PixelTarget& target);

} // namespace tl
