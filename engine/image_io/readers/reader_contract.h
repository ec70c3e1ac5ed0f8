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

// What a file's header says of its picture once the header checks have passed, before anything
// reads its pixels: what the decode's budget of time and memory is set from.
struct HeaderBound {
    std::string format;       // the format's name
    int64_t width = 0;        // as declared; 0 when not known
    int64_t height = 0;       // as declared; 0 when not known
    int32_t bitsPerPixel = 0; // as declared; 0 when not known
    uint64_t fileSize = 0;
    bool bounded = false; // a header check bounded the picture by what the file's data can make
};
// Called once a file's header is checked and before its pixels are read: empty to go on, else
// the reason the load stops with.
using BoundGate = std::function<std::string(const HeaderBound&)>;

// The reason of a failed load: "[LoadImageFile] " followed by what failed.
inline std::string LoadReason(const std::string& what) {
    return "[LoadImageFile] " + what;
}

} // namespace tl
