// Feeds arbitrary bytes to the metafile renderer: the first byte picks WMF or EMF, the rest is
// the metafile. Then plays a metafile that rendered into a small painter, as the user-interface
// components do.
#include "platform/qt/metafile.h"
#include "qt_fuzz.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    tl::fuzz::initQtFuzz(argc, argv);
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
