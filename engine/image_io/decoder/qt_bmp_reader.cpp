#include "engine/image_io/decoder/qt_bmp_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstring>

namespace tl {

namespace {

// Depths a bitmap's header can give that the loader reports as they are.
int32_t headerDepth(const uint8_t* bytes, size_t size) {
    if (size < 30) return 32;
    const uint32_t headerSize = uint32_t(bytes[14]) | uint32_t(bytes[15]) << 8 |
                                uint32_t(bytes[16]) << 16 | uint32_t(bytes[17]) << 24;
    const int32_t bpp = headerSize == 12 ? int32_t(bytes[24]) | int32_t(bytes[25]) << 8
                                         : int32_t(bytes[28]) | int32_t(bytes[29]) << 8;
    for (int32_t d : {1, 4, 8, 16, 24, 32})
        if (bpp == d) return d;
    return 32;
}

} // namespace

void PrepareQtBmpReader() {
    QCoreApplication::setLibraryPaths({});
    // The cap is ours (checked below from the header); Qt's own would refuse pictures under it.
    QImageReader::setAllocationLimit(0);
}

BytesRead ReadBmpWithQt(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    BytesRead r;
    if (!bytes || size < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        r.reason = LoadReason("Qt: The file is no BMP picture");
        return r;
    }
    // The bytes are read where they lie.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        r.reason = LoadReason("Qt: " + reader.errorString().toStdString());
        return r;
    }
    if (TooLarge(declared.width(), declared.height(), r.reason)) return r;
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        r.reason = LoadReason("Qt: " + reader.errorString().toStdString());
        return r;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    uint8_t* out = target(image.width(), image.height());
    if (!out) {
        r.reason = LoadReason("Not enough memory for the picture");
        return r;
    }
    // QRgb in memory is blue, green, red, alpha: the rows as they are, the fourth byte 0.
    const size_t stride = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* src = image.constScanLine(y);
        uint8_t* dst = out + stride * size_t(y);
        std::memcpy(dst, src, stride);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 0;
    }
    r.ok = true;
    r.width = image.width();
    r.height = image.height();
    r.bpp = headerDepth(bytes, size);
    return r;
}

} // namespace tl
