#pragma once
// What every reader shares, whichever library it drives: the largest picture a load gives, the
// storage a reader writes a picture into, the gate a load passes between its header checks and
// its reading, and the form of a failed load's reason and of the note of a file cut short.
#include <cstdint>
#include <functional>
#include <string>

namespace tl {

// Largest picture a load gives: 2^28 pixels, 1 GiB at four bytes a pixel.
constexpr int64_t kMaxLoadPixels = int64_t(1) << 28;

// Hands out storage for width x height x 4 bytes once the size is known; null refuses.
using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height)>;

// What a file's header checks found, for setting what its decode may cost: the format it was
// recognised as, the picture its header declares, the file's size, and whether the format's check
// bounded the picture by what the file's data can make (false where no check of ours reads the
// format, or the check leaves this kind of file to its reader).
struct HeaderBound {
    std::string format;            // "BMP", "Targa", ...
    int64_t width = 0, height = 0; // 0 where not known
    int32_t bpp = 0;               // bits a pixel, where the header says it; 0 where not known
    uint64_t fileSize = 0;
    bool bounded = false;
};

// Called once for every file whose header checks passed, before any of its pixel data is read:
// an empty string goes on, anything else is the reason the load fails with, nothing read.
using ReadGate = std::function<std::string(const HeaderBound& bound)>;

// The reason of a failed load: "[LoadImageFile] " followed by what failed.
inline std::string LoadReason(const std::string& what) {
    return "[LoadImageFile] " + what;
}

// The note of a picture read from a file that ends before its last pixels, which were filled in.
inline constexpr const char* kEndsEarly = "The file ends before its last pixels";

} // namespace tl
