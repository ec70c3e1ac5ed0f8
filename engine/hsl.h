#pragma once
// Colour-model helpers: red, green and blue channel values to and from hue, saturation and
// lightness. Hue is in sextants (0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta) and runs
// from -1 to 5, so reds leaning towards blue sit just below 0; saturation and lightness run
// from 0 to 1. Every caller relies on these scales.
//
// Defined inline: the hue-based image functions convert every pixel they touch.
#include "platform/core/numeric.h"

#include <array>
#include <cstdint>

namespace tl {

struct HSL {
    float H = 0.0f;
    float S = 0.0f;
    float L = 0.0f;
};

namespace hsl_detail {

// c / 255 held in single precision, for the channel values of a picture.
inline constexpr std::array<float, 256> kUnit = [] {
    std::array<float, 256> a{};
    for (int i = 0; i < 256; ++i) a[size_t(i)] = static_cast<float>(double(i) / 255.0);
    return a;
}();

inline float unit(int32_t c) {
    if (c >= 0 && c <= 255) return kUnit[size_t(c)];
    return static_cast<float>(double(c) / 255.0);
}

// nearest(v * 255) as a 32-bit value; saturates instead of failing, NaN gives 0.
inline int32_t toChannel(double v) {
    const double x = nearest(v * 255.0);
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    if (x != x) return 0;
    return static_cast<int32_t>(x);
}

} // namespace hsl_detail

// The largest and smallest of three; only the value matters.
inline float Max3(const float& a, const float& b, const float& c) {
    if (a > b) return a > c ? a : c;
    return c > b ? c : b;
}
inline float Min3(const float& a, const float& b, const float& c) {
    if (a < b) return a < c ? a : c;
    return c < b ? c : b;
}

// R, G, B from 0 to 255 (red first, whatever the channel order of the pixel array). The
// arithmetic runs in double on the single-precision channel values; H, S and L are rounded
// to single precision as they are written.
inline void RGBToHSL(int32_t R, int32_t G, int32_t B, float& H, float& S, float& L) {
    const float r = hsl_detail::unit(R), g = hsl_detail::unit(G), b = hsl_detail::unit(B);
    const float mx = Max3(r, g, b), mn = Min3(r, g, b);
    L = static_cast<float>((double(mx) + double(mn)) / 2.0);
    if (mx == mn) {
        H = 0.0f;
        S = 0.0f;
        return;
    }
    const double d = double(mx) - double(mn);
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

inline HSL RGBToHSL(int32_t R, int32_t G, int32_t B) {
    HSL c;
    RGBToHSL(R, G, B, c.H, c.S, c.L);
    return c;
}

// Defined for any hue; the results lie within 0 to 255 for hues from -1 to 5 with S and L
// within 0 to 1. Nothing is clamped: callers decide what to store. A value beyond the 32-bit
// range saturates and NaN gives 0, so no input is undefined.
inline void HSLToRGB(float H, float S, float L, int32_t& R, int32_t& G, int32_t& B) {
    double r, g, b;
    if (S == 0.0f) {
        r = g = b = L;
    } else {
        const float m = L <= 0.5f ? toSingle((1.0 - double(S)) * double(L))
                                  : toSingle(double(L) - (1.0 - double(L)) * double(S));
        const float M = toSingle(2.0 * double(L) - double(m));
        const double lo = m, hi = M, span = hi - lo, h = H;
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
        } else { // H >= 4, and a NaN hue
            r = lo + span * (h - 4.0);
            g = lo;
            b = hi;
        }
    }
    R = hsl_detail::toChannel(r);
    G = hsl_detail::toChannel(g);
    B = hsl_detail::toChannel(b);
}

// Folds a hue slider value onto the circle: above 200 it is taken as v - 240, so that
// HueWrap(nearest(p * 2.4)) / 40 runs once around from red to red for p = 0 to 100.
inline int32_t HueWrap(int32_t v) {
    return v > 200 ? v - 240 : v;
}

} // namespace tl
