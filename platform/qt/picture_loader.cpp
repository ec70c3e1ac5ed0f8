#include "platform/qt/picture_loader.h"

#include "platform/core/file_io.h"
#include "platform/qt/metafile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace tl {
namespace {

constexpr int kMaxSide = 32768;

void say(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

bool startsWith(const std::vector<uint8_t>& b, const char* magic, std::size_t n) {
    return b.size() >= n && std::equal(magic, magic + n, b.begin(),
                                       [](char m, uint8_t c) { return uint8_t(m) == c; });
}

// The first frame of a GIF, or a BMP file, through Qt's readers with their size checked first.
PicturePtr readBitmap(const std::vector<uint8_t>& bytes, const char* format, std::string* reason) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) {
        say(reason, "The picture's size is out of range");
        return {};
    }
    QImage img;
    if (!reader.read(&img) || img.isNull()) {
        say(reason, "The picture could not be read");
        return {};
    }
    // Transparent GIF pixels are drawn black, as a bitmap has no transparency of its own.
    QImage opaque(img.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, img);
    }
    return makeBitmapPicture(bitmapFromQImage(opaque));
}

PicturePtr readMetafile(const std::vector<uint8_t>& bytes, PictureKind kind, std::string* reason) {
    std::string why;
    std::optional<QImage> rendering = renderMetafile(bytes, kind, why);
    if (!rendering) {
        say(reason, why);
        return {};
    }
    Picture pic;
    pic.kind = kind;
    pic.metafileData = bytes;
    pic.width = rendering->width();
    pic.height = rendering->height();
    pic.bitmap = bitmapFromQImage(*rendering);
    return std::make_shared<const Picture>(std::move(pic));
}

} // namespace

PicturePtr LoadPictureFromBytes(const std::vector<uint8_t>& bytes, std::string* reason) {
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6))
        return readBitmap(bytes, "gif", reason);
    if (startsWith(bytes, "BM", 2)) return readBitmap(bytes, "bmp", reason);
    if (startsWith(bytes, "\xD7\xCD\xC6\x9A", 4))
        return readMetafile(bytes, PictureKind::Metafile, reason);
    if (bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
        std::equal(bytes.begin() + 40, bytes.begin() + 44, " EMF"))
        return readMetafile(bytes, PictureKind::EnhMetafile, reason);
    // A WMF without the placeable header: type 1 or 2 and a header of nine words.
    if (bytes.size() >= 18 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 &&
        bytes[3] == 0)
        return readMetafile(bytes, PictureKind::Metafile, reason);
    say(reason, "The file is no GIF, BMP, WMF or EMF picture");
    return {};
}

PicturePtr LoadPicture(const QString& path, std::string* reason) {
    // Never more than the cap, and never from a FIFO or a device, which could block or flood.
    const ReadResult file =
        readRegularFile(QFile::encodeName(path).toStdString(), kMaxPictureFileBytes);
    if (!file.ok) {
        say(reason, file.reason);
        return {};
    }
    return LoadPictureFromBytes(file.bytes, reason);
}

} // namespace tl
