#include "platform/qt/picture_loader.h"

#include "platform/qt/metafile.h"
#include "tests/platform_qt/picture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace tl {
namespace {

using test::Bytes;
using test::greenHalfEmf;
using test::redHalfWmf;

struct Px {
    int r, g, b;
    friend bool operator==(const Px&, const Px&) = default;
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
Px at(const PicturePtr& pic, int x, int y) {
    const uint8_t* p = pic->bitmap.row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

TEST(PictureLoader, BmpFileBecomesABitmapPicture) {
    // 2 x 2, 24 bits, bottom-up rows of 6 bytes padded to 8.
    Bytes f;
    f.raw({'B', 'M'}).u32(14 + 40 + 16).u32(0).u32(54);
    f.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(16).u32(2835).u32(2835).u32(0).u32(0);
    f.raw({255, 0, 0, 0, 255, 0, 0, 0});  // bottom: blue, green
    f.raw({0, 0, 255, 10, 20, 30, 0, 0}); // top: red, (30, 20, 10)
    const PicturePtr pic = LoadPictureFromBytes(f.b);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->kind, PictureKind::Bitmap);
    EXPECT_EQ(pic->width, 2);
    EXPECT_EQ(pic->height, 2);
    EXPECT_EQ(at(pic, 0, 0), (Px{255, 0, 0}));
    EXPECT_EQ(at(pic, 1, 0), (Px{30, 20, 10}));
    EXPECT_EQ(at(pic, 0, 1), (Px{0, 0, 255}));
    EXPECT_EQ(pic->bitmap.row(0)[3], 0); // fourth byte 0
}

TEST(PictureLoader, GifGivesItsFirstFrame) {
    // 1 x 1, a global table of red and blue; frame 1 is index 0, frame 2 index 1.
    Bytes g;
    g.raw({'G', 'I', 'F', '8', '9', 'a'}).u16(1).u16(1).raw({0x80, 0, 0});
    g.raw({255, 0, 0, 0, 0, 255});
    g.raw({0x2C}).u16(0).u16(0).u16(1).u16(1).raw({0, 2, 2, 0x44, 0x01, 0});
    g.raw({0x2C}).u16(0).u16(0).u16(1).u16(1).raw({0, 2, 2, 0x4C, 0x01, 0});
    g.raw({0x3B});
    const PicturePtr pic = LoadPictureFromBytes(g.b);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->kind, PictureKind::Bitmap);
    EXPECT_EQ(at(pic, 0, 0), (Px{255, 0, 0}));
}

TEST(PictureLoader, MetafilesAreRenderedAtTheirOwnSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("half.wmf");
    {
        const auto bytes = redHalfWmf();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    const PicturePtr wmf = LoadPicture(path);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->kind, PictureKind::Metafile);
    EXPECT_EQ(wmf->width, 40);
    EXPECT_EQ(wmf->height, 20);
    EXPECT_EQ(wmf->metafileData, redHalfWmf());
    EXPECT_EQ(at(wmf, 5, 5), (Px{255, 0, 0}));
    EXPECT_EQ(at(wmf, 15, 15), (Px{255, 0, 0}));
    EXPECT_EQ(at(wmf, 30, 10), (Px{255, 255, 255}));

    const PicturePtr emf = LoadPictureFromBytes(greenHalfEmf());
    ASSERT_TRUE(emf);
    EXPECT_EQ(emf->kind, PictureKind::EnhMetafile);
    EXPECT_EQ(emf->width, 40);
    EXPECT_EQ(emf->height, 20);
    EXPECT_EQ(at(emf, 5, 5), (Px{0, 255, 0}));
    EXPECT_EQ(at(emf, 30, 10), (Px{255, 255, 255}));
}

TEST(PictureLoader, PlayingAMetafileScalesItToTheTarget) {
    Picture pic;
    pic.kind = PictureKind::Metafile;
    pic.metafileData = redHalfWmf();
    QImage img(80, 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        ASSERT_TRUE(playMetafile(p, pic, QRectF(0, 0, 80, 40)));
    }
    EXPECT_EQ(img.pixel(30, 30), qRgb(255, 0, 0)); // the left half, twice as large
    EXPECT_EQ(img.pixel(60, 20), qRgb(0, 0, 0));   // not drawn: left as it was
}

TEST(PictureLoader, DamagedOrForeignBytesGiveNoPicture) {
    EXPECT_FALSE(LoadPictureFromBytes({}));
    EXPECT_FALSE(LoadPictureFromBytes({'G', 'I', 'F', '8', '9', 'a', 1}));
    EXPECT_FALSE(LoadPictureFromBytes({'B', 'M', 0, 0}));
    EXPECT_FALSE(LoadPictureFromBytes({0x89, 'P', 'N', 'G'}));

    auto wmf = redHalfWmf();
    wmf.resize(wmf.size() - 6); // the end record is gone
    EXPECT_FALSE(LoadPictureFromBytes(wmf));
    wmf = redHalfWmf();
    wmf[22 + 18] = 0xFF; // a record longer than the file
    wmf[22 + 19] = 0xFF;
    EXPECT_FALSE(LoadPictureFromBytes(wmf));
    wmf = redHalfWmf();
    wmf[20] ^= 1; // placeable checksum
    EXPECT_FALSE(LoadPictureFromBytes(wmf));

    auto emf = greenHalfEmf();
    emf[92 + 4] = 0xF0; // the brush record (after the 92-byte header) claims too much
    emf[92 + 5] = 0xFF;
    EXPECT_FALSE(LoadPictureFromBytes(emf));
    emf = greenHalfEmf();
    emf.resize(emf.size() - 20); // no end record
    EXPECT_FALSE(LoadPictureFromBytes(emf));
    EXPECT_FALSE(LoadPicture(QDir::temp().filePath("no such picture file.gif")));
}

} // namespace
} // namespace tl
