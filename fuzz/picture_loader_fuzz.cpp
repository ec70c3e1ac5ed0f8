// Feeds arbitrary bytes to the Qt picture loader: GIF, BMP, WMF and EMF, told apart by their
// bytes as for a file.
#include "platform/qt/picture_loader.h"
#include "qt_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    tl::fuzz::initQtFuzz(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    const tl::PicturePtr pic =
        tl::LoadPictureFromBytes(std::vector<uint8_t>(data, data + size), &reason);
    // A picture's size and pixels agree; a failure always says why.
    if (pic && !pic->bitmap.holdsItsPixels()) std::abort();
    if (!pic && reason.empty()) std::abort();
    return 0;
}
