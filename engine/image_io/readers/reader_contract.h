#pragma once
// What every reader shares, whichever library it drives: the largest picture a load gives, the
// storage a reader writes a picture into, and the form of a failed load's reason.
#include <cstdint>
#include <functional>
#include <string>

namespace tl {

// Largest picture a load gives: 2^28 pixels, 1 GiB at four bytes a pixel.
constexpr int64_t kMaxLoadPixels = int64_t(1) << 28;

// Hands out storage for width x height x 4 bytes once the size is known; null refuses.
using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height)>;

// The reason of a failed load: "[LoadImageFile] " followed by what failed.
inline std::string LoadReason(const std::string& what) {
    return "[LoadImageFile] " + what;
}

// The note of a picture read from a file that ends before its last pixels: what the file lacks
// is black.
inline constexpr const char* kEndsEarlyNote = "The file ends before its last pixels";

// What a reader that writes straight into a pixel target gives back.
struct PictureRead {
    bool ok = false;
    int32_t width = 0, height = 0;
    int32_t bpp = 0;    // the depth the loader reports: 24, or 32 where the file holds alpha
    std::string reason; // why not, when !ok
    std::string damage; // what the file lacks, when it was read all the same
    // A library failed on the file: what it left behind may be damaged, so the decoder ends
    // after this answer.
    bool libraryFailed = false;
};

// The picture a header declares, read before any pixel is decoded, and, where no data could
// make it, why not. A bound over the cap is refused by the caller like any other picture.
struct HeaderBound {
    int64_t width = 0, height = 0;
    std::string refusal; // empty when the file may be read
};

} // namespace tl
