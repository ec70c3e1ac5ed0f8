#pragma once
// Writes a picture as a GIF file of 64, 128 or 256 colours.
#include "platform/core/picture.h"

#include <cstdint>
#include <string>

namespace tl {

class GifWriter {
public:
    // Reduces the picture's colours to 2^depth (depth 6, 7 or 8) with Wu's quantizer and writes
    // the GIF, whose colour table then has exactly that many entries. False with a reason when
    // nothing was written.
    bool SaveGif(const Picture& picture, const std::string& path, int32_t depth,
                 std::string& reason);
};

} // namespace tl
