#pragma once
// The formats the decoder reads, one row each (format_table.cpp): the extensions a file of the
// format is named with, the road such a file takes to a reader, and the functions of the format's
// own file (formats/) that bound its header and put right what its readers get wrong. Every file
// takes the same steps (image_decode.cpp); a row says what each step does for its format.
#include "engine/image_io/readers/file_decode.h"
#include "engine/image_io/readers/rows_read.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <span>
#include <string>
#include <string_view>

namespace tl {

// Recognises and bounds a file named with one of the row's extensions, and chooses its reader
// (sets `d.by` and what goes with it), or settles `d.outcome` with a refusal: ByFreeImage,
// ByDevil, ByFreeImageDetection, or a format's own road, which its files take also where
// FreeImage's detection finds them under another name.
using Road = void (*)(Decode& d, const Format& format);
// Before FreeImage reads a file of the format: more of its bound (TIFF's header, read by
// libtiff, which may take the read over), or how FreeImage is handed the file.
using Prepare = void (*)(Decode& d);
// After FreeImage read a file of the format: its bitmap put right in place; true where the
// bitmap is to be dropped and the file read by the row's fallback instead.
using FixUp = bool (*)(Decode& d, FIBITMAP* dib);
// After FreeImage's bitmap of a file of the format is converted (rows top-down, four bytes a
// pixel), and a damage note was found: the pixels put right, the note said anew.
using FixPixels = void (*)(Decode& d, uint8_t* pixels, int32_t width, int32_t height,
                           std::string& damage);
// Where FreeImage fails on a file of the format: another reader's try.
using Fallback = Picture (*)(Decode& d);
// After DevIL read a file of the format, before its picture is brought to 8 bits a channel;
// false where that failed.
using DevilFixUp = bool (*)(Decode& d);
// The format's common files read straight into the target, row by row, as FreeImage would read
// them (rows_read.h); nothing for a file it leaves to FreeImage.
using RowsReader = std::optional<RowsRead> (*)(int fd, uint64_t size, const PixelTarget& target);

struct Format {
    std::string_view name = {};
    // Lower case, separated by spaces; empty for a format recognised only by its content.
    std::string_view extensions = {};
    Road road = nullptr;
    // FreeImage's reader of the format (as its detection by content calls it too), its flags for
    // a file named as the format, the bound of its header as FreeImage reads it, and the steps
    // around FreeImage's reading.
    FREE_IMAGE_FORMAT freeImage = FIF_UNKNOWN;
    int flags = 0;
    HeaderCheck check = nullptr;
    // Tried first where FreeImage is to read a file as the row says: a decode into the target
    // with no bitmap of FreeImage's in between, which a fresh decoder process pays for page by
    // page.
    RowsReader rows = nullptr;
    Prepare prepare = nullptr;
    FixUp fixUp = nullptr;
    FixPixels fixPixels = nullptr;
    Fallback fallback = nullptr;
    // DevIL's reader of the format (as DevIL picks it by a name or by the content), the bound of
    // its header as that reader reads it, and its fix-up.
    ILenum devil = IL_TYPE_UNKNOWN;
    HeaderCheck devilCheck = nullptr;
    DevilFixUp devilFixUp = nullptr;
};

// Every row of the table.
std::span<const Format> Formats();
// The row that holds the extension (in any case); null when no reader takes it.
const Format* FormatOfExtension(const std::string& extension);
// The row of what FreeImage's detection, or DevIL's choice, calls a file; null for the formats
// only the library knows.
const Format* FormatOfFreeImage(FREE_IMAGE_FORMAT format);
const Format* FormatOfDevil(ILenum type);

} // namespace tl
