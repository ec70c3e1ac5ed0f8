#include "platform/qt/picture_loader.h"

#include "platform/qt/metafile.h"
#include "tests/platform_qt/picture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(PictureLoader, OnlyRegularFilesWithinTheCapAreRead) {
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("pipe.gif").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string reason;
    // Refused at once: no wait for a writer, no endless stream of zeros.
    EXPECT_FALSE(LoadPicture(QString::fromStdString(fifo), &reason));
    EXPECT_EQ(reason, "not a regular file");
    reason.clear();
    EXPECT_FALSE(LoadPicture("/dev/zero", &reason));
    EXPECT_EQ(reason, "not a regular file");

    // A GIF header followed by a hole one byte past the cap: refused before anything is read.
    const std::string big = dir.filePath("big.gif").toStdString();
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "GIF89a", 6), 6);
    ASSERT_EQ(::ftruncate(fd, off_t(kMaxPictureFileBytes) + 1), 0);
    ::close(fd);
    EXPECT_FALSE(LoadPicture(QString::fromStdString(big), &reason));
    EXPECT_EQ(reason, "too large");
}

TEST(PictureLoader, AMetafileLargerThanTheCapIsDrawnScaledDown) {
    // 20000 x 100 pixels: drawn 8192 wide, and 8192 x 100 / 20000 = 40.96 -> 40 high.
    const PicturePtr pic = LoadPictureFromBytes(redHalfWmf(20000, 100));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 8192);
    EXPECT_EQ(pic->height, 40);
    EXPECT_EQ(pic->bitmap.width, 8192);
    EXPECT_EQ(pic->bitmap.height, 40);
    EXPECT_EQ(at(pic, 100, 20), (Px{255, 0, 0}));
    EXPECT_EQ(at(pic, 4000, 39), (Px{255, 0, 0}));
    EXPECT_EQ(at(pic, 4200, 0), (Px{255, 255, 255}));
    EXPECT_EQ(at(pic, 8191, 20), (Px{255, 255, 255}));
}

TEST(PictureLoader, AWmfHeaderClaimingHugeSizesIsReadAtItsRealSize) {
    // libwmf sizes its buffers by the header's file size and largest record (in words, after
    // the 22-byte placeable header); these claim gigabytes for a few bytes of records.
    std::vector<uint8_t> wmf = redHalfWmf();
    for (const size_t at : {22 + 6, 22 + 12})
        for (size_t k = 0; k < 4; ++k) wmf[at + k] = 0xFF;
    const PicturePtr pic = LoadPictureFromBytes(wmf);
    ASSERT_TRUE(pic);
    EXPECT_EQ(at(pic, 5, 5), (Px{255, 0, 0}));
    EXPECT_EQ(at(pic, 30, 10), (Px{255, 255, 255}));
}

TEST(PictureLoader, AnEmfHeaderPointingOutsideItselfIsReadSafely) {
    // The description (a count of UTF-16 characters at 60 and an offset at 64) reaching far past
    // the file, or given no length where no terminator follows before the end of the file.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    std::vector<uint8_t> far = greenHalfEmf(), open = greenHalfEmf();
    put(far, 60, 0x40000000);
    put(far, 64, 88);
    put(open, open.size() - 4, 0xFFFFFFFF); // the end record's last field
    put(open, 60, 0);
    put(open, 64, uint32_t(open.size() - 4));
    for (const auto* bytes : {&far, &open}) {
        const PicturePtr pic = LoadPictureFromBytes(*bytes);
        ASSERT_TRUE(pic);
        EXPECT_EQ(at(pic, 5, 5), (Px{0, 255, 0}));
    }
}

TEST(PictureLoader, MetafilesOfTooManyRecordsAreRefusedWithAReason) {
    Bytes saves; // one more record than the cap: SaveDC, three words each
    for (size_t i = 0; i <= kMaxMetafileRecords; ++i) saves.u32(3).u16(0x001E);
    const std::vector<uint8_t> wmf = redHalfWmf(40, 20, saves.b);
    const std::vector<uint8_t> emf = greenHalfEmf(kMaxMetafileRecords);
    for (const auto* bytes : {&wmf, &emf}) {
        std::string reason;
        EXPECT_FALSE(LoadPictureFromBytes(*bytes, &reason));
        EXPECT_EQ(reason, "The metafile has too many records");
    }
}

TEST(PictureLoader, MetafilesPastTheTimeBudgetAreRefusedWithAReason) {
    Bytes rects; // a thousand rectangles over the whole picture
    for (int i = 0; i < 1000; ++i) rects.u32(7).u16(0x041B).u16(2000).u16(2000).u16(0).u16(0);
    setMetafileTimeBudgetForTests(std::chrono::milliseconds(1));
    std::string reason;
    EXPECT_FALSE(LoadPictureFromBytes(redHalfWmf(2000, 2000, rects.b), &reason));
    EXPECT_EQ(reason, "The metafile takes too long to draw");
    reason.clear();
    EXPECT_FALSE(LoadPictureFromBytes(greenHalfEmf(100000), &reason));
    EXPECT_EQ(reason, "The metafile takes too long to draw");
    setMetafileTimeBudgetForTests(std::nullopt);
}

// Loads a WMF in a child process that cannot see the system's fonts, where it can be arranged
// (as root, in a mount namespace of its own): 0 when the reason names the missing package, 1
// when it does not, 2 when the fonts could not be hidden.
int loadWithoutFonts() {
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        struct stat st {};
        const bool hidden = ::stat("/usr/share/fonts", &st) != 0 ||
                            (::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", "/usr/share/fonts", "tmpfs", 0, nullptr) == 0);
        if (!hidden) ::_exit(2);
        std::string reason;
        const bool refused = !LoadPictureFromBytes(redHalfWmf(), &reason);
        ::_exit(refused && reason.find("fonts-urw-base35") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

TEST(PictureLoader, AMissingFontMapIsReportedAsSuch) {
    const int result = loadWithoutFonts();
    if (result == 2) GTEST_SKIP() << "the fonts could not be hidden from a child process here";
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace tl
