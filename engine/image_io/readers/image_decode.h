#pragma once
// Decodes one image file into 32-bit rows with the reader its route names. Runs wherever the
// loader puts it: in the decoder program (the normal road) or in this process (tests, fuzzing).
// Only a regular file is opened; a file shorter than its format needs, or a picture over the
// pixel cap, is refused before any pixel is decoded where the reader can read a header alone.
#include "engine/image_io/readers/image_routes.h"
#include "engine/image_io/readers/reader_contract.h"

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

// Why the file cannot be loaded before any reader sees it: an extension no reader takes,
// nothing at the path, or something there that is not a regular file. Empty when it can be
// tried.
std::string LoadRefusal(const std::string& path, const std::string& extension);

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

// Reads the file into the target's storage: rows top-down, blue, green, red and a zero byte.
// Not thread-safe: the libraries keep state of their own.
DecodeResult DecodeImageFile(const ImageRoute& route, const std::string& path,
                             const PixelTarget& target, const BoundGate& gate = {});
// The same for a file the caller opened (a descriptor it keeps), named with `extension`. `gate`
// is called once its header is checked, before any pixel is read.
DecodeResult DecodeOpenFile(const ImageRoute& route, int fd, const std::string& extension,
                            const PixelTarget& target, const BoundGate& gate = {});

} // namespace tl
