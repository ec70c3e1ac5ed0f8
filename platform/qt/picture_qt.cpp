/*
 * Converts pixels between Bitmap32 and QImage, gives a picture's HIMETRIC size, and wraps bitmaps
 * into shared, immutable Picture objects, which come back empty for an empty bitmap.
 */
#include "platform/qt/picture_qt.h"

#include <cstring>

namespace tl {

double himetricWidth(const Picture& pic) {
    // An inch is 96 pixels and 2540 HIMETRIC units, so 96 pixels give 2540 and 100 pixels about
    // 2645.8.
    return double(pic.width) * 2540.0 / 96.0;
}
double himetricHeight(const Picture& pic) {
    return double(pic.height) * 2540.0 / 96.0;
}

QImage toQImage(const Bitmap32& bmp) {
    // An empty bitmap, or one whose pixel buffer is shorter than stride times height, gives a null
    // image instead of a read past the buffer.
    if (bmp.empty() || bmp.pixels.size() < std::size_t(bmp.stride()) * bmp.height) return {};
    QImage img(bmp.width, bmp.height, QImage::Format_RGB32);
    if (img.isNull()) return {};
    for (int32_t y = 0; y < bmp.height; ++y) {
        const uint8_t* src = bmp.row(y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Bitmap bytes run blue, green, red; the fourth byte is dropped and alpha is forced to
        // opaque.
        for (int32_t x = 0; x < bmp.width; ++x, src += 4)
            dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
    }
    return img;
}

Bitmap32 bitmapFromQImage(const QImage& img) {
    if (img.isNull()) return {};
    // Other formats are converted first so that each scanline can be read as QRgb values.
    const QImage rgb =
        img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    Bitmap32 bmp(rgb.width(), rgb.height());
    for (int32_t y = 0; y < bmp.height; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* dst = bmp.row(y);
        for (int32_t x = 0; x < bmp.width; ++x, dst += 4) {
            dst[0] = uint8_t(qBlue(src[x]));
            dst[1] = uint8_t(qGreen(src[x]));
            dst[2] = uint8_t(qRed(src[x]));
            dst[3] = 0;
        }
    }
    return bmp;
}

PicturePtr makeBitmapPicture(Bitmap32 bmp) {
    if (bmp.empty()) return {};
    return std::make_shared<const Picture>(Picture::fromBitmap(std::move(bmp)));
}

PicturePtr makeIconPicture(Bitmap32 colourAndMask) {
    if (colourAndMask.empty()) return {};
    Picture p = Picture::fromBitmap(std::move(colourAndMask));
    p.kind = PictureKind::Icon;
    return std::make_shared<const Picture>(std::move(p));
}

} // namespace tl
