#include "engine/image_io/decoder/qt_bmp_module.h"

#include "engine/image_io/readers/bmp_header.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

void say(TlQtBmpRead* out, const char* what, const QString& detail = {}) {
    std::snprintf(out->reason, sizeof out->reason, "%s%s%s", what, detail.isEmpty() ? "" : ": ",
                  detail.toUtf8().constData());
}

// The depth the file's header gives, as the loader reports it; 32 when it is none of a bitmap's.
int32_t headerDepth(const uint8_t* bytes, size_t size) {
    tl::BmpHeader h;
    if (!tl::ReadBmpHeader(bytes, size, h)) return 32;
    for (uint32_t d : {1u, 4u, 8u, 16u, 24u, 32u})
        if (h.bpp == d) return int32_t(d);
    return 32;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
tl_qt_read_bmp(const uint8_t* bytes, size_t size, int64_t maxPixels, TlQtBmpTarget target,
               void* context, TlQtBmpRead* out) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The BMP reader is built in: no search of the plug-in folders. The cap is the caller's
        // (checked below from the header); Qt's own would refuse pictures under it.
        QCoreApplication::setLibraryPaths({});
        QImageReader::setAllocationLimit(0);
    });
    *out = TlQtBmpRead{};
    if (!bytes || size < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        say(out, "The file is no BMP picture");
        return 0;
    }
    // The bytes are read where they lie.
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        say(out, "The picture's size could not be read", reader.errorString());
        return 0;
    }
    if (declared.width() > maxPixels / declared.height()) {
        std::snprintf(out->reason, sizeof out->reason, "The picture is too large (%d x %d pixels)",
                      declared.width(), declared.height());
        return 0;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        say(out, "The picture could not be read", reader.errorString());
        return 0;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    uint8_t* pixels = target(context, image.width(), image.height());
    if (!pixels) {
        say(out, "Not enough memory for the picture");
        return 0;
    }
    // A QRgb in memory is blue, green, red, alpha: the rows as they are, the fourth byte 0.
    const size_t stride = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* dst = pixels + stride * size_t(y);
        std::memcpy(dst, image.constScanLine(y), stride);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 0;
    }
    out->width = image.width();
    out->height = image.height();
    out->bpp = headerDepth(bytes, size);
    return 1;
}
