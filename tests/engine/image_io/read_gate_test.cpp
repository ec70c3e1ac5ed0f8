// The gate between a file's header checks and its reading, on every reader road: asked once for
// every file whose checks passed, with what they found, before any of its pixels is read; what
// is read is read after it; and a refusal there fails the load with nothing read.
#include "engine/image_io/decode_path.h"
#include "engine/image_io/readers/bmp_header.h"
#include "reader_road_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tl {
namespace {

using namespace test;

// What one decode did, in the order it did it.
struct Trace {
    int gates = 0;
    HeaderBound bound;
    bool targetBeforeGate = false, readerBeforeGate = false, targetCalled = false;
};
Trace* trace = nullptr;

// Stands in for Qt's second BMP reader, which only the decoder program loads: the picture black
// at the header's size, and a note of whether the gate was asked first.
BytesRead secondReader(const uint8_t* bytes, size_t size, const PixelTarget& target) {
    BytesRead r;
    BmpHeader h;
    if (trace) trace->readerBeforeGate |= trace->gates == 0;
    if (!ReadBmpHeader(bytes, size, h) || h.width <= 0 || h.height == 0) return r;
    const int32_t w = int32_t(h.width), hh = int32_t(h.height < 0 ? -h.height : h.height);
    uint8_t* out = target(w, hh);
    if (!out) return r;
    std::memset(out, 0, size_t(w) * size_t(hh) * 4);
    r.ok = true;
    r.width = w;
    r.height = hh;
    r.bpp = int32_t(h.bpp);
    return r;
}

class GateBetweenBoundAndRead : public ::testing::Test {
protected:
    void SetUp() override { SetSecondBmpReader(secondReader); }
    void TearDown() override {
        SetSecondBmpReader(nullptr);
        trace = nullptr;
    }

    // Decodes the file through its descriptor, the gate answering `answer` (after `atGate`).
    DecodeResult decode(int fd, const std::string& extension, Trace& t, Bitmap32& into,
                        const std::string& answer = "",
                        const std::function<void()>& atGate = nullptr) {
        trace = &t;
        const DecodeResult r = DecodeImageFile(
            fd, extension,
            [&](int32_t w, int32_t h) {
                t.targetCalled = true;
                t.targetBeforeGate |= t.gates == 0;
                into = Bitmap32(w, h);
                return into.pixels.data();
            },
            [&](const HeaderBound& b) {
                ++t.gates;
                t.bound = b;
                if (atGate) atGate();
                return answer;
            });
        trace = nullptr;
        return r;
    }
};

TEST_F(GateBetweenBoundAndRead, IsAskedOnceBeforeAnyPixelOnEveryRoad) {
    TempDir dir;
    for (const Road& road : roads(dir)) {
        const std::string path = madeFile(dir, "road." + road.extension, road.file);
        std::string why;
        const int fd = OpenRegularFile(path, why);
        ASSERT_GE(fd, 0) << why;
        Trace t;
        Bitmap32 got;
        const DecodeResult r = decode(fd, road.extension, t, got);
        close(fd);
        EXPECT_LE(t.gates, 1) << road.name;
        EXPECT_FALSE(t.targetBeforeGate) << road.name;
        EXPECT_FALSE(t.readerBeforeGate) << road.name;
        if (road.loads) {
            ASSERT_TRUE(r.ok) << road.name << ": " << r.reason;
        }
        if (!r.ok) continue;
        EXPECT_EQ(t.gates, 1) << road.name;
        // Every road here is bounded by a check of ours, which read the picture's size.
        EXPECT_FALSE(t.bound.format.empty()) << road.name;
        EXPECT_TRUE(t.bound.bounded) << road.name;
        EXPECT_EQ(t.bound.width, r.width) << road.name;
        EXPECT_EQ(t.bound.height, r.height) << road.name;
        EXPECT_EQ(t.bound.fileSize, road.file.size()) << road.name;
    }
}

TEST_F(GateBetweenBoundAndRead, WhatIsReadIsReadAfterIt) {
    // At the gate the descriptor is made to hold as many zeros as the file held bytes: a road
    // that read its pixels before the gate would still give the picture.
    TempDir dir;
    for (const Road& road : roads(dir)) {
        if (!road.loads) continue;
        const std::string path = madeFile(dir, "road." + road.extension, road.file);
        std::string why;
        int fd = OpenRegularFile(path, why);
        ASSERT_GE(fd, 0) << why;
        Trace plain;
        Bitmap32 want;
        ASSERT_TRUE(decode(fd, road.extension, plain, want).ok) << road.name;
        const int zeros = memfd_create("zeros", MFD_CLOEXEC);
        ASSERT_GE(zeros, 0);
        ASSERT_EQ(ftruncate(zeros, off_t(road.file.size())), 0);
        Trace t;
        Bitmap32 got;
        const DecodeResult r =
            decode(fd, road.extension, t, got, "", [&] { ASSERT_GE(dup2(zeros, fd), 0); });
        close(zeros);
        close(fd);
        EXPECT_EQ(t.gates, 1) << road.name;
        EXPECT_TRUE(!r.ok || got.pixels != want.pixels) << road.name;
    }
}

TEST_F(GateBetweenBoundAndRead, ARefusalThereReadsNothing) {
    TempDir dir;
    for (const Road& road : roads(dir)) {
        const std::string path = madeFile(dir, "road." + road.extension, road.file);
        Trace t;
        Bitmap32 got;
        std::string why;
        const int fd = OpenRegularFile(path, why);
        ASSERT_GE(fd, 0) << why;
        const DecodeResult r = decode(fd, road.extension, t, got, "[LoadImageFile] Over budget");
        close(fd);
        if (t.gates == 0) continue; // refused at its header
        EXPECT_FALSE(r.ok) << road.name;
        EXPECT_EQ(r.reason, "[LoadImageFile] Over budget") << road.name;
        EXPECT_FALSE(r.libraryFailed) << road.name;
        EXPECT_FALSE(t.targetCalled) << road.name;
        EXPECT_FALSE(t.readerBeforeGate) << road.name;
    }
}

TEST_F(GateBetweenBoundAndRead, SaysWhatTheChecksFound) {
    // A picture that tells width from height, in formats our checks read, and an OpenEXR file of
    // DWA data, whose expansion its check leaves unbounded (read under the name whose content
    // FreeImage detects).
    TempDir dir;
    const Bitmap32 picture = filled(37, 23, 0x00102030u);
    const std::string png = dir.file("p.png"), tiff = dir.file("p.tif");
    ASSERT_TRUE(writeWithFreeImage(picture, FIF_PNG, png));
    ASSERT_TRUE(writeWithFreeImage(picture, FIF_TIFF, tiff));
    Bytes exrBytes{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    const auto attribute = [&](const std::string& name, const std::string& type, Bytes value) {
        exrBytes.insert(exrBytes.end(), name.begin(), name.end() + 1); // with its ending zero
        exrBytes.insert(exrBytes.end(), type.begin(), type.end() + 1);
        exrBytes.insert(exrBytes.end(), {uint8_t(value.size()), 0, 0, 0});
        exrBytes.insert(exrBytes.end(), value.begin(), value.end());
    };
    // One channel of halves; DWAA, 32 lines a chunk; a window of 37 x 23.
    attribute("channels", "chlist", {'R', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
    attribute("compression", "compression", {8});
    attribute("dataWindow", "box2i", {0, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0, 22, 0, 0, 0});
    exrBytes.push_back(0);
    // The table's one offset, to the chunk after it: its first line and a size of 0.
    const uint64_t chunk = exrBytes.size() + 8;
    for (int i = 0; i < 8; ++i) exrBytes.push_back(uint8_t(chunk >> (8 * i)));
    exrBytes.insert(exrBytes.end(), 8, 0);
    const std::string exr = madeFile(dir, "p.exr", exrBytes);
    struct Case {
        std::string path, extension, name;
        int64_t width, height;
        int32_t bpp;
        bool bounded;
    };
    const Case cases[] = {
        {png, "png", "PNG", 37, 23, 24, true},
        {tiff, "tif", "TIFF", 37, 23, 24, true},
        {exr, "exr", "OpenEXR", 37, 23, 96, false},
    };
    for (const Case& c : cases) {
        int gates = 0;
        const DecodeResult r = DecodeImagePath(
            c.path, c.extension, [&](int32_t, int32_t) -> uint8_t* { return nullptr; },
            [&](const HeaderBound& b) {
                ++gates;
                EXPECT_EQ(b.format, c.name) << c.path;
                EXPECT_EQ(b.width, c.width) << c.path;
                EXPECT_EQ(b.height, c.height) << c.path;
                EXPECT_EQ(b.bpp, c.bpp) << c.path;
                EXPECT_EQ(b.bounded, c.bounded) << c.path;
                return std::string("stop");
            });
        EXPECT_EQ(gates, 1) << c.path;
        EXPECT_EQ(r.reason, "stop") << c.path;
    }
}

} // namespace
} // namespace tl
