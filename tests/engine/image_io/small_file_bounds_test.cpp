// Small files that declare large pictures: what a file costs the decoder is bounded by what it
// holds. Each file of the table, well under 1 MB, declares a picture near the pixel cap while
// holding little or no data, or data cut short, or compressed data that cannot expand that far;
// loaded through the decoder program as a batch loads it, each is refused at its header, in
// little time and memory.
#include "engine/image_io/image_loader.h"
#include "image_fixtures.h"
#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the decoder spent on one load: its CPU time and its peak resident memory.
struct DecoderCost {
    LoadResult result;
    double cpuSeconds = 0;
    uint64_t peakMiB = 0;
};

// The decoder's figures from /proc, while it runs; false once it has gone.
bool sample(pid_t pid, double& cpuSeconds, uint64_t& peakKiB) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool seen = false;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            peakKiB = std::max<uint64_t>(peakKiB, std::stoull(line.substr(6)));
            seen = true;
        }
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return seen;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    cpuSeconds = std::max(cpuSeconds, double(utime + stime) / double(sysconf(_SC_CLK_TCK)));
    return seen;
}

// Loads the file in a fresh loader (a decoder of its own), watching the decoder as it works: a
// decoder that fails on a file ends before its loader could ask it anything.
DecoderCost loadWatched(const std::string& path, const std::string& extension) {
    DecoderCost c;
    AsyncImageLoader loader;
    loader.setTimeout(10000);
    loader.start(path, extension);
    const pid_t pid = loader.decoderProcess();
    uint64_t peakKiB = 0;
    std::atomic<bool> done{false};
    std::thread watch([&] {
        while (!done.load()) {
            sample(pid, c.cpuSeconds, peakKiB);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    Bitmap32 got;
    c.result = loader.collect(got);
    done = true;
    watch.join();
    if (loader.decoderProcess() == pid) sample(pid, c.cpuSeconds, peakKiB);
    c.peakMiB = peakKiB / 1024;
    return c;
}

// PNG family -------------------------------------------------------------------------------

// A PNG header of the given size, colour type and depth, then `idat` as its data.
Bytes pngOf(uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType, const Bytes& idat,
            bool interlaced = false) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    test::put32be(ihdr, w);
    test::put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, uint8_t(interlaced ? 1 : 0)});
    test::appendChunk(b, "IHDR", ihdr);
    if (!idat.empty()) test::appendChunk(b, "IDAT", idat);
    test::appendChunk(b, "IEND", {});
    return b;
}

// A zlib stream of a few zero bytes.
const Bytes kFewZeros{0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1};

// JNG: a JHDR, the JPEG in a JDAT, an IEND.
Bytes jngOf(uint32_t w, uint32_t h, const Bytes& jpeg) {
    Bytes b{0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes jhdr;
    test::put32be(jhdr, w);
    test::put32be(jhdr, h);
    jhdr.insert(jhdr.end(), {10, 8, 0, 0, 0, 0, 0, 0}); // colour, 8 bits, Huffman, no alpha
    test::appendChunk(b, "JHDR", jhdr);
    test::appendChunk(b, "JDAT", jpeg);
    test::appendChunk(b, "IEND", {});
    return b;
}

// JPEG ---------------------------------------------------------------------------------------

// A small JPEG written by FreeImage whose frame header then claims w x h.
Bytes jpegClaiming(const test::TempDir& dir, uint16_t w, uint16_t h, int flags, int bpp = 24) {
    const std::string p = dir.file("small.jpg");
    EXPECT_TRUE(test::writeWithFreeImage(test::patternBitmap(64, 64), FIF_JPEG, p, flags, bpp));
    Bytes b = test::readBytes(p);
    for (size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
            b[i + 5] = uint8_t(h >> 8);
            b[i + 6] = uint8_t(h);
            b[i + 7] = uint8_t(w >> 8);
            b[i + 8] = uint8_t(w);
            break;
        }
    return b;
}

// Others -------------------------------------------------------------------------------------

// OpenEXR: a scan-line file of three half channels, its header and nothing after.
Bytes exrOf(int32_t w, int32_t h, uint8_t compression) {
    Bytes b{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    auto attribute = [&](const std::string& name, const std::string& type, const Bytes& value) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        b.insert(b.end(), type.begin(), type.end());
        b.push_back(0);
        test::put32le(b, uint32_t(value.size()));
        b.insert(b.end(), value.begin(), value.end());
    };
    Bytes channels;
    for (char c : {'B', 'G', 'R'}) {
        channels.insert(channels.end(), {uint8_t(c), 0});
        test::put32le(channels, 1); // half
        test::put32le(channels, 0);
        test::put32le(channels, 1);
        test::put32le(channels, 1);
    }
    channels.push_back(0);
    Bytes box;
    for (int32_t v : {0, 0, w - 1, h - 1}) test::put32le(box, uint32_t(v));
    Bytes one, centre(8, 0);
    test::put32le(one, 0x3F800000u);
    attribute("channels", "chlist", channels);
    attribute("compression", "compression", {compression});
    attribute("dataWindow", "box2i", box);
    attribute("displayWindow", "box2i", box);
    attribute("lineOrder", "lineOrder", {0});
    attribute("pixelAspectRatio", "float", one);
    attribute("screenWindowCenter", "v2f", centre);
    attribute("screenWindowWidth", "float", one);
    b.push_back(0);
    return b;
}

// JPEG 2000 code stream: one grey component, one tile, a few bytes of data.
Bytes j2kOf(uint32_t w, uint32_t h) {
    Bytes b{0xFF, 0x4F, 0xFF, 0x51};
    test::put16be(b, 41);
    test::put16be(b, 0);
    for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) test::put32be(b, v);
    test::put16be(b, 1);
    b.insert(b.end(), {7, 1, 1});
    b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1});
    b.insert(b.end(), {0xFF, 0x5C, 0, 19, 0x40});
    b.insert(b.end(), 16, 0x40);
    b.insert(b.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93});
    b.insert(b.end(), {0x80, 0x80, 0x80, 0x80, 0xFF, 0xD9});
    return b;
}

// WebP lossless: a header claiming w x h, then a few bytes.
Bytes webpLosslessOf(uint32_t w, uint32_t h) {
    Bytes data{0x2F};
    const uint32_t bits = (w - 1) | (h - 1) << 14;
    test::put32le(data, bits);
    data.insert(data.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    Bytes b = bytesOf("RIFF");
    test::put32le(b, uint32_t(4 + 8 + data.size()));
    b = b + bytesOf("WEBPVP8L");
    test::put32le(b, uint32_t(data.size()));
    return b + data;
}

// A Windows icon of one entry whose bitmap header claims w x h at 32 bits.
Bytes icoOf(int32_t w, int32_t h) {
    Bytes b{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    test::put32le(b, 40 + 16);
    test::put32le(b, 22);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(2 * h)}) test::put32le(b, v);
    test::put16le(b, 1);
    test::put16le(b, 32);
    b.resize(22 + 40 + 16, 0);
    return b;
}

// GIF: a logical screen and one image of w x h, a few bytes of LZW data.
Bytes gifOf(uint16_t w, uint16_t h) {
    Bytes b = bytesOf("GIF89a");
    test::put16le(b, w);
    test::put16le(b, h);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
    test::put16le(b, w);
    test::put16le(b, h);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

struct Hostile {
    std::string name;
    std::string extension;
    Bytes file;
};

std::vector<Hostile> hostileFiles(const test::TempDir& dir) {
    constexpr uint32_t kSide = 16384; // 2^28 pixels: the cap
    const Bytes pngRgba = pngOf(kSide, kSide, 8, 6, kFewZeros);
    const Bytes jpeg = jpegClaiming(dir, kSide, kSide, JPEG_QUALITYGOOD);
    const Bytes progressive = jpegClaiming(dir, kSide, kSide, JPEG_PROGRESSIVE);
    std::vector<Hostile> t{
        {"PNG RGBA, a few bytes of data", "png", pngRgba},
        {"PNG 16-bit RGBA", "png", pngOf(kSide, kSide, 16, 6, kFewZeros)},
        {"PNG grey interlaced", "png", pngOf(kSide, kSide, 8, 0, kFewZeros, true)},
        {"PNG no data", "png", pngOf(kSide, kSide, 8, 2, {})},
        {"PNG under another name", "jng", pngRgba},
        {"MNG holding that PNG", "mng", test::mngFromPng(pngRgba, kSide, kSide)},
        {"JPEG baseline", "jpg", jpeg},
        {"JPEG progressive", "jpg", progressive},
        {"JPEG grey progressive", "jpeg", jpegClaiming(dir, kSide, kSide, JPEG_PROGRESSIVE, 8)},
        {"JPEG under another name", "jng", progressive},
        {"JNG", "jng", jngOf(kSide, kSide, jpeg)},
        {"Sun raster run-length", "ras", {}},
        {"Dr. Halo", "cut", {}},
        {"PPM text", "ppm", bytesOf("P3\n16384 16384\n255\n1 2 3\n")},
        {"PGM text", "pgm", bytesOf("P2\n16384 16384\n255\n1 2 3\n")},
        {"PBM text", "pbm", bytesOf("P1\n16384 16384\n1 0 1\n")},
        {"XPM", "xpm",
         bytesOf("/* XPM */\nstatic char *x[] = {\n\"16384 16384 1 1\",\n\"a c #FF0000\",\n"
                 "\"aaaa\"\n};\n")},
        {"OpenEXR ZIP", "jng", exrOf(8192, 8192, 3)},
        {"OpenEXR none", "jng", exrOf(8192, 8192, 0)},
        {"Radiance HDR", "jng",
         bytesOf("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n\x02\x02\x20\x00")},
        {"PFM", "jng", bytesOf("PF\n8192 8192\n-1.0\n") + Bytes(64, 0)},
        {"JPEG 2000 code stream", "jng", j2kOf(kSide, kSide)},
        {"WebP lossless", "jng", webpLosslessOf(kSide, kSide)},
        {"Windows icon", "jng", icoOf(8192, 8192)},
        {"GIF through FreeImage", "jng", gifOf(kSide, kSide)},
        // DevIL, by content.
        {"PNG, DevIL's", "act", pngRgba},
        {"JPEG, DevIL's", "act", jpeg},
        {"JPEG progressive, DevIL's", "act", progressive},
        {"GIF, DevIL's", "act", gifOf(kSide, kSide)},
        {"Radiance HDR, DevIL's", "act",
         bytesOf("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n\x02\x02\x20\x00")},
        {"PPM text, DevIL's", "act", bytesOf("P3\n16384 16384\n255\n1 2 3\n")},
    };
    {
        Bytes ras;
        for (uint32_t v : {0x59a66a95u, kSide, kSide, 8u, 0u, 2u, 0u, 0u}) test::put32be(ras, v);
        ras.insert(ras.end(), {0x80, 0xFF, 7, 0x80, 0xFF, 7});
        t[11].file = ras;
    }
    {
        Bytes cut;
        test::put16le(cut, kSide);
        test::put16le(cut, kSide);
        test::put16le(cut, 0);
        cut.insert(cut.end(), {4, 0, 0xFF, 9, 0, 0});
        t[12].file = cut;
    }
    return t;
}

TEST(SmallFileBounds, Measure) {
    test::TempDir dir;
    {
        const std::string p = dir.file("tiny.png");
        ASSERT_TRUE(test::writeWithFreeImage(test::patternBitmap(4, 3), FIF_PNG, p));
        const DecoderCost c = loadWatched(p, "png");
        std::printf("%-34s ok=%d cpu=%.3f peak=%llu MiB\n", "baseline", c.result.ok, c.cpuSeconds,
                    (unsigned long long)c.peakMiB);
    }
    for (const Hostile& h : hostileFiles(dir)) {
        const std::string p = test::madeFile(dir, "h." + h.extension, h.file);
        const auto start = std::chrono::steady_clock::now();
        const DecoderCost c = loadWatched(p, h.extension);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-34s %6zu B ok=%d cpu=%.3f wall=%.3f peak=%llu MiB %s\n", h.name.c_str(),
                    h.file.size(), c.result.ok, c.cpuSeconds, wall, (unsigned long long)c.peakMiB,
                    c.result.reason.c_str());
    }
}

} // namespace
} // namespace tl
