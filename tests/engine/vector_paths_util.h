#pragma once
// Runs a member on every vector path the processor offers and compares each result, byte for
// byte and with its Progress events, against the plain per-pixel code of the scalar path.
#include "engine/filters/vector_path.h"
#include "neighbourhood_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tl::test {

// A region that is not a rectangle and cuts rows into runs of many lengths: the picture without
// a hole, and a staircase of short runs inside the hole.
class PatchedRegion {
public:
    PatchedRegion(int32_t w, int32_t h) : region_(0, 0, w, h) {
        const ScopedRegion hole(w / 5, h / 4, w - w / 6, h - h / 5);
        CombineRgn(region_.get(), region_.get(), hole.get(), RegionOp::Diff);
        int32_t x = w / 5, len = 1;
        for (int32_t y = h / 4; y < h - h / 5; ++y, len = len % 19 + 2) {
            const ScopedRegion run(x, y, std::min(x + len, w - w / 6), y + 1);
            CombineRgn(region_.get(), region_.get(), run.get(), RegionOp::Or);
            x = w / 5 + (x + 3 * len) % std::max(1, w / 2);
        }
    }
    HRGN get() const { return region_.get(); }

private:
    ScopedRegion region_;
};

// The first pixel where two results differ, for the failure message.
inline std::string firstDifference(const PixelArray& a, const PixelArray& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    for (int32_t y = -2; y < a.height() + 2; ++y)
        for (int32_t x = -2; x < a.width() + 2; ++x)
            for (int c = 0; c < 4; ++c)
                if (a.at(c, x, y) != b.at(c, x, y))
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                           std::to_string(c) + ": " + std::to_string(a.at(c, x, y)) + " vs " +
                           std::to_string(b.at(c, x, y));
    return "none";
}

struct PathRun {
    PixelArray out;
    std::vector<int32_t> progress;
};

// Fills the pool of released buffers with arrays of the picture's size that hold nothing but
// 0xA5, so the next arrays of that size start out full of another picture's bytes.
inline void poisonPool(const PixelArray& picture) {
    std::vector<PixelArray> held;
    for (int i = 0; i < 8; ++i) {
        held.emplace_back(picture.width(), picture.height());
        std::fill(held.back().data(), held.back().data() + held.back().byteSize(), uint8_t(0xA5));
    }
}

// Whether the result's storage may come from a pool holding other pictures' bytes.
enum class Recycled { No, Poisoned };

// The call on a filter holding `picture` under `region`, with every row's Progress due.
inline PathRun runOnPath(simd::VectorPath path, const PixelArray& picture, HRGN region,
                         const FilterCall& call, Recycled recycled = Recycled::No) {
    const simd::ScopedPath forced(path);
    FakeClock clock(1000, 11);
    cBitFilter f;
    f.setBits(picture);
    f.BitsRegion(region);
    ProgressLog log(f);
    if (recycled == Recycled::Poisoned) poisonPool(picture);
    PathRun run{call(f), {}};
    run.progress = log.events;
    EXPECT_TRUE(f.bitsRef() == picture);
    return run;
}

// Each vector path gives the scalar path's bytes and Progress events.
inline void expectPathsAgree(const std::string& name, const PixelArray& picture, HRGN region,
                             const FilterCall& call, Recycled recycled = Recycled::No) {
    SCOPED_TRACE(name);
    const PathRun reference = runOnPath(simd::VectorPath::Scalar, picture, region, call);
    for (simd::VectorPath path : simd::offeredPaths()) {
        if (path == simd::VectorPath::Scalar) continue;
        const PathRun run = runOnPath(path, picture, region, call, recycled);
        EXPECT_TRUE(run.out == reference.out)
            << simd::pathName(path) << ": " << firstDifference(run.out, reference.out);
        EXPECT_EQ(run.progress, reference.progress) << simd::pathName(path);
    }
}

struct NamedCall {
    std::string name;
    FilterCall call;
};

inline void expectPathsAgree(const PixelArray& picture, HRGN region,
                             const std::vector<NamedCall>& calls, const std::string& suffix = "") {
    for (const NamedCall& c : calls) expectPathsAgree(c.name + suffix, picture, region, c.call);
}

} // namespace tl::test
