// Feeds arbitrary bytes to the metafile renderer: the first byte picks WMF or EMF, the rest is
// the metafile. Then plays a metafile that rendered into a small painter, as the user-interface
// components do. A short time budget ends a slow metafile well before libFuzzer's own limit.
#include "platform/qt/metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
    if (size < 1) return 0;
    tl::Picture pic;
    pic.kind = data[0] & 1 ? tl::PictureKind::EnhMetafile : tl::PictureKind::Metafile;
    pic.metafileData.assign(data + 1, data + size);
    std::string reason;
    const auto image = tl::renderMetafile(pic.metafileData, pic.kind, reason);
    if (!image) {
        if (reason.empty()) std::abort(); // a failure always says why
        return 0;
    }
    if (image->width() > tl::kMaxMetafileRenderSide || image->height() > tl::kMaxMetafileRenderSide)
        std::abort();
    QImage small(48, 32, QImage::Format_RGB32);
    small.fill(Qt::black);
    QPainter p(&small);
    tl::playMetafile(p, pic, QRectF(2, 3, 40, 20));
    return 0;
}
