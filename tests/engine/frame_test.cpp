#include "engine/bit_filter.h"
#include "engine_test_util.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tl {

// Drives the private loops of the frame with a trivial per-pixel step.
struct BitFilterTestPeer {
    static ProcessingBox bounds(cBitFilter& f, int32_t m) {
        f.SetRegionBounds(m);
        return f.Box;
    }
    // Writes 200 - blue into blue, green and red of every pixel the loop visits.
    static PixelArray markKeep3(cBitFilter& f, int32_t m = 0) {
        return f.standardLoop(m, [](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
            d[0] = d[1] = d[2] = uint8_t(200 - s[0]);
        });
    }
    static PixelArray shiftLeft(cBitFilter& f, bool cleanBack) {
        return f.sourceLoop(cleanBack, [](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            sx = x + 1;
            sy = y;
            return true;
        });
    }
    static PixelArray whole(cBitFilter& f) {
        return f.wholeLoop(
            [](int32_t, int32_t, const uint8_t*, uint8_t* d) { d[0] = d[1] = d[2] = 1; });
    }
    static uint32_t lastTick(const cBitFilter& f) { return f.LastProgressTick; }
};

namespace {

using test::coordPicture;
using test::FakeClock;
using test::FilterFixture;
using test::flatPicture;
using test::ProgressLog;
using test::ScopedRegion;

TEST(PixelArray, LayoutIsATopDownBitmapWithTwoPixelZeroBorder) {
    PixelArray px = coordPicture(5, 3);
    EXPECT_EQ(px.width(), 5);
    EXPECT_EQ(px.height(), 3);
    EXPECT_EQ(px.stride(), 9 * 4);
    EXPECT_EQ(px.byteSize(), size_t(9 * 7 * 4));
    const uint8_t* raw = px.data();
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(raw[((y + 2) * (5 + 4) + x + 2) * 4 + c], px.at(c, x, y));
    EXPECT_EQ(raw[((1 + 2) * 9 + 4 + 2) * 4 + 0], 4); // blue of (4, 1) is x
    for (size_t i = 0; i < size_t(2 * 9 * 4); ++i) ASSERT_EQ(raw[i], 0) << i;
    for (int y = -2; y < 5; ++y)
        for (int x : {-2, -1, 5, 6}) EXPECT_EQ(px.pixel(x, y)[0] | px.pixel(x, y)[3], 0);
}

TEST(PixelArray, CopiesAreIndependentValues) {
    PixelArray a = flatPicture(3, 2, 1, 2, 3, 4);
    PixelArray b = a;
    b.at(0, 0, 0) = 77;
    EXPECT_EQ(a.at(0, 0, 0), 1);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    PixelArray empty(0, 0); // a crop to nothing: only the border
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.byteSize(), size_t(4 * 4 * 4));
    EXPECT_FALSE(PixelArray::fits(1 << 20, 1 << 20));
    EXPECT_THROW(PixelArray(-1 + (1 << 30), 2), std::length_error);
}

// Limits relaxed for later keep the buffers a run released until they fall due, and then do
// what was to be done with them; limits set again before that (the next run) cancel both.
TEST(PixelArray, RelaxedPoolLimitsLetBuffersGoOnlyWhenDue) {
    const PixelPoolLimits before = pixelPoolLimits();
    const PixelPoolLimits run{size_t(64) << 20, 8}, idle{0, 0};
    setPixelPoolLimits(run);
    { const PixelArray released(1000, 1000); }
    const size_t held = pixelPoolHeldBytes();
    ASSERT_GE(held, size_t(1004) * 1004 * 4);

    std::atomic<int> cancelledRan{0}, dueRan{0};
    relaxPixelPoolLimits(idle, std::chrono::hours(1), [&] { ++cancelledRan; });
    EXPECT_EQ(pixelPoolLimits(), idle); // where the pool is heading
    EXPECT_EQ(pixelPoolHeldBytes(), held);
    setPixelPoolLimits(run);
    EXPECT_EQ(pixelPoolLimits(), run);
    EXPECT_EQ(pixelPoolHeldBytes(), held);
    { const PixelArray again(1000, 1000); } // takes the kept buffer and gives it back
    EXPECT_EQ(pixelPoolHeldBytes(), held);

    relaxPixelPoolLimits(idle, std::chrono::milliseconds(1), [&] { ++dueRan; });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((pixelPoolHeldBytes() != 0 || dueRan == 0) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pixelPoolHeldBytes(), 0u);
    EXPECT_EQ(pixelPoolLimits(), idle);
    EXPECT_EQ(dueRan, 1); // what was to go with the buffers went once
    EXPECT_EQ(cancelledRan, 0);
    setPixelPoolLimits(before);
}

TEST(PixelArray, AnArrayInStaticStorageOutlivesThePool) {
    if (std::getenv("TL_STATIC_ARRAY_EXIT")) {
        // The fresh process: an array made before the buffer pool is first used is destroyed
        // after every static object made later, and still hands its buffer back on the way out.
        static PixelArray held;
        { const PixelArray released(3, 3); } // the pool now exists and keeps one buffer
        held = PixelArray(5, 5);
        std::exit(0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TL_STATIC_ARRAY_EXIT", "1", 1);
        ::execl("/proc/self/exe", "engine_tests",
                "--gtest_filter=PixelArray.AnArrayInStaticStorageOutlivesThePool", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Frame, BitsSetterGetterAndSizes) {
    cBitFilter f;
    EXPECT_EQ(f.BitsWidth(), 1); // empty engine: LastX = LastY = 0
    EXPECT_TRUE(f.Bits().isNull());
    PixelArray px = coordPicture(7, 4);
    f.setBits(px);
    EXPECT_EQ(f.BitsWidth(), 7);
    EXPECT_EQ(f.BitsHeight(), 4);
    EXPECT_EQ(f.imageRect(), (Rect{0, 0, 7, 4}));
    PixelArray out = f.Bits();
    EXPECT_EQ(out, px);
    out.at(0, 1, 1) = 250;
    EXPECT_EQ(f.bitsRef(), px);
    px.at(0, 2, 2) = 251; // the setter took a copy
    EXPECT_NE(f.bitsRef(), px);
}

TEST(Frame, SetRegionBoundsWithMarginsAndWithoutRegion) {
    cBitFilter f;
    f.setBits(flatPicture(10, 8, 0, 0, 0));
    auto box = [&](int32_t m) {
        const ProcessingBox b = BitFilterTestPeer::bounds(f, m);
        return std::vector<int32_t>{b.xFirst, b.xLast, b.yFirst, b.yLast};
    };
    EXPECT_EQ(box(0), (std::vector<int32_t>{0, -1, 0, -1})); // no region: (m, -m-1, m, -m-1)
    EXPECT_EQ(box(2), (std::vector<int32_t>{2, -3, 2, -3}));
    ScopedRegion r(0, 0, 10, 8);
    f.BitsRegion(r.get());
    EXPECT_EQ(box(1), (std::vector<int32_t>{1, 8, 1, 6}));
    EXPECT_EQ(box(0), (std::vector<int32_t>{0, 9, 0, 7}));
    // A region reaching past the picture is clipped to it.
    ScopedRegion wide(-5, -5, 40, 40);
    f.BitsRegion(wide.get());
    EXPECT_EQ(box(0), (std::vector<int32_t>{0, 9, 0, 7}));
    EXPECT_EQ(box(1), (std::vector<int32_t>{1, 8, 1, 6}));
}

TEST(Frame, NoRegionReturnsUnchangedCopyAndOneProgress) {
    FakeClock clock(1000, 20);
    cBitFilter f;
    ProgressLog log(f);
    const PixelArray px = coordPicture(6, 5);
    f.setBits(px);
    EXPECT_EQ(BitFilterTestPeer::markKeep3(f), px);
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
    log.events.clear();
    EXPECT_EQ(BitFilterTestPeer::shiftLeft(f, true), px);
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
}

TEST(Frame, LeftHalfRegionLeavesRightHalfByteIdentical) {
    const PixelArray px = coordPicture(8, 4);
    cBitFilter f;
    f.setBits(px);
    ScopedRegion left(0, 0, 4, 4);
    f.BitsRegion(left.get());
    const PixelArray out = BitFilterTestPeer::markKeep3(f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) {
                const uint8_t want = (x < 4 && c < 3) ? uint8_t(200 - x) : px.at(c, x, y);
                ASSERT_EQ(out.at(c, x, y), want) << x << "," << y << "," << c;
            }
    EXPECT_EQ(f.bitsRef(), px); // Bits unchanged
}

TEST(Frame, ComplexRegionVisitsExactlyItsPixels) {
    const PixelArray px = coordPicture(9, 9);
    cBitFilter f;
    f.setBits(px);
    ScopedRegion ring(0, 0, 9, 9), hole(3, 3, 6, 6);
    CombineRgn(ring.get(), ring.get(), hole.get(), RegionOp::Diff);
    f.BitsRegion(ring.get());
    const PixelArray out = BitFilterTestPeer::markKeep3(f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = PtInRegion(ring.get(), x, y);
            EXPECT_EQ(out.at(0, x, y), inside ? 200 - x : x) << x << "," << y;
        }
}

TEST(Frame, MarginKeepsTheOuterRingsUnvisited) {
    FilterFixture fx(flatPicture(6, 6, 10, 10, 10));
    const PixelArray out = BitFilterTestPeer::markKeep3(fx.filter, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inner = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            EXPECT_EQ(out.at(0, x, y), inner ? 190 : 10);
        }
}

TEST(Frame, SourceTestBlackensOnlyWithCleanBack) {
    const PixelArray px = coordPicture(5, 3);
    cBitFilter f;
    f.setBits(px);
    ScopedRegion left(0, 0, 3, 3); // sources at x >= 3 lie outside
    f.BitsRegion(left.get());
    for (bool clean : {true, false}) {
        const PixelArray out = BitFilterTestPeer::shiftLeft(f, clean);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The loop covers the region's box (x 0 to 2); x = 2 reads its source at 3.
                const bool visited = x < 3, hasSource = x + 1 < 3;
                const uint8_t blue = !visited    ? uint8_t(x)
                                     : hasSource ? uint8_t(x + 1)
                                                 : (clean ? 0 : uint8_t(x));
                EXPECT_EQ(out.at(0, x, y), blue) << clean << x << y;
                EXPECT_EQ(out.at(3, x, y), 7); // channel 3 always copied
            }
    }
}

TEST(Frame, WholeLoopIgnoresRegionAndEmptyEngineIsSafe) {
    cBitFilter empty;
    ProgressLog log(empty);
    EXPECT_TRUE(BitFilterTestPeer::whole(empty).isNull());
    EXPECT_TRUE(BitFilterTestPeer::markKeep3(empty).isNull());
    EXPECT_EQ(log.events, (std::vector<int32_t>{100, 100}));

    cBitFilter f;
    f.setBits(flatPicture(3, 2, 9, 9, 9));
    const PixelArray out = BitFilterTestPeer::whole(f); // no region set at all
    EXPECT_EQ(out.at(0, 2, 1), 1);
    EXPECT_EQ(out.at(0, -1, 0), 0);
}

TEST(Frame, ProgressThrottleFollowsTheClock) {
    FakeClock clock(1000, 0); // frozen: only the first row of the first call is due
    FilterFixture fx(flatPicture(4, 5, 1, 1, 1));
    ProgressLog log(fx.filter);
    BitFilterTestPeer::markKeep3(fx.filter);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 100}));
    log.events.clear();
    BitFilterTestPeer::markKeep3(fx.filter); // within 10 ms: only the final 100
    EXPECT_EQ(log.events, (std::vector<int32_t>{100}));

    // Each reading 11 ms after the one before: a row's first reading comes 11 ms after the
    // tick that the previous row took from its second reading, so every row is due.
    log.events.clear();
    clock.advance(100);
    clock.setStep(11);
    BitFilterTestPeer::markKeep3(fx.filter);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 25, 50, 75, 100, 100}));

    // Readings 5 ms apart: row 1 comes 5 ms after the tick, row 2 exactly 10 ms (not more than
    // 10, so not due), row 3 after 15 ms.
    log.events.clear();
    clock.setStep(5);
    clock.advance(100);
    BitFilterTestPeer::markKeep3(fx.filter);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 75, 100}));
}

TEST(Frame, ProgressTickIsTheSecondReading) {
    // Unevenly spaced readings tell a tick taken from a second reading from one kept from the
    // reading that found the row due: row 1 is read 4 ms after the tick 1008, row 2 12 ms after
    // it (tick 1022), row 3 12 ms after that. A tick kept from the first reading would make
    // row 1 due (12 ms after 1000) and, with no second reading, row 3 not.
    FakeClock clock;
    clock.script({1000, 1008, 1012, 1020, 1022, 1034, 1038, 1046});
    FilterFixture fx(flatPicture(4, 4, 1, 1, 1));
    ProgressLog log(fx.filter);
    BitFilterTestPeer::markKeep3(fx.filter);
    EXPECT_EQ(log.events, (std::vector<int32_t>{0, 66, 100, 100}));
    EXPECT_EQ(BitFilterTestPeer::lastTick(fx.filter), 1038u);
}

TEST(Frame, OnePixelHighPictureReportsNoRowPercent) {
    FakeClock clock(1000, 50);
    FilterFixture fx(flatPicture(4, 1, 1, 1, 1));
    ProgressLog log(fx.filter);
    const uint32_t before = BitFilterTestPeer::lastTick(fx.filter);
    BitFilterTestPeer::markKeep3(fx.filter);
    EXPECT_EQ(log.events, (std::vector<int32_t>{100}));
    EXPECT_NE(BitFilterTestPeer::lastTick(fx.filter), before); // the throttle still ran
}

TEST(Frame, ReleasingTheFilterLeavesTheRegionToItsOwner) {
    ScopedRegion r(0, 0, 3, 3);
    {
        cBitFilter f;
        f.setBits(flatPicture(3, 3, 1, 1, 1));
        f.BitsRegion(r.get());
    }
    EXPECT_TRUE(PtInRegion(r.get(), 1, 1));
}

TEST(BitmapBits, InitBitsHeaderDescribesAnUnborderedTopDownPicture) {
    BITMAPBITS rec;
    InitBitsHeader(rec, 5, 3);
    EXPECT_EQ(rec.Header.biSize, 40);
    EXPECT_EQ(rec.Header.biWidth, 5);
    EXPECT_EQ(rec.Header.biHeight, -3);
    EXPECT_EQ(rec.Header.biPlanes, 1);
    EXPECT_EQ(rec.Header.biBitCount, 32);
    EXPECT_EQ(rec.Bits.size(), size_t(5 * 3 * 4));
    rec.Bits[(1 * 5 + 2) * 4 + 1] = 66;
    PixelArray px(5, 3);
    copyRowsIntoBordered(rec.Bits.data(), 5, 3, px);
    EXPECT_EQ(px.at(1, 2, 1), 66);
}

// Built in storage the pool hands over as an earlier array left it: every byte of the border
// is zero and every byte of the picture is the row's.
TEST(BitmapBits, BorderedFromRowsWritesEveryByte) {
    const int32_t w = 5, h = 3;
    {
        PixelArray dirty = PixelArray::unfilled(w, h);
        std::memset(dirty.data(), 0xEE, dirty.byteSize());
    }
    std::vector<uint8_t> rows(size_t(w * h * 4));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i + 1);
    const PixelArray px = borderedFromRows(rows.data(), w, h);
    ASSERT_EQ(px.width(), w);
    ASSERT_EQ(px.height(), h);
    for (int32_t y = -2; y < h + 2; ++y)
        for (int32_t x = -2; x < w + 2; ++x)
            for (int c = 0; c < 4; ++c) {
                const bool inside = x >= 0 && y >= 0 && x < w && y < h;
                EXPECT_EQ(px.at(c, x, y), inside ? rows[size_t((y * w + x) * 4 + c)] : 0)
                    << x << "," << y << "," << c;
            }
}

TEST(BitmapBits, BitsToDIBDescribesTheBorderedArrayAsItsBitmap) {
    BITMAPBITS rec;
    InitBitsHeader(rec, 2, 2); // whatever the record held is replaced
    const PixelArray px = coordPicture(5, 3);
    ASSERT_TRUE(BitsToDIB(rec, px, 5, 3));
    EXPECT_EQ(rec.Header.biSize, 40);
    EXPECT_EQ(rec.Header.biWidth, 9);
    EXPECT_EQ(rec.Header.biHeight, -7);
    EXPECT_EQ(rec.Header.biPlanes, 1);
    EXPECT_EQ(rec.Header.biBitCount, 32);
    EXPECT_EQ(rec.Header.biCompression, 0);
    EXPECT_EQ(rec.width, 9);
    EXPECT_EQ(rec.height, 7);
    ASSERT_EQ(rec.Bits.size(), size_t(9 * 7 * 4));
    // Picture pixel (x, y) is bitmap pixel (x + 2, y + 2); the border rows are zero.
    EXPECT_EQ(rec.Bits[((1 + 2) * 9 + 4 + 2) * 4 + 0], 4); // blue of (4, 1) is x
    EXPECT_EQ(rec.Bits[((2 + 2) * 9 + 0 + 2) * 4 + 2], 2); // red of (0, 2) is x + y
    EXPECT_EQ(rec.Bits[((0 + 2) * 9 + 3 + 2) * 4 + 3], 7);
    for (size_t i = 0; i < size_t(2 * 9 * 4); ++i) ASSERT_EQ(rec.Bits[i], 0) << i;

    // The header follows the sizes given; the pixels and their size follow the array.
    ASSERT_TRUE(BitsToDIB(rec, px, 1, 1));
    EXPECT_EQ(rec.Header.biWidth, 5);
    EXPECT_EQ(rec.Header.biHeight, -5);
    EXPECT_EQ(rec.width, 9);
    EXPECT_EQ(rec.Bits.size(), size_t(9 * 7 * 4));
    ASSERT_TRUE(BitsToDIB(rec, PixelArray(), 0, 0));
    EXPECT_EQ(rec.Header.biWidth, 4);
    EXPECT_TRUE(rec.Bits.empty());
    EXPECT_EQ(rec.width, 0);

    // A size whose bitmap would not fit a header field leaves the record alone.
    ASSERT_TRUE(BitsToDIB(rec, px, 5, 3));
    EXPECT_FALSE(BitsToDIB(rec, PixelArray(), INT32_MAX - 3, 3));
    EXPECT_FALSE(BitsToDIB(rec, PixelArray(), 5, INT32_MAX));
    EXPECT_EQ(rec.Header.biWidth, 9);
    EXPECT_EQ(rec.Bits.size(), size_t(9 * 7 * 4));
}

} // namespace
} // namespace tl
