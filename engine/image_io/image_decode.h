#pragma once
// Decodes one image file into 32-bit rows with the reader its route names. Runs wherever the
// loader puts it: in the decoder program (the normal road) or in this process (tests, fuzzing).
// Only a regular file is opened; a file shorter than its format needs, or a picture over the
// pixel cap, is refused before any pixel is decoded where the reader can read a header alone.
#include "engine/image_io/format_size_check.h"
#include "engine/image_io/image_routes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tl {

// Largest picture a load gives: 2^28 pixels, 1 GiB at four bytes a pixel.
constexpr int64_t kMaxLoadPixels = int64_t(1) << 28;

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

// The reason of a failed load: "[LoadImageFile] " followed by what failed.
std::string LoadReason(const std::string& what);

// Why the file cannot be loaded before any reader sees it: an extension no reader takes,
// nothing at the path, or something there that is not a regular file. Empty when it can be
// tried.
std::string LoadRefusal(const std::string& path, const std::string& extension);

// Hands out storage for width x height x 4 bytes once the size is known; null refuses.
using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height)>;

// True, with the reason, for a picture over the cap.
bool TooLarge(int64_t width, int64_t height, std::string& reason);
// True, with the reason, when what a header says rules the file out: a picture over the cap, or
// a file shorter than its format needs.
bool RefusedByHeader(const FormatNeeds& needs, uint64_t fileSize, std::string& reason);

// A second reader of BMP files, for those FreeImage refuses from their header (version 4 and 5
// headers, which many tools write) or while reading (run-length files it finds fault with). It
// reads the file's bytes into the target's storage, rows top-down, blue, green, red, 0, checking
// the size against the cap first, and gives the picture's depth. The decoder program sets Qt's.
struct BytesRead {
    bool ok = false;
    int32_t width = 0, height = 0, bpp = 0;
    std::string reason;
};
using BytesReader = BytesRead (*)(const uint8_t* bytes, size_t size, const PixelTarget& target);
void SetSecondBmpReader(BytesReader reader);

// Reads the file into the target's storage: rows top-down, blue, green, red and a zero byte.
// Not thread-safe: the libraries keep state of their own.
DecodeResult DecodeImageFile(const ImageRoute& route, const std::string& path,
                             const PixelTarget& target);

} // namespace tl
