#pragma once
// Fixtures shared by the neighbourhood filter tests: pictures typed in as grids of grey values,
// and checks on single pixels.
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tl::test {

// The fourth byte every grid picture carries, so tests see it pass through untouched.
constexpr uint8_t kFourth = 9;

// A picture whose blue, green and red are the grid's value (rows top to bottom).
inline PixelArray greyGrid(int32_t w, int32_t h, const std::vector<int>& rows) {
    return makePicture(w, h, [&](int32_t x, int32_t y, int c) {
        return c == 3 ? kFourth : uint8_t(rows[size_t(y) * w + x]);
    });
}

// Blue, green and red of one pixel.
inline std::array<int, 3> bgr(const PixelArray& px, int32_t x, int32_t y) {
    const uint8_t* p = px.pixel(x, y);
    return {p[0], p[1], p[2]};
}
inline std::array<int, 3> grey3(int v) {
    return {v, v, v};
}

// The blue channel of every picture pixel, row by row.
inline std::vector<int> blueOf(const PixelArray& px) {
    std::vector<int> out;
    for (int32_t y = 0; y < px.height(); ++y)
        for (int32_t x = 0; x < px.width(); ++x) out.push_back(px.at(0, x, y));
    return out;
}

// A call that must leave the picture as it is: a copy back and Progress(100) once.
struct RefusedCall {
    std::string name;
    std::function<PixelArray(cBitFilter&)> call;
};

inline void expectRefused(const PixelArray& input, const RefusedCall& rc) {
    SCOPED_TRACE(rc.name);
    FakeClock clock;
    FilterFixture f(input);
    ProgressLog log(f.filter);
    const PixelArray out = rc.call(f.filter);
    EXPECT_TRUE(out == input);
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
}

// Every call on an engine without a picture gives back the empty array.
inline void expectEmptyStaysEmpty(const RefusedCall& rc) {
    SCOPED_TRACE(rc.name);
    cBitFilter f;
    ProgressLog log(f);
    EXPECT_TRUE(rc.call(f).isNull());
    EXPECT_EQ(log.events, std::vector<int32_t>{100});
}

// A picture of varied content from a seed; the fourth byte varies too.
inline PixelArray randomPicture(int32_t w, int32_t h, uint32_t seed) {
    return makePicture(w, h, [&](int32_t, int32_t, int) {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    });
}

// A filter on a picture under a region that is not a rectangle: the picture minus a hole.
class RingFixture {
public:
    RingFixture(const PixelArray& px, int32_t hl, int32_t ht, int32_t hr, int32_t hb)
        : ring_(0, 0, px.width(), px.height()) {
        const ScopedRegion hole(hl, ht, hr, hb);
        CombineRgn(ring_.get(), ring_.get(), hole.get(), RegionOp::Diff);
        filter.setBits(px);
        filter.BitsRegion(ring_.get());
    }
    bool holds(int32_t x, int32_t y) const { return PtInRegion(ring_.get(), x, y); }
    cBitFilter filter;

private:
    ScopedRegion ring_;
};

} // namespace tl::test
