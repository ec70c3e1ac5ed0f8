// Feeds the image loader malformed BMP files with the decoder program's second reader installed,
// as the decoder has it: run-length files to our walk of their runs, whatever their header;
// FreeImage first for the others, Qt's reader (linked here, loaded there) for what FreeImage
// refuses, and every version 4 and 5 header, and every file of rows cut short, straight to Qt's.
#include "engine/image_io/decoder/qt_bmp_reader.h"
#include "loader_fuzz.h"

#include <array>

namespace {
constexpr std::array<const char*, 1> kExtensions{"bmp"};

tl::BytesRead viaQt(const uint8_t* bytes, size_t size, const tl::PixelTarget& target) {
    return tl::ReadBmpWith(tl_qt_read_bmp, bytes, size, target);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tl::fuzz::initLoaderFuzz();
    tl::SetSecondBmpReader(viaQt);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::fuzz::loadFuzzInput(data, size, kExtensions);
    return 0;
}
