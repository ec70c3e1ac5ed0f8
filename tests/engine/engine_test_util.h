#pragma once
// Small fixtures shared by the engine tests: pictures built in the test, a fake clock, a
// recorder of Progress events, and a region handle that cleans up after itself.
#include "engine/bit_filter.h"
#include "platform/core/clock.h"
#include "platform/core/gdi_region.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace tl::test {

// A W x H picture whose pixels come from fn(x, y, channel).
inline PixelArray makePicture(int32_t w, int32_t h,
                              const std::function<uint8_t(int32_t, int32_t, int)>& fn) {
    PixelArray px(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) px.at(c, x, y) = fn(x, y, c);
    return px;
}

// A flat picture of one blue, green, red and fourth byte.
inline PixelArray flatPicture(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r,
                              uint8_t a = 0) {
    return makePicture(w, h, [&](int32_t, int32_t, int c) {
        const uint8_t v[4] = {b, g, r, a};
        return v[c];
    });
}

// Blue = x, green = y, red = x + y, fourth byte = 7: shows where each pixel came from.
inline PixelArray coordPicture(int32_t w, int32_t h) {
    return makePicture(w, h, [](int32_t x, int32_t y, int c) {
        switch (c) {
        case 0:
            return uint8_t(x);
        case 1:
            return uint8_t(y);
        case 2:
            return uint8_t(x + y);
        default:
            return uint8_t(7);
        }
    });
}

// Every byte different-looking: a multiplicative hash of the position and channel.
inline PixelArray variedPicture(int32_t w = 16, int32_t h = 16) {
    return makePicture(w, h, [](int32_t x, int32_t y, int c) {
        const uint32_t v = uint32_t(x * 73 + y * 151 + c * 89) * 2654435761u;
        return uint8_t(v >> 24);
    });
}

// What a member did to a picture under a region holding the columns left of splitX.
struct LeftRegionEffect {
    bool insideChanged = false; // some blue, green or red left of splitX changed
    bool outsideSame = true;    // blue, green and red right of it are untouched
    bool fourthSame = true;     // channel 3 untouched everywhere
};
inline LeftRegionEffect leftRegionEffect(const PixelArray& src, const PixelArray& out,
                                         int32_t splitX) {
    LeftRegionEffect e;
    for (int32_t y = 0; y < src.height(); ++y)
        for (int32_t x = 0; x < src.width(); ++x) {
            const uint8_t* a = src.pixel(x, y);
            const uint8_t* b = out.pixel(x, y);
            e.fourthSame = e.fourthSame && a[3] == b[3];
            const bool same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            if (x < splitX)
                e.insideChanged = e.insideChanged || !same;
            else
                e.outsideSame = e.outsideSame && same;
        }
    return e;
}

// Owns a region handle for the length of a test.
class ScopedRegion {
public:
    explicit ScopedRegion(HRGN h) : h_(h) {}
    ScopedRegion(int32_t l, int32_t t, int32_t r, int32_t b) : h_(CreateRectRgn(l, t, r, b)) {}
    ~ScopedRegion() {
        if (h_) DeleteObject(h_);
    }
    ScopedRegion(const ScopedRegion&) = delete;
    ScopedRegion& operator=(const ScopedRegion&) = delete;
    HRGN get() const { return h_; }

private:
    HRGN h_;
};

// Replaces the millisecond clock for the length of a test. By default every reading advances
// the time by `step` ms, so each row is due; a step of 0 freezes it. Scripted readings come
// first, in order; the clock then goes on from the last of them.
class FakeClock {
public:
    explicit FakeClock(uint32_t start = 1000, uint32_t step = 0) : now_(start), step_(step) {
        setClockSource([this] {
            if (!script_.empty()) {
                now_ = script_.front();
                script_.pop_front();
                return now_;
            }
            const uint32_t t = now_;
            now_ += step_;
            return t;
        });
    }
    ~FakeClock() { setClockSource({}); }
    void advance(uint32_t ms) { now_ += ms; }
    void setStep(uint32_t step) { step_ = step; }
    void script(std::initializer_list<uint32_t> readings) { script_.assign(readings); }
    uint32_t now() const { return now_; }

private:
    uint32_t now_, step_;
    std::deque<uint32_t> script_;
};

// Records every Progress percent of a filter.
struct ProgressLog {
    std::vector<int32_t> events;
    explicit ProgressLog(cBitFilter& f) {
        f.Progress = [this](int32_t p) { events.push_back(p); };
    }
};

// A filter holding the picture, with a region of the whole picture.
class FilterFixture {
public:
    explicit FilterFixture(const PixelArray& px) : region_(0, 0, px.width(), px.height()) {
        filter.setBits(px);
        filter.BitsRegion(region_.get());
    }
    cBitFilter filter;

private:
    ScopedRegion region_;
};

using Rgb = std::array<int, 3>; // B, G, R
using FilterCall = std::function<PixelArray(cBitFilter&)>;

// Runs fn on a filter holding one row of the given pixels under a full region and returns the
// row it made; the fourth byte (9) must come through unchanged.
inline std::vector<Rgb> applyToRow(const std::vector<Rgb>& in, const FilterCall& fn) {
    const PixelArray src = makePicture(int32_t(in.size()), 1, [&](int32_t x, int32_t, int c) {
        return uint8_t(c < 3 ? in[size_t(x)][size_t(c)] : 9);
    });
    FilterFixture f(src);
    const PixelArray out = fn(f.filter);
    std::vector<Rgb> res;
    for (int32_t x = 0; x < int32_t(in.size()); ++x) {
        const uint8_t* p = out.pixel(x, 0);
        EXPECT_EQ(p[3], 9);
        res.push_back({p[0], p[1], p[2]});
    }
    return res;
}
inline Rgb applyToPixel(const Rgb& in, const FilterCall& fn) {
    return applyToRow({in}, fn)[0];
}

// Runs the call on a varied 12 x 10 picture under a region of its left six columns: Bits stays
// as it was, the result has the picture's size and ends with Progress(100), blue, green or
// red change somewhere inside the region, nothing changes outside it, and channel 3 nowhere.
inline void expectLeftRegionOnly(const std::string& name, const FilterCall& call) {
    const PixelArray src = variedPicture(12, 10);
    cBitFilter f;
    f.setBits(src);
    ScopedRegion left(0, 0, 6, 10);
    f.BitsRegion(left.get());
    ProgressLog log(f);
    const PixelArray out = call(f);
    EXPECT_TRUE(f.bitsRef() == src) << name;
    ASSERT_EQ(out.width(), 12) << name;
    ASSERT_EQ(out.height(), 10) << name;
    ASSERT_FALSE(log.events.empty()) << name;
    EXPECT_EQ(log.events.back(), 100) << name;
    const LeftRegionEffect e = leftRegionEffect(src, out, 6);
    EXPECT_TRUE(e.insideChanged) << name;
    EXPECT_TRUE(e.outsideSame) << name;
    EXPECT_TRUE(e.fourthSame) << name;
}

// What no member may do, whatever its arguments: change the picture's size, the border, channel
// 3, or any pixel the region does not hold.
inline void expectOnlyRegionTouched(const std::string& name, const PixelArray& src,
                                    const PixelArray& out, HRGN region) {
    ASSERT_EQ(out.width(), src.width()) << name;
    ASSERT_EQ(out.height(), src.height()) << name;
    for (int32_t y = -2; y < src.height() + 2; ++y)
        for (int32_t x = -2; x < src.width() + 2; ++x) {
            const uint8_t* a = src.pixel(x, y);
            const uint8_t* b = out.pixel(x, y);
            const bool held =
                x >= 0 && y >= 0 && x < src.width() && y < src.height() && PtInRegion(region, x, y);
            const int last = held ? 3 : 0; // channels that must be as they were: from `last` on
            for (int c = last; c < 4; ++c)
                ASSERT_EQ(a[c], b[c]) << name << " at " << x << ", " << y << " channel " << c;
        }
}

// Blue, green and red of one pixel.
inline Rgb bgrAt(const PixelArray& px, int32_t x, int32_t y) {
    const uint8_t* p = px.pixel(x, y);
    return {p[0], p[1], p[2]};
}

} // namespace tl::test
