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

} // namespace tl
