#include "platform/qt/picture_loader.h"

#include "platform/qt/metafile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace tl {
namespace {

constexpr qint64 kMaxFileBytes = qint64(256) << 20;
constexpr int kMaxSide = 32768;

bool startsWith(const std::vector<uint8_t>& b, const char* magic, std::size_t n) {
    return b.size() >= n && std::equal(magic, magic + n, b.begin(),
                                       [](char m, uint8_t c) { return uint8_t(m) == c; });
}

// The first frame of a GIF, or a BMP file, through Qt's readers with their size checked first.
PicturePtr readBitmap(const std::vector<uint8_t>& bytes, const char* format) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) return {};
    QImage img;
    if (!reader.read(&img) || img.isNull()) return {};
    // Transparent GIF pixels are drawn black, as a bitmap has no transparency of its own.
    QImage opaque(img.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, img);
    }
    return makeBitmapPicture(bitmapFromQImage(opaque));
}

PicturePtr readMetafile(const std::vector<uint8_t>& bytes, PictureKind kind) {
    const auto size = kind == PictureKind::Metafile ? wmfPixelSize(bytes) : emfPixelSize(bytes);
    if (!size) return {};
    Picture pic;
    pic.kind = kind;
    pic.metafileData = bytes;
    pic.width = size->width();
    pic.height = size->height();
    QImage canvas(*size, QImage::Format_RGB32);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        if (!playMetafile(p, pic, QRectF(0, 0, size->width(), size->height()))) return {};
    }
    pic.bitmap = bitmapFromQImage(canvas);
    return std::make_shared<const Picture>(std::move(pic));
}

} // namespace

PicturePtr LoadPictureFromBytes(const std::vector<uint8_t>& bytes) {
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6))
        return readBitmap(bytes, "gif");
    if (startsWith(bytes, "BM", 2)) return readBitmap(bytes, "bmp");
    if (startsWith(bytes, "\xD7\xCD\xC6\x9A", 4)) return readMetafile(bytes, PictureKind::Metafile);
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
        startsWith(std::vector<uint8_t>(bytes.begin() + 40, bytes.begin() + 44), " EMF", 4))
        return readMetafile(bytes, PictureKind::EnhMetafile);
    // A WMF without the placeable header: type 1 or 2 and a header of nine words.
    if (bytes.size() >= 18 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 &&
        bytes[3] == 0)
        return readMetafile(bytes, PictureKind::Metafile);
    return {};
}

PicturePtr LoadPicture(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) return {};
    const QByteArray data = f.readAll();
    return LoadPictureFromBytes(std::vector<uint8_t>(data.begin(), data.end()));
}

} // namespace tl
