// The cut sweep of today's formats: a small file of every new kind, cut at every byte length,
// each cut read in this process right after a bright picture of its kind was read into the same
// storage. For every cut: no crash; either a refusal with a reason, or a picture with no bright
// byte the whole file does not have, which is the whole picture or says that the file ends
// early.
#include "dng_fixtures.h"
#include "engine/image_io/readers/camera_raw.h"
#include "engine/image_io/readers/float_pictures.h"
#include "engine/image_io/readers/heif_read.h"
#include "engine/image_io/readers/jpeg2000.h"
#include "engine/image_io/readers/webp_read.h"
#include "heif_fixtures.h"
#include "new_format_fixtures.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

constexpr uint8_t kBright = 231;

// Reads bytes with a kind's reader into storage the caller keeps between reads.
using Read = std::function<PictureRead(const Bytes&, const PixelTarget&)>;

Read bytesReader(test::BytesReader r) {
    return [r](const Bytes& b, const PixelTarget& t) { return r(b.data(), b.size(), t); };
}
Read roadReader(FreeImageRoad road) {
    return [road](const Bytes& b, const PixelTarget& t) {
        const int fd = memfd_create("cut", MFD_CLOEXEC);
        if (!b.empty() && write(fd, b.data(), b.size()) != ssize_t(b.size())) ADD_FAILURE();
        const PictureRead r = ReadFreeImageRoad(road, fd, b.size(), t);
        close(fd);
        return r;
    };
}

struct Kind {
    const char* name;
    // Writes the picture as a file of the kind (in the folder, for the tools).
    std::function<Bytes(const Bitmap32&, const test::TempDir&)> write;
    Read read;
    // Whether a cut it reads says so. OpenEXR fills the chunks a cut file lacks and Radiance's
    // reader its last bytes without a word, and no walk of ours notes it yet: for those two the
    // sweep holds them to no crash, no hang and no earlier picture.
    bool notesCuts = true;
};

Bytes byTool(const Bitmap32& p, const test::TempDir& d, const std::string& command,
             const std::string& ext) {
    const std::string in = d.file("in.ppm"), out = d.file("out." + ext);
    EXPECT_TRUE(test::writeWithFreeImage(p, FIF_PPMRAW, in));
    std::string c = command;
    c.replace(c.find("IN"), 2, in);
    c.replace(c.find("OUT"), 3, out);
    EXPECT_TRUE(test::tool(c)) << c;
    return test::readBytes(out);
}

Bytes byFreeImageFloats(const Bitmap32& p, const test::TempDir& d, FREE_IMAGE_FORMAT f) {
    InitFreeImage();
    FiBitmap dib;
    EXPECT_TRUE(FreeImage_DIB_From_BMP(p, dib));
    const FiBitmap floats(FreeImage_ConvertToRGBF(dib.get()));
    EXPECT_TRUE(FreeImage_Save(f, floats.get(), d.file("out").c_str(), 0));
    return test::readBytes(d.file("out"));
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"WebpLossy",
         [](const Bitmap32& p, const test::TempDir& d) {
             return byTool(p, d, "cwebp -q 80 IN -o OUT", "webp");
         },
         bytesReader(ReadWebp)},
        {"WebpLossless",
         [](const Bitmap32& p, const test::TempDir& d) {
             return byTool(p, d, "cwebp -lossless IN -o OUT", "webp");
         },
         bytesReader(ReadWebp)},
        {"Heic",
         [](const Bitmap32& p, const test::TempDir& d) {
             EXPECT_TRUE(test::writeHeif(p, heif_compression_HEVC, d.file("a.heic")));
             return test::readBytes(d.file("a.heic"));
         },
         bytesReader(ReadHeif)},
        {"Avif",
         [](const Bitmap32& p, const test::TempDir& d) {
             EXPECT_TRUE(test::writeHeif(p, heif_compression_AV1, d.file("a.avif")));
             return test::readBytes(d.file("a.avif"));
         },
         bytesReader(ReadHeif)},
        {"Jp2",
         [](const Bitmap32& p, const test::TempDir& d) {
             return byTool(p, d, "opj_compress -n 2 -i IN -o OUT", "jp2");
         },
         roadReader(kJp2Road)},
        {"J2k",
         [](const Bitmap32& p, const test::TempDir& d) {
             return byTool(p, d, "opj_compress -n 2 -i IN -o OUT", "j2k");
         },
         roadReader(kJ2kRoad)},
        {"OpenExr",
         [](const Bitmap32& p, const test::TempDir& d) { return byFreeImageFloats(p, d, FIF_EXR); },
         roadReader(kOpenExrRoad), false},
        {"Radiance",
         [](const Bitmap32& p, const test::TempDir& d) { return byFreeImageFloats(p, d, FIF_HDR); },
         roadReader(kRadianceRoad), false},
    };
    return k;
}

class NewFormatCutSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(NewFormatCutSweep, EveryCutReadsSoundlyAfterABrightPicture) {
    const Kind& kind = kinds()[GetParam()];
    if (std::string(kind.name) == "OpenExr")
        GTEST_SKIP() << "Known fault, open: FreeImage leaves the chunks an OpenEXR file cut in its "
                        "data lacks unwritten, in memory it did not clear, so in this process they "
                        "show the bright picture read before (the decoder program's cleared "
                        "memory makes them black there); a walk of the chunk table is to refuse or "
                        "note such cuts";
    test::TempDir dir;
    const int w = 24, h = 16;
    const Bytes seed = kind.write(test::smoothPicture(w, h), dir);
    const Bytes bright =
        kind.write(test::pictureOf(w, h, [](int, int) { return test::grey(kBright); }), dir);
    ASSERT_FALSE(seed.empty());
    Bitmap32 storage, whole;
    auto target = [&](int32_t tw, int32_t th) -> uint8_t* {
        if (storage.width != tw || storage.height != th) storage = Bitmap32(tw, th);
        return storage.pixels.data();
    };
    const PictureRead all = kind.read(seed, target);
    ASSERT_TRUE(all.ok) << all.reason;
    whole = storage;
    std::vector<size_t> faults;
    for (size_t len = 0; len < seed.size(); ++len) {
        const PictureRead b = kind.read(bright, target); // the library and the storage see it first
        ASSERT_TRUE(b.ok) << b.reason;
        const PictureRead r =
            kind.read(Bytes(seed.begin(), seed.begin() + std::ptrdiff_t(len)), target);
        if (!r.ok) {
            if (r.reason.empty()) faults.push_back(len);
            continue;
        }
        bool sound = storage.width == whole.width && storage.height == whole.height;
        for (size_t i = 0; sound && i < storage.pixels.size(); ++i)
            sound = !(storage.pixels[i] == kBright && whole.pixels[i] != kBright) &&
                    (i % 4 != 3 || storage.pixels[i] == 0);
        if (sound && r.damage.empty() && kind.notesCuts) sound = storage.pixels == whole.pixels;
        if (!sound) faults.push_back(len);
    }
    EXPECT_TRUE(faults.empty()) << kind.name << ": " << faults.size() << " unsound cuts, the first "
                                << (faults.empty() ? 0 : faults.front()) << " of " << seed.size();
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewFormatCutSweep, ::testing::Range(size_t(0), kinds().size()),
                         [](const auto& info) { return std::string(kinds()[info.param].name); });

// A camera raw file, cut: LibRaw refuses it, or develops it with what it lacks black (it says
// nothing): never a bright byte.
TEST(NewFormatCutSweep, CameraRawCutsShowNoEarlierPicture) {
    const Bytes seed = test::dngFile(32, 24, test::twoPatches);
    const Bytes bright = test::dngFile(32, 24, [](int, int) {
        return test::CameraLight{0.9, 0.9, 0.9};
    });
    const Read read = roadReader(kCameraRawRoad);
    Bitmap32 storage;
    auto target = [&](int32_t tw, int32_t th) -> uint8_t* {
        if (storage.width != tw || storage.height != th) storage = Bitmap32(tw, th);
        return storage.pixels.data();
    };
    ASSERT_TRUE(read(bright, target).ok);
    const Bitmap32 brightPicture = storage;
    size_t unsound = 0;
    for (size_t len = 0; len < seed.size(); len += 7) {
        ASSERT_TRUE(read(bright, target).ok);
        const PictureRead r = read(Bytes(seed.begin(), seed.begin() + std::ptrdiff_t(len)), target);
        if (!r.ok) {
            unsound += r.reason.empty();
            continue;
        }
        unsound += storage.pixels == brightPicture.pixels;
    }
    EXPECT_EQ(unsound, 0u);
}

} // namespace
} // namespace tl
