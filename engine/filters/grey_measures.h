#pragma once
// The grey measures shared by the filter families. Each weight times
// each channel value is a double computed once; summing the three products in the written
// order gives exactly the value of evaluating the weighted sum per pixel.
#include <array>
#include <cstdint>

namespace tl::grey {

struct WeightTable {
    std::array<double, 256> b{}, g{}, r{};
    double weights[3]; // wb, wg, wr, for code that multiplies instead of looking up
    WeightTable(double wb, double wg, double wr) : weights{wb, wg, wr} {
        for (int i = 0; i < 256; ++i) {
            b[size_t(i)] = wb * i;
            g[size_t(i)] = wg * i;
            r[size_t(i)] = wr * i;
        }
    }
    // wb B + wg G + wr R, in that order.
    double operator()(const uint8_t* px) const { return b[px[0]] + g[px[1]] + r[px[2]]; }
};

// 0.071 B + 0.707 G + 0.222 R: the luma of GreyScale, OLDPHOTO and RotateL.
inline const WeightTable& luma() {
    static const WeightTable t(0.071, 0.707, 0.222);
    return t;
}

// 0.113 B + 0.586 G + 0.301 R: the luma that decides Equalize's median.
inline const WeightTable& equalizeLuma() {
    static const WeightTable t(0.113, 0.586, 0.301);
    return t;
}

// The grey average (B + G + R) \ 3.
inline int32_t average(const uint8_t* px) {
    return (int32_t(px[0]) + px[1] + px[2]) / 3;
}

} // namespace tl::grey
