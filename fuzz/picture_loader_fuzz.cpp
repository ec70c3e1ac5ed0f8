// Feeds arbitrary bytes to the Qt picture loader: GIF, BMP, WMF and EMF, told apart by their
// bytes as for a file. Metafiles get a short time budget, so a slow one ends as a failure well
// before libFuzzer's own limit.
#include "platform/qt/metafile.h"
#include "platform/qt/picture_loader.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // fonts for the text of metafiles
    tl::setMetafileTimeBudgetForTests(std::chrono::milliseconds(2000));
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
