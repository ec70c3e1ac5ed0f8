// The cut sweep: a small file of every run-length or packed kind the decoder reads, cut at every
// byte length, each cut loaded in one decoder right after a bright picture of its size, as a
// batch loads them. For every cut: no crash, no bright pixel, the pixels (and the note) a
// decoder of another history gives, and a note or a refusal wherever the file ends before its
// pixels; a cut at or past the pixels' end reads as the whole picture. "Another history" is a
// second decoder that sees no bright picture and the cuts longest first, beside a spread of
// cuts (and every one whose two readings differ) in decoders of their own.
#include "cut_sweep_seeds.h"
#include "engine/image_io/image_loader.h"
#include "new_format_cut_seeds.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace tl {
namespace {

using test::Bytes;
using test::CutSeed;

constexpr uint8_t kBrightLevel = 231;

struct Kind {
    std::string name;
    std::string extension; // "act": no reader of DevIL's by name, so it picks one by content
    std::function<CutSeed(const test::TempDir&)> make;
};

const std::vector<Kind>& kinds() {
    using namespace test;
    static const std::vector<Kind> k = [] {
        std::vector<Kind> v;
        for (bool top : {false, true}) {
            const std::string origin = top ? "TopFirst" : "BottomFirst";
            for (auto [bits, mapped, name] : {std::tuple{8, false, "Grey8"},
                                              {24, false, "Rgb24"},
                                              {32, false, "Rgba32"},
                                              {8, true, "Mapped8"}}) {
                v.push_back({std::string("Targa") + name + origin, "tga",
                             [=](const TempDir&) { return targaSeed(bits, mapped, top); }});
            }
        }
        for (auto [header, name] :
             {std::pair{40u, "V3"}, {64u, "Os2"}, {108u, "V4"}, {124u, "V5"}}) {
            for (int bits : {8, 4})
                v.push_back({"BmpRle" + std::to_string(bits) + name, "bmp",
                             [=](const TempDir&) { return bmpRleSeed(bits, header); }});
        }
        v.push_back({"SgiGrey8", "sgi", [](const TempDir&) { return sgiSeed(1, 1); }});
        v.push_back({"SgiRgb8", "sgi", [](const TempDir&) { return sgiSeed(3, 1); }});
        v.push_back({"SgiRgba8", "sgi", [](const TempDir&) { return sgiSeed(4, 1); }});
        v.push_back({"Pcx24", "pcx", [](const TempDir&) { return pcxSeed(24); }});
        v.push_back({"Pcx8", "pcx", [](const TempDir&) { return pcxSeed(8); }});
        v.push_back({"Pcx4Planes", "pcx", [](const TempDir&) { return pcxSeed(4); }});
        v.push_back({"Pcx24ByDevil", "act", [](const TempDir&) { return pcxSeed(24); }});
        v.push_back({"Pcx8ByDevil", "act", [](const TempDir&) { return pcxSeed(8); }});
        // FreeImage refuses a picture one pixel wide or high.
        v.push_back({"Pcx8OneWide", "pcx", [](const TempDir&) { return pcxSeed(8, 1, 13); }});
        v.push_back({"Pcx24OneWide", "pcx", [](const TempDir&) { return pcxSeed(24, 1, 13); }});
        v.push_back({"Pcx24OneHigh", "pcx", [](const TempDir&) { return pcxSeed(24, 13, 1); }});
        v.push_back({"AliasPix", "pix", [](const TempDir&) { return pixSeed(); }});
        v.push_back({"PsdRgb8", "psd", [](const TempDir&) { return psdSeed(3, 8); }});
        v.push_back({"PsdGrey8", "psd", [](const TempDir&) { return psdSeed(1, 8); }});
        v.push_back({"PsdRgb16", "psd", [](const TempDir&) { return psdSeed(3, 16); }});
        v.push_back({"PsdRgb8ByDevil", "act", [](const TempDir&) { return psdSeed(3, 8); }});
        v.push_back({"Pnm16GreyByDevil", "act", [](const TempDir&) { return pnm16Seed(false); }});
        v.push_back({"Pnm16ColourByDevil", "act", [](const TempDir&) { return pnm16Seed(true); }});
        v.push_back({"JpegWithExif", "jpg",
                     [](const TempDir& d) { return jpegExifSeed(d.file("scratch.jpg")); }});
        v.push_back({"TiffPackBits", "tif", [](const TempDir& d) {
                         return tiffSeed(COMPRESSION_PACKBITS, d.file("scratch.tif"));
                     }});
        v.push_back({"TiffLzw", "tif", [](const TempDir& d) {
                         return tiffSeed(COMPRESSION_LZW, d.file("scratch.tif"));
                     }});
        // Today's formats, written by their own tools.
        const struct {
            const char *name, *extension, *encode, *decode, *decoded;
        } tools[] = {
            {"WebpLossy", "webp", "cwebp -q 80 IN -o OUT", "dwebp IN -o OUT", "png"},
            {"WebpLossless", "webp", "cwebp -lossless IN -o OUT", "dwebp IN -o OUT", "png"},
            {"Heic", "heic", "heif-enc -q 90 IN -o OUT", "heif-convert IN OUT", "png"},
            {"Avif", "avif", "avifenc -s 8 IN OUT", "heif-convert IN OUT", "png"},
            {"Jp2", "jp2", "opj_compress -n 2 -i IN -o OUT", "opj_decompress -i IN -o OUT", "ppm"},
            {"J2k", "j2k", "opj_compress -n 2 -i IN -o OUT", "opj_decompress -i IN -o OUT", "ppm"},
            {"JpegXr", "jxr", "JxrEncApp -q 0.9 -i IN -o OUT", "JxrDecApp -i IN -o OUT", "bmp"},
        };
        for (const auto& t : tools)
            v.push_back({t.name, t.extension, [t](const TempDir& d) {
                             return toolSeed(d, t.encode, t.extension, t.decode, t.decoded);
                         }});
        v.push_back({"OpenExr", "exr", [](const TempDir& d) { return floatSeed(d, FIF_EXR); }});
        v.push_back({"Radiance", "hdr", [](const TempDir& d) { return floatSeed(d, FIF_HDR); }});
        v.push_back({"CameraRaw", "dng", [](const TempDir& d) { return rawSeed(d); }});
        return v;
    }();
    return k;
}

// One load's outcome. Two loads agree on whether the file was read, its pixels and its note; a
// refusal's words may differ (DevIL tells a file's kind from a header it may read in part).
struct Seen {
    bool ok = false;
    std::string reason, damage;
    Bitmap32 picture;
    bool operator==(const Seen& o) const {
        return ok == o.ok && damage == o.damage && picture.width == o.picture.width &&
               picture.height == o.picture.height && picture.pixels == o.picture.pixels;
    }
};

Seen load(AsyncImageLoader& loader, const std::string& path, const std::string& extension) {
    Seen s;
    loader.start(path, extension);
    const LoadResult r = loader.collect(s.picture);
    s.ok = r.ok;
    s.reason = r.reason;
    s.damage = r.damage;
    if (!r.ok) s.picture = Bitmap32();
    return s;
}

size_t brightBytes(const Bitmap32& b) {
    size_t n = 0;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width * 4; ++x) n += x % 4 != 3 && b.row(y)[x] == kBrightLevel;
    return n;
}

// What went wrong, by kind, and at which cut lengths.
class Faults {
public:
    void add(const std::string& what, size_t cut) { byKind_[what].push_back(cut); }
    void report(const std::string& row) const {
        for (const auto& [what, cuts] : byKind_) {
            std::ostringstream s;
            s << row << ": " << what << " at " << cuts.size() << " cut lengths:";
            for (size_t i = 0; i < cuts.size() && i < 12; ++i) s << ' ' << cuts[i];
            if (cuts.size() > 12) s << " ... " << cuts.back();
            ADD_FAILURE() << s.str();
        }
    }

private:
    std::map<std::string, std::vector<size_t>> byKind_;
};

class CutSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(CutSweep, EveryCutLoadsSoundlyAfterABrightPicture) {
    const Kind& kind = kinds()[GetParam()];
    test::TempDir dir;
    const CutSeed seed = kind.make(dir);
    ASSERT_FALSE(seed.file.empty());
    ASSERT_EQ(brightBytes(seed.picture), 0u);
    const int32_t w = seed.picture.width, h = seed.picture.height;
    const std::string bright = dir.file("bright.png");
    ASSERT_TRUE(test::writeWithFreeImage(
        test::pictureOf(w, h, [](int, int) { return test::grey(kBrightLevel); }), FIF_PNG, bright));
    const size_t n = seed.file.size();
    std::vector<std::string> cuts;
    for (size_t len = 0; len <= n; ++len)
        cuts.push_back(
            test::madeFile(dir, "cut" + std::to_string(len) + "." + kind.extension,
                           Bytes(seed.file.begin(), seed.file.begin() + std::ptrdiff_t(len))));

    // The batch's decoder: the bright picture, then the cut, shortest cut first. Beside it a
    // decoder that sees the cuts alone, longest first.
    std::vector<Seen> afterBright(n + 1), otherHistory(n + 1);
    std::thread other([&] {
        AsyncImageLoader loader;
        for (size_t len = n + 1; len-- > 0;)
            otherHistory[len] = load(loader, cuts[len], kind.extension);
    });
    size_t brightFailures = 0;
    {
        AsyncImageLoader loader;
        for (size_t len = 0; len <= n; ++len) {
            const Seen b = load(loader, bright, "png");
            brightFailures += !b.ok || brightBytes(b.picture) != size_t(w) * size_t(h) * 3;
            afterBright[len] = load(loader, cuts[len], kind.extension);
        }
    }
    other.join();
    EXPECT_EQ(brightFailures, 0u);

    Faults faults;
    std::vector<size_t> toCheckFresh;
    for (size_t len = 0; len <= n; ++len) {
        const Seen& s = afterBright[len];
        if (s.reason.find("crashed") != std::string::npos ||
            s.reason.find("timed out") != std::string::npos)
            faults.add("the decoder crashed or hung", len);
        if (!s.ok && s.reason.empty()) faults.add("refused without a reason", len);
        if (s.ok && brightBytes(s.picture) > 0) faults.add("bright pixels", len);
        if (!(s == otherHistory[len])) {
            faults.add("not what another history gives", len);
            toCheckFresh.push_back(len);
        }
        if (len < seed.pixelsEnd && s.ok && s.damage.empty()) faults.add("read with no note", len);
        if (len >= seed.pixelsEnd && (!s.ok || s.picture.width != w || s.picture.height != h ||
                                      s.picture.pixels != seed.picture.pixels))
            faults.add("not the whole picture", len);
        if (len == n && !s.damage.empty()) faults.add("a whole file noted as damaged", len);
    }
    // A spread of cuts, the first and last read with a note, and those whose readings differ,
    // each in a decoder of its own.
    for (size_t k = 0; k < 8; ++k) toCheckFresh.push_back(n * k / 8);
    for (bool first : {true, false})
        for (size_t i = 0; i <= n; ++i) {
            const size_t len = first ? i : n - i;
            if (afterBright[len].ok && !afterBright[len].damage.empty()) {
                toCheckFresh.push_back(len);
                break;
            }
        }
    std::sort(toCheckFresh.begin(), toCheckFresh.end());
    toCheckFresh.erase(std::unique(toCheckFresh.begin(), toCheckFresh.end()), toCheckFresh.end());
    std::vector<Seen> fresh(toCheckFresh.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < toCheckFresh.size();) {
                AsyncImageLoader loader;
                fresh[i] = load(loader, cuts[toCheckFresh[i]], kind.extension);
            }
        });
    for (std::thread& t : pool) t.join();
    for (size_t i = 0; i < toCheckFresh.size(); ++i)
        if (!(fresh[i] == afterBright[toCheckFresh[i]]))
            faults.add("not what a fresh decoder gives", toCheckFresh[i]);
    faults.report(kind.name);
}

// A 13 x 7 RGB PSD whose first row's PackBits bytes are `first`, the others whole.
Bytes psdWithFirstRow(const Bytes& first) {
    Bytes b = test::psdSeed(3, 8).file;
    constexpr size_t kCounts = 26 + 12 + 2, kRows = 3 * test::kSeedH;
    const size_t old = size_t(b[kCounts]) << 8 | b[kCounts + 1];
    const auto rows = b.begin() + std::ptrdiff_t(kCounts + 2 * kRows);
    b.erase(rows, rows + std::ptrdiff_t(old));
    b.insert(b.begin() + std::ptrdiff_t(kCounts + 2 * kRows), first.begin(), first.end());
    b[kCounts] = uint8_t(first.size() >> 8);
    b[kCounts + 1] = uint8_t(first.size());
    return b;
}

// Files whose runs or lines the readers would follow past their buffers, each after a bright
// picture: refused from the header walk, the decoder going on for the next file.
TEST(CutSweepOddFiles, RunsAndLinesPastTheirBuffersAreRefused) {
    test::TempDir dir;
    // A grey PSD claiming 16,711,437 x 7 pixels of a packing no reader knows: DevIL, finding
    // it by content, made a picture of them all from 138 bytes, past the decoder's time.
    Bytes packing = test::psdSeed(1, 8).file;
    for (size_t i = 0; i < 4; ++i) packing[18 + i] = uint8_t(0x00FEFF0Du >> (24 - 8 * i));
    packing[38] = 0x80;
    // A 16-colour PCX whose window ends before it starts: DevIL wrote far past its picture.
    Bytes inverted = test::pcxSeed(4).file;
    for (auto [at, v] : {std::pair{4, 27136u}, {6, 25968u}, {10, 9222u}}) {
        inverted[size_t(at)] = uint8_t(v);
        inverted[size_t(at) + 1] = uint8_t(v >> 8);
    }
    Bytes narrow = test::pcxSeed(24).file;
    narrow[66] = 4; // lines of 4 bytes for 13 pixels: FreeImage reads the planes past its line
    const struct {
        std::string name, extension;
        Bytes file;
    } cases[] = {
        // A literal of 100 bytes in a row of 3: FreeImage reads on past the row, and crashed.
        {"psd claiming past its row", "psd", psdWithFirstRow({99, 1, 2})},
        // A run of 100 in a line of 13, then another: FreeImage wrote far past its line.
        {"psd run past its line", "psd", psdWithFirstRow({0x9D, 5, 0x9D, 6})},
        // One byte for a line of 13: FreeImage kept the rest from an earlier row or picture.
        {"psd row short of its line", "psd", psdWithFirstRow({0, 10})},
        {"pcx lines narrower than the picture", "pcx", narrow},
        {"psd of an unknown packing", "act", packing},
        {"pcx window ending before it starts", "act", inverted},
    };
    const std::string bright = dir.file("bright.png");
    ASSERT_TRUE(
        test::writeWithFreeImage(test::pictureOf(test::kSeedW, test::kSeedH,
                                                 [](int, int) { return test::grey(kBrightLevel); }),
                                 FIF_PNG, bright));
    AsyncImageLoader loader;
    for (const auto& c : cases) {
        ASSERT_TRUE(load(loader, bright, "png").ok);
        const Seen s = load(loader, test::madeFile(dir, "odd." + c.extension, c.file), c.extension);
        EXPECT_FALSE(s.ok) << c.name;
        EXPECT_NE(s.reason.find("does not hold what its format needs"), std::string::npos)
            << c.name << ": " << s.reason;
    }
}

// Cut files DevIL would fail on are refused from their header instead, before DevIL reads them.
TEST(CutSweepOddFiles, CutFilesDevilFailsOnAreRefusedFromTheirHeader) {
    test::TempDir dir;
    auto cut = [](Bytes b, size_t keep) {
        b.resize(keep);
        return b;
    };
    const Bytes pix = test::pixSeed().file, sgi = test::sgiSeed(3, 1).file;
    const Bytes pcx = test::pcxSeed(8).file;
    const struct {
        std::string extension;
        Bytes file;
    } cases[] = {
        {"pix", cut(pix, pix.size() - 5)}, // DevIL failed on its last run
        {"sgi", cut(sgi, sgi.size() - 1)},
        {"act", cut(pcx, pcx.size() - 1)}, // a PCX DevIL finds by content, its palette cut
    };
    AsyncImageLoader loader;
    ASSERT_TRUE(load(loader, test::madeFile(dir, "whole.pix", pix), "pix").ok);
    for (const auto& c : cases) {
        const Seen s = load(loader, test::madeFile(dir, "cut." + c.extension, c.file), c.extension);
        EXPECT_FALSE(s.ok) << c.extension;
        EXPECT_NE(s.reason.find("shorter than its format needs"), std::string::npos)
            << c.extension << ": " << s.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CutSweep, ::testing::Range<size_t>(0, kinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return kinds()[info.param].name;
                         });

} // namespace
} // namespace tl
