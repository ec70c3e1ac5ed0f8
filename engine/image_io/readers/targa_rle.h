#pragma once
// Our own reader of run-length Targa files (image types 9, 10 and 11). FreeImage's reader fills
// a cut file's missing part from a buffer it never filled, and writes past its bitmap on some
// cut points; this one reads the packets from the descriptor we opened, writes only the storage
// it is given, and leaves what the file lacks black, saying so. It reads every run-length file
// FreeImage's reader takes, to the same pixels and depth (8-bit grey and colour-mapped, 15- and
// 16-bit colour as 24-bit, 24-bit, 32-bit with alpha dropped), and grey with alpha, as its grey
// (as DevIL's road reads a raw one).
#include "engine/image_io/readers/reader_contract.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tl {

struct TargaRead {
    bool ok = false;
    int32_t width = 0, height = 0;
    int32_t bpp = 0;    // the depth FreeImage's reader gives the picture (DevIL's for grey+alpha)
    std::string reason; // why not, when !ok
    std::string damage; // kEndsEarly where the file ends before its last pixels, when ok
};

// True for the files this reader takes.
bool IsRunLengthTarga(int fd, uint64_t fileSize);

// Nothing when the file is not a run-length Targa this reader takes (the caller's other readers
// decide on it); otherwise the picture, read into the target's storage: rows top-down, blue,
// green, red and a zero byte. The header checks (the cap, the least size) come first, by the
// caller.
std::optional<TargaRead> ReadRunLengthTarga(int fd, uint64_t fileSize, const PixelTarget& target);

} // namespace tl
