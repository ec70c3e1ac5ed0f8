/*
 * Converts channel values from 0 to 255 into hue, saturation and lightness and back. RGBToHSL
 * scales each channel to single-precision c / 255 through unit and takes lightness from the
 * largest and smallest of the three. HSLToRGB rebuilds the channels from the two extremes m and M
 * and rounds each one with toChannel.
 */
#include "engine/hsl.h"

#include "platform/core/numeric.h"

#include <array>
#include <limits>

namespace tl {
namespace {

// c / 255 held in single precision, for the channel values of a picture.
const std::array<float, 256>& unitTable() {
    // The table is built once, on the first call; C++ makes that initialisation of a
    // function-local static run only once, even across threads.
    static const std::array<float, 256> t = [] {
        std::array<float, 256> a{};
        for (int i = 0; i < 256; ++i) a[size_t(i)] = static_cast<float>(double(i) / 255.0);
        return a;
    }();
    return t;
}

inline float unit(int32_t c) {
    // Values outside 0 to 255 are divided directly, not clamped: 300 gives about 1.176.
    if (c >= 0 && c <= 255) return unitTable()[size_t(c)];
    return static_cast<float>(double(c) / 255.0);
}

// nearest(v * 255) as a 32-bit value; saturates instead of failing, NaN gives 0.
inline int32_t toChannel(double v) {
    const double x = nearest(v * 255.0);
    // The range tests come before the cast, since casting an out-of-range double to int32_t is
    // undefined; a NaN fails both tests and is caught by x != x.
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (x != x) return 0;
    return static_cast<int32_t>(x);
}

} // namespace

float Max3(const float& a, const float& b, const float& c) {
    if (a > b) return a > c ? a : c;
    return c > b ? c : b;
}

float Min3(const float& a, const float& b, const float& c) {
    if (a < b) return a < c ? a : c;
    return c < b ? c : b;
}

void RGBToHSL(int32_t R, int32_t G, int32_t B, float& H, float& S, float& L) {
    const float r = unit(R), g = unit(G), b = unit(B);
    const float mx = Max3(r, g, b), mn = Min3(r, g, b);
    L = static_cast<float>((double(mx) + double(mn)) / 2.0);
    // For a grey, hue and saturation are 0, which also keeps d = 0 out of the divisions below.
    if (mx == mn) {
        H = 0.0f;
        S = 0.0f;
        return;
    }
    const double d = double(mx) - double(mn);
    // Dark colours divide by the sum of the extremes, light ones by 2 less that sum. For pure red,
    // L = 0.5, S = 1 / 1 = 1 and H = 0; for r = 1, g = 0, b = 0.5, H = (0 - 0.5) / 1 = -0.5.
    if (L <= 0.5f)
        S = static_cast<float>(d / (double(mx) + double(mn)));
    else
        S = static_cast<float>(d / (2.0 - double(mx) - double(mn)));
    // Red wins a tie with green, green a tie with blue: pure yellow is 1, pure cyan 3.
    if (r == mx)
        H = static_cast<float>((double(g) - double(b)) / d);
    else if (g == mx)
        H = static_cast<float>(2.0 + (double(b) - double(r)) / d);
    else
        H = static_cast<float>(4.0 + (double(r) - double(g)) / d);
}

void HSLToRGB(float H, float S, float L, int32_t& R, int32_t& G, int32_t& B) {
    double r, g, b;
    if (S == 0.0f) {
        r = g = b = L;
    } else {
        // m is the smallest channel and M = 2L - m the largest: L = 0.5 with S = 1 gives m = 0 and
        // M = 1.
        const float m = L <= 0.5f ? toSingle((1.0 - double(S)) * double(L))
                                  : toSingle(double(L) - (1.0 - double(L)) * double(S));
        const float M = toSingle(2.0 * double(L) - double(m));
        const double lo = m, hi = M, span = hi - lo, h = H;
        // Each branch pins one channel at hi and one at lo, and moves the third linearly with the
        // hue: H = -0.5 gives b = lo + span * 0.5.
        if (H < 0.0f) {
            r = hi;
            g = lo;
            b = lo - span * h;
        } else if (H < 1.0f) {
            r = hi;
            g = lo + span * h;
            b = lo;
        } else if (H < 2.0f) {
            r = lo + span * (2.0 - h);
            g = hi;
            b = lo;
        } else if (H < 3.0f) {
            r = lo;
            g = hi;
            b = lo + span * (h - 2.0);
        } else if (H < 4.0f) {
            r = lo;
            g = lo + span * (4.0 - h);
            b = hi;
        } else {
            r = lo + span * (h - 4.0);
            g = lo;
            b = hi;
        }
    }
    // Nothing is clamped here, so out-of-range inputs can yield channels beyond 0 to 255.
    R = toChannel(r);
    G = toChannel(g);
    B = toChannel(b);
}

} // namespace tl
