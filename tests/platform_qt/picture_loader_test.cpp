#include "platform/qt/picture_loader.h"

#include "platform/qt/metafile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace tl {
namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(unsigned v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
};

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

// A 40 x 20 pixel placeable WMF (96 units an inch) with a red rectangle over its left half,
// drawn with the null pen.
std::vector<uint8_t> redHalfWmf() {
    const uint16_t head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 40, 20, 96, 0, 0};
    uint16_t sum = 0;
    Bytes w;
    for (uint16_t v : head) {
        sum ^= v;
        w.u16(v);
    }
    w.u16(sum);
    Bytes r;
    r.u32(5).u16(0x020B).u16(0).u16(0);                 // window origin
    r.u32(5).u16(0x020C).u16(20).u16(40);               // window extent
    r.u32(7).u16(0x02FC).u16(0).u32(0x0000FF).u16(0);   // solid red brush
    r.u32(4).u16(0x012D).u16(0);                        // select it
    r.u32(8).u16(0x02FA).u16(5).u16(0).u16(0).u32(0);   // null pen
    r.u32(4).u16(0x012D).u16(1);                        // select it
    r.u32(7).u16(0x041B).u16(20).u16(20).u16(0).u16(0); // rectangle: bottom, right, top, left
    r.u32(3).u16(0x0000);                               // end
    w.u16(1).u16(9).u16(0x300).u32(uint32_t(18 + r.b.size()) / 2).u16(2).u32(8).u16(0);
    w.b.insert(w.b.end(), r.b.begin(), r.b.end());
    return w.b;
}

// A 40 x 20 pixel EMF (frame 1058 x 529 hundredths of a millimetre) with a green square over
// its left half.
std::vector<uint8_t> greenHalfEmf() {
    Bytes e;
    auto rec = [&](uint32_t type, std::initializer_list<uint32_t> p) {
        e.u32(type).u32(uint32_t(8 + 4 * p.size()));
        for (uint32_t v : p) e.u32(v);
    };
    rec(1, {0, 0, 39, 19, 0, 0, 1058, 529, 0x464D4520u, 0x10000, 0,
            5, 2, 0,  0,  0, 0, 1024, 768, 270,         203});
    rec(39, {1, 0, 0x00FF00, 0}); // solid green brush
    rec(37, {1});
    rec(37, {0x80000008u}); // the stock null pen
    rec(43, {0, 0, 20, 20});
    rec(14, {0, 16, 20});
    const uint32_t total = uint32_t(e.b.size());
    std::memcpy(&e.b[48], &total, 4);
    return e.b;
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
