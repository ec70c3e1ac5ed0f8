/*
 * Exercises the region store behind HRGN handles. Regions are made by CreateRectRgn and
 * ExtCreateRegion, read by PtInRegion, GetRgnBox and GetRegionData, changed by CombineRgn and
 * OffsetRgn, and freed by DeleteObject. They are held as horizontal bands of rectangles whose
 * right and bottom edges are excluded. The data block has a header of 32-bit words (header size
 * 32, type 1, rectangle count, rectangle bytes), then left, top, right, bottom for each rectangle.
 */
#include "platform/core/gdi_region.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace tl {
namespace {

// Asks once with a zero size and null buffer for the byte count, then reads the block and rebuilds
// each word from 4 bytes, least significant first; a dead handle gives 0 bytes and an empty
// vector.
std::vector<int32_t> dataWords(HRGN h) {
    const uint32_t n = GetRegionData(h, 0, nullptr);
    std::vector<uint8_t> bytes(n);
    EXPECT_EQ(GetRegionData(h, n, bytes.data()), n);
    std::vector<int32_t> w(n / 4);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = int32_t(uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                       uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24);
    return w;
}

struct Rgn {
    HRGN h;
    explicit Rgn(HRGN x) : h(x) {}
    Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
    ~Rgn() { DeleteObject(h); }
};

TEST(RegionStore, RectangleExcludesRightAndBottomEdges) {
    Rgn r(2, 3, 5, 7);
    EXPECT_TRUE(PtInRegion(r.h, 2, 3));
    EXPECT_TRUE(PtInRegion(r.h, 4, 6));
    EXPECT_FALSE(PtInRegion(r.h, 5, 6));
    EXPECT_FALSE(PtInRegion(r.h, 4, 7));
    Rect box{};
    EXPECT_EQ(GetRgnBox(r.h, box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect{2, 3, 5, 7}));
}

TEST(RegionStore, UnknownAndDeletedHandlesAreNoRegion) {
    HRGN h = CreateRectRgn(0, 0, 4, 4);
    ASSERT_TRUE(DeleteObject(h));
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_FALSE(PtInRegion(h, 1, 1));
    Rect box{9, 9, 9, 9};
    EXPECT_EQ(GetRgnBox(h, box), ERROR_REGION);
    EXPECT_EQ(box, (Rect{9, 9, 9, 9}));
    EXPECT_EQ(GetRegionData(h, 0, nullptr), 0u);
    // A new region never takes the old id.
    Rgn fresh(0, 0, 4, 4);
    EXPECT_NE(fresh.h, h);
    EXPECT_FALSE(PtInRegion(0, 0, 0));
}

TEST(RegionStore, CombineOperationsGiveBandedRectangles) {
    // Two overlapping squares: A = (0,0)-(4,4), B = (2,2)-(6,6).
    const struct {
        RegionOp op;
        std::vector<int32_t> rects; // left, top, right, bottom each
    } cases[] = {
        {RegionOp::Or, {0, 0, 4, 2, 0, 2, 6, 4, 2, 4, 6, 6}},
        {RegionOp::And, {2, 2, 4, 4}},
        {RegionOp::Xor, {0, 0, 4, 2, 0, 2, 2, 4, 4, 2, 6, 4, 2, 4, 6, 6}},
        {RegionOp::Diff, {0, 0, 4, 2, 0, 2, 2, 4}},
        {RegionOp::Copy, {0, 0, 4, 4}},
    };
    for (const auto& c : cases) {
        Rgn a(0, 0, 4, 4), b(2, 2, 6, 6), d(0, 0, 0, 0);
        ASSERT_NE(CombineRgn(d.h, a.h, b.h, c.op), ERROR_REGION);
        const auto w = dataWords(d.h);
        ASSERT_GE(w.size(), 8u);
        // Header words: size 32, type 1, the count, and 16 bytes per rectangle; words 4 to 7 are
        // not checked here. For Or, 12 words make 3 rectangles and 48 bytes.
        EXPECT_EQ(w[0], 32);
        EXPECT_EQ(w[1], 1);
        EXPECT_EQ(w[2], int32_t(c.rects.size() / 4));
        EXPECT_EQ(w[3], int32_t(c.rects.size() * 4));
        EXPECT_EQ(std::vector<int32_t>(w.begin() + 8, w.end()), c.rects) << int(c.op);
    }
}

TEST(RegionStore, VerticallyEqualBandsMerge) {
    Rgn a(0, 0, 4, 2), b(0, 2, 4, 5), d(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d.h, a.h, b.h, RegionOp::Or), SIMPLEREGION);
    // Both rectangles span 0 to 4 and touch at y = 2, so they join into one rectangle, which words
    // 4 to 7 repeat as the bounds.
    EXPECT_EQ(dataWords(d.h), (std::vector<int32_t>{32, 1, 1, 16, 0, 0, 4, 5, 0, 0, 4, 5}));
}

TEST(RegionStore, CombineIntoOneOfTheSources) {
    Rgn a(0, 0, 4, 4), b(2, 0, 6, 4);
    // The target may also be a source; a Xor b leaves (0,0)-(2,4) and (4,0)-(6,4), two spans in
    // one band, hence COMPLEXREGION.
    EXPECT_EQ(CombineRgn(a.h, a.h, b.h, RegionOp::Xor), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(a.h, 1, 1));
    EXPECT_FALSE(PtInRegion(a.h, 2, 1));
    EXPECT_TRUE(PtInRegion(a.h, 5, 1));
    EXPECT_EQ(CombineRgn(a.h, a.h, a.h, RegionOp::Xor), NULLREGION);
}

TEST(RegionStore, OffsetMovesAndRefusesToLeaveTheCoordinateSpace) {
    Rgn r(0, 0, 3, 3);
    EXPECT_EQ(OffsetRgn(r.h, 5, -3), SIMPLEREGION);
    Rect box{};
    GetRgnBox(r.h, box);
    EXPECT_EQ(box, (Rect{5, -3, 8, 0}));
    // A refused offset leaves the region where it was, as the second box shows.
    EXPECT_EQ(OffsetRgn(r.h, 2000000000, 0), ERROR_REGION);
    GetRgnBox(r.h, box);
    EXPECT_EQ(box, (Rect{5, -3, 8, 0}));
}

TEST(RegionStore, DataRoundTripAndRejectedBlocks) {
    Rgn a(0, 0, 4, 4), b(2, 2, 6, 6), d(0, 0, 0, 0);
    CombineRgn(d.h, a.h, b.h, RegionOp::Or);
    const uint32_t n = GetRegionData(d.h, 0, nullptr);
    std::vector<uint8_t> bytes(n);
    EXPECT_EQ(GetRegionData(d.h, n - 1, bytes.data()), 0u); // too small a buffer
    ASSERT_EQ(GetRegionData(d.h, n, bytes.data()), n);
    Rgn copy(ExtCreateRegion(n, bytes.data()));
    ASSERT_NE(copy.h, 0u);
    EXPECT_EQ(*regionOf(copy.h), *regionOf(d.h));

    auto broken = bytes;
    // Bytes 0, 4 and 8 are the low bytes of the header size, type and count words; 16 bytes cannot
    // hold the 32-byte header at all.
    broken[0] = 33; // header size
    EXPECT_EQ(ExtCreateRegion(n, broken.data()), 0u);
    broken = bytes;
    broken[4] = 2; // not rectangles
    EXPECT_EQ(ExtCreateRegion(n, broken.data()), 0u);
    broken = bytes;
    broken[8] = 200; // more rectangles than the block holds
    EXPECT_EQ(ExtCreateRegion(n, broken.data()), 0u);
    EXPECT_EQ(ExtCreateRegion(16, bytes.data()), 0u);
}

TEST(RegionStore, ExtCreateRegionUnitesOverlappingRectangles) {
    // Rectangles out of band order and overlapping still make their union.
    const int32_t words[] = {32, 1, 2, 32, 0, 0, 6, 6, 2, 2, 6, 6, 0, 0, 4, 4};
    std::vector<uint8_t> bytes(sizeof(words));
    for (size_t i = 0; i < std::size(words); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + k] = uint8_t(uint32_t(words[i]) >> (8 * k));
    Rgn r(ExtCreateRegion(uint32_t(bytes.size()), bytes.data()));
    Rgn a(0, 0, 4, 4), b(2, 2, 6, 6), expect(0, 0, 0, 0);
    CombineRgn(expect.h, a.h, b.h, RegionOp::Or);
    EXPECT_EQ(*regionOf(r.h), *regionOf(expect.h));
}

TEST(RegionStore, BandedRectanglesAreTakenAsTheyStandAndMerged) {
    // Touching spans of a band become one; equal bands that touch become one, as after scaling.
    const std::optional<Region> g =
        Region::fromRects({{0, 0, 2, 1}, {2, 0, 4, 1}, {0, 1, 4, 2}, {0, 2, 0, 3}, {1, 5, 2, 6}});
    ASSERT_TRUE(g);
    // (0,0,2,1) and (2,0,4,1) touch and join, the equal band (0,1,4,2) below then joins too,
    // giving (0,0,4,2); the zero-width (0,2,0,3) adds nothing, and (1,5,2,6) stays apart.
    EXPECT_EQ(g->rects(), (std::vector<Rect>{{0, 0, 4, 2}, {1, 5, 2, 6}}));
}

TEST(RegionStore, ManyRectanglesOutOfBandOrderAreRefused) {
    // Each overlaps the next: a sweep would visit about n squared / 2 of them.
    std::vector<Rect> stairs;
    for (int32_t i = 0; i < 3000; ++i) stairs.push_back({i, i, i + 3000, i + 3000});
    // 3000 squared over 2 is 4.5 million steps, above the limit of 1000000 passed here, so the
    // build is refused; without that limit it succeeds.
    EXPECT_FALSE(Region::fromRects(stairs, 1000000));
    const std::optional<Region> all = Region::fromRects(stairs);
    ASSERT_TRUE(all);
    // Square 2999 reaches 5999; at y = 0 only square 0 applies, and x = 3000 is its excluded right
    // edge.
    EXPECT_EQ(all->bounds(), (Rect{0, 0, 5999, 5999}));
    EXPECT_TRUE(all->contains(2999, 0));
    EXPECT_FALSE(all->contains(3000, 0));
}

// Batch workers make, use and drop regions at once: every handle is new and holds its own
// region, and every one made is gone again.
TEST(RegionStore, HandlesMadeOnSeveralThreadsAtOnceAreEachTheirOwn) {
    const size_t before = liveRegionCount();
    constexpr int kThreads = 8, kEach = 4000;
    std::vector<std::vector<HRGN>> made(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                const HRGN h = CreateRectRgn(t, k, t + 1, k + 1);
                made[size_t(t)].push_back(h);
                Rect box{};
                if (GetRgnBox(h, box) != SIMPLEREGION || box != Rect{t, k, t + 1, k + 1})
                    ++wrong[size_t(t)];
                // At each odd k the handle made at k / 2 goes, so the first half is freed while
                // the thread still makes more; the loop below frees the second half.
                if (k % 2) DeleteObject(made[size_t(t)][size_t(k / 2)]);
            }
            for (size_t k = made[size_t(t)].size() / 2; k < made[size_t(t)].size(); ++k)
                DeleteObject(made[size_t(t)][k]);
        });
    for (std::thread& t : threads) t.join();
    std::set<HRGN> handles;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[size_t(t)], 0) << t;
        handles.insert(made[size_t(t)].begin(), made[size_t(t)].end());
    }
    // 8 times 4000 gives 32000 distinct handles, even though half were freed during the run, so no
    // id came back.
    EXPECT_EQ(handles.size(), size_t(kThreads) * kEach);
    EXPECT_EQ(liveRegionCount(), before);
}

} // namespace
} // namespace tl
