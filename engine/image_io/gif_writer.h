#pragma once
// Encodes a picture as a GIF file of 64, 128 or 256 colours, in memory.
#include "platform/core/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

class GifWriter {
public:
    // Reduces the picture's colours to 2^depth (depth 6, 7 or 8) with Wu's quantizer and gives
    // the GIF file's bytes, whose colour table then has exactly that many entries. False with a
    // reason when no file could be made.
    bool EncodeGif(const Picture& picture, int32_t depth, std::vector<uint8_t>& out,
                   std::string& reason);
};

} // namespace tl
