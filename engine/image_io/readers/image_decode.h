#pragma once
// Decodes one image file into 32-bit rows. Every file takes the same steps (image_decode.cpp): the
// caller opens it and hands over its descriptor with the extension it was named with; its format
// is recognised (by the extension's row of the table, format_table.*, and for some names by what
// a library finds in the file); its header is bounded, without any library where a check of ours
// reads it, so a picture over the pixel cap, a file shorter than its pixels, or data that could
// not make the picture its header declares, is refused unread; the caller's gate is asked; the
// reader the format's row chose reads the pixels, another tries where a library fails, and the
// picture is converted into the target. Runs wherever the loader puts it: in the decoder program
// (the normal road) or in this process (tests, fuzzing). Nothing here opens a file by a name.
#include "engine/image_io/readers/reader_contract.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tl {

struct DecodeResult {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 0;    // bits per pixel of the FreeImage bitmap the picture was read into
    std::string reason; // why not, when !ok
    // A library ran on the file and failed: what it left behind may be damaged (DevIL has been
    // seen to write outside its buffers and carry that into the next load).
    bool libraryFailed = false;
    // The picture was read, but the library said that part of the file is missing or corrupt
    // (its message): what it could not read is filled in.
    std::string damage;
};

// The words of the refusals of an extension no reader takes, and of anything but a regular file.
inline constexpr const char* kNoReaderTakesIt = "No reader takes the extension";
inline constexpr const char* kNotRegularFile = "Not a regular file";

// A second reader of BMP files, for those FreeImage refuses from their header (version 4 and 5
// headers, which many tools write) or while reading. It reads the file's bytes into the target's
// storage, rows top-down, blue, green, red, 0, checking the size against the cap first, and
// gives the picture's depth, and the note of a file that ends before its last rows. The decoder
// program sets Qt's. Run-length files never reach it: they have a reader of their own.
struct BytesRead {
    bool ok = false;
    int32_t width = 0, height = 0, bpp = 0;
    std::string reason;
    std::string damage;
};
using BytesReader = BytesRead (*)(const uint8_t* bytes, size_t size, const PixelTarget& target);
void SetSecondBmpReader(BytesReader reader);

// Reads the file open at `fd` (a regular file, opened for reading; refused otherwise), named with
// `extension`, into the target's storage: rows top-down, blue, green, red and a zero byte. The
// descriptor stays the caller's, its position untouched. `gate`, where given, is asked once the
// header checks have passed, before any pixel is read. Not thread-safe: the libraries keep state
// of their own.
DecodeResult DecodeImageFile(int fd, const std::string& extension, const PixelTarget& target,
                             const ReadGate& gate = nullptr);

// For the tests that hold each format's rows reader (format_table.h) against the road it goes
// before: whether the rows readers are tried (they are, unless a test says otherwise), and how
// many files they have taken in this process.
void UseRowsReadersForTests(bool use);
uint64_t RowsReadsForTests();

} // namespace tl
