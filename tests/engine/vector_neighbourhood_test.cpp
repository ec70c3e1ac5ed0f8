// The neighbourhood members' vector paths against their plain per-pixel code.
#include "engine/kernels.h"
#include "vector_paths_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace tl::test {
namespace {

// The 32-bit ends, used as factors, divisors and offsets.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// An n by n matrix of zeros except for the entry at row and column n / 2, which is the exact
// centre when n is odd.
IntMatrix centreOnly(int32_t n, int32_t centre) {
    IntMatrix m(n, n, std::vector<int32_t>(size_t(n) * n, 0));
    m.values[size_t(n / 2) * n + n / 2] = centre;
    return m;
}

// The 14 kernels from GetKernel with their own divisors and offsets, each run with the last flag
// off and on. These are followed by hand-built matrices at numeric edges.
std::vector<NamedCall> maskCalls() {
    std::vector<NamedCall> calls;
    for (int32_t i = 0; i < 14; ++i) {
        // Copied by value, so each lambda holds its own kernel after the loop moves on.
        const KernelDef k = *GetKernel(i);
        for (bool keep : {false, true})
            calls.push_back(
                {"kernel " + std::to_string(i) + (keep ? " kept" : ""), [k, keep](cBitFilter& f) {
                     return f.MaskFilter(k.Kernel, k.Divisor, k.OffsetR, k.OffsetG, k.OffsetB,
                                         keep);
                 }});
    }
    // Weighted sums right at and just past the largest the vector kernel takes (2^23), with
    // divisors of either sign, beyond 2^24 where single precision rounds them, and the extremes.
    for (int32_t centre : {32896, 32897, -32896, -32897, 70001, -1000003})
        for (double weight :
             {1.0, 7.0, -3.0, double(centre), 16777217.0, 2147483647.0, -2147483648.0})
            calls.push_back({"centre " + std::to_string(centre) + " / " + std::to_string(weight),
                             [centre, weight](cBitFilter& f) {
                                 // Only the centre weight is set, so each result depends on the
                                 // centre pixel alone, scaled by centre and divided by weight. The
                                 // offsets are -9, 300 and 2.
                                 return f.MaskFilter(centreOnly(3, centre), weight, -9, 300, 2);
                             }});
    calls.push_back({"mixed 4x4 with offsets", [](cBitFilter& f) {
                         // Four by four, with mixed signs, a negative divisor and a green offset
                         // near kMin.
                         return f.MaskFilter(IntMatrix::square(4, {1, 2, 3, 4, -5, 6, -7, 8, 9, -10,
                                                                   11, 12, 0, 0, -1, 2}),
                                             -7, 100, kMin + 100000, -3);
                     }});
    calls.push_back({"7x7 kept", [](cBitFilter& f) {
                         std::vector<int32_t> v(49);
                         // Each row runs from -3 to 3, so every row of the kernel sums to 0.
                         for (size_t i = 0; i < v.size(); ++i) v[i] = int32_t(i % 7) - 3;
                         return f.MaskFilter(IntMatrix(7, 7, v), 5, 0, 0, 0, true);
                     }});
    return calls;
}

std::vector<NamedCall> fixedCalls() {
    std::vector<NamedCall> calls;
    // Factors at and around small values, far negative and far positive, and the 32-bit ends.
    for (int32_t f : {0, 50, 100, 104, 106, 107, 109, 124, 125, -1000, -32756, -32757, -40000,
                      300000, kMax, kMin}) {
        const std::string a = "(" + std::to_string(f) + ")";
        calls.push_back({"SHARPEN" + a, [f](cBitFilter& b) { return b.SHARPEN(f); }});
        calls.push_back({"SOFTEN" + a, [f](cBitFilter& b) { return b.SOFTEN(f); }});
        calls.push_back({"EDGEENHANCE" + a, [f](cBitFilter& b) { return b.EDGEENHANCE(f); }});
    }
    // Depths whose t reach 32 bits over three, reach them alone, or pass them.
    for (int32_t f : {0, 1, 5, 10, 50, -50, 28000000, 28200000, 84000000, kMax, kMin}) {
        const std::string a = "(" + std::to_string(f) + ")";
        calls.push_back({"EMBOSS" + a, [f](cBitFilter& b) { return b.EMBOSS(f); }});
        calls.push_back({"Engrave" + a, [f](cBitFilter& b) { return b.Engrave(f); }});
    }
    return calls;
}

TEST(VectorNeighbourhood, MaskFilterGivesTheScalarBytesOnEveryPath) {
    const PixelArray picture = randomPicture(67, 23, 21);
    // A region that cuts rows into runs of many lengths, so each vector path's handling of run
    // edges must match the scalar bytes.
    const PatchedRegion region(67, 23);
    expectPathsAgree(picture, region.get(), maskCalls());
}

TEST(VectorNeighbourhood, FixedFiltersAndReliefsGiveTheScalarBytesOnEveryPath) {
    const PixelArray picture = randomPicture(67, 23, 4);
    const PatchedRegion region(67, 23);
    expectPathsAgree(picture, region.get(), fixedCalls());
}

// Rows narrower than a vector, and pictures whose last row and column are all there is.
TEST(VectorNeighbourhood, SmallPictures) {
    for (const auto& [w, h] :
         {std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2}, std::pair{17, 4}, std::pair{33, 2}}) {
        // The seed follows the size, so each size gets its own picture.
        const PixelArray picture = randomPicture(w, h, uint32_t(w * 31 + h));
        const ScopedRegion all(0, 0, w, h);
        const std::string size = " on " + std::to_string(w) + "x" + std::to_string(h);
        // The whole picture is the region, so the picture's own borders, not a region's, end every
        // row and column.
        expectPathsAgree(picture, all.get(), fixedCalls(), size);
        expectPathsAgree(picture, all.get(), maskCalls(), size);
    }
}

} // namespace
} // namespace tl::test
