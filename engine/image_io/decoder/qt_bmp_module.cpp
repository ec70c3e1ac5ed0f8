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

// Pixels whose place the file's data fills whole: uncompressed rows (or rows of bit fields),
// every one of them in the file. Run-length data may skip pixels (a delta, an end of line or of
// the picture) and a short file ends before the last rows.
bool everyPixelInFile(const uint8_t* bytes, size_t size) {
    tl::BmpHeader h;
    if (!tl::ReadBmpHeader(bytes, size, h) || (h.compression != 0 && h.compression != 3) ||
        h.width <= 0)
        return false;
    const uint64_t offset = uint64_t(bytes[10]) | uint64_t(bytes[11]) << 8 |
                            uint64_t(bytes[12]) << 16 | uint64_t(bytes[13]) << 24;
    const uint64_t pitch = (uint64_t(h.width) * h.bpp + 31) / 32 * 4;
    const uint64_t rows = uint64_t(h.height < 0 ? -h.height : h.height);
    uint64_t data = 0, end = 0;
    return !__builtin_mul_overflow(pitch, rows, &data) &&
           !__builtin_add_overflow(offset, data, &end) && end <= size;
}

// A picture of Qt's chosen layout with every byte set to `fill`; null without the memory.
QImage filled(QSize size, QImage::Format format, uint8_t fill) {
    QImage image(size, format);
    if (!image.isNull()) std::memset(image.bits(), fill, size_t(image.sizeInBytes()));
    return image;
}

// Qt reads into the picture it is given when its size and layout are those Qt chooses, so the
// pixels the file does not set keep the fill. False, with Qt's word, when it could not read or
// made a picture of its own instead.
bool readInto(const uint8_t* bytes, size_t size, QImage& image, QString& error) {
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    const uchar* storage = image.constBits();
    if (!reader.read(&image) || image.isNull()) {
        error = reader.errorString();
        return false;
    }
    if (image.constBits() != storage) {
        error = QStringLiteral("Qt made a picture of another layout");
        return false;
    }
    return true;
}

// True when pixel x of the two rows of one layout differs.
bool differs(const uchar* a, const uchar* b, int x, int depth) {
    switch (depth) {
    case 1:
        return ((a[x / 8] ^ b[x / 8]) >> (7 - x % 8)) & 1;
    case 8:
        return a[x] != b[x];
    default:
        return std::memcmp(a + 4 * ptrdiff_t(x), b + 4 * ptrdiff_t(x), 4) != 0;
    }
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
    QSize declared;
    QImage::Format format = QImage::Format_Invalid;
    QString error;
    {
        QBuffer buffer;
        buffer.setData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        declared = reader.size();
        format = reader.imageFormat();
        error = reader.errorString();
    }
    if (!declared.isValid() || declared.isEmpty()) {
        say(out, "The picture's size could not be read", error);
        return 0;
    }
    if (declared.width() > maxPixels / declared.height()) {
        std::snprintf(out->reason, sizeof out->reason, "The picture is too large (%d x %d pixels)",
                      declared.width(), declared.height());
        return 0;
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth != 1 && depth != 8 && depth != 32) {
        say(out, "The picture's kind could not be read");
        return 0;
    }
    // Read over black (zero bytes); where the file may leave pixels unset, read again over
    // white, and the pixels that differ are the unset ones, which come out black whatever the
    // palette's first colour.
    QImage image = filled(declared, format, 0x00);
    QImage again;
    const bool twice = !everyPixelInFile(bytes, size);
    if (twice) again = filled(declared, format, 0xFF);
    if (image.isNull() || (twice && again.isNull())) {
        say(out, "Not enough memory for the picture");
        return 0;
    }
    if (!readInto(bytes, size, image, error) || (twice && !readInto(bytes, size, again, error))) {
        say(out, "The picture could not be read", error);
        return 0;
    }
    const QImage colours = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                               ? image
                               : image.convertToFormat(QImage::Format_RGB32);
    if (colours.isNull()) {
        say(out, "Not enough memory for the picture");
        return 0;
    }
    uint8_t* pixels = target(context, image.width(), image.height());
    if (!pixels) {
        say(out, "Not enough memory for the picture");
        return 0;
    }
    // A QRgb in memory is blue, green, red, alpha: the rows as they are, the fourth byte 0.
    const size_t stride = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* dst = pixels + stride * size_t(y);
        std::memcpy(dst, colours.constScanLine(y), stride);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 0;
        if (!twice) continue;
        const uchar* a = image.constScanLine(y);
        const uchar* b = again.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (differs(a, b, x, depth)) std::memset(dst + 4 * size_t(x), 0, 4);
    }
    out->width = image.width();
    out->height = image.height();
    out->bpp = headerDepth(bytes, size);
    return 1;
}
