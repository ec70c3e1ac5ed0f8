#pragma once
// Colour-model helpers: red, green and blue channel values to and from hue, saturation and
// lightness. Hue is in sextants (0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta) and runs
// from -1 to 5, so reds leaning towards blue sit just below 0; saturation and lightness run
// from 0 to 1. Every caller relies on these scales.
#include <cstdint>

namespace tl {

struct HSL {
    float H = 0.0f;
    float S = 0.0f;
    float L = 0.0f;
};

// R, G, B from 0 to 255 (red first, whatever the channel order of the pixel array).
void RGBToHSL(int32_t R, int32_t G, int32_t B, float& H, float& S, float& L);
inline HSL RGBToHSL(int32_t R, int32_t G, int32_t B) {
    HSL c;
    RGBToHSL(R, G, B, c.H, c.S, c.L);
    return c;
}

// Defined for any hue; the results lie within 0 to 255 for hues from -1 to 5 with S and L
// within 0 to 1. Nothing is clamped: callers decide what to store. A value beyond the 32-bit
// range saturates and NaN gives 0, so no input is undefined.
void HSLToRGB(float H, float S, float L, int32_t& R, int32_t& G, int32_t& B);

// The largest and smallest of three; only the value matters.
float Max3(const float& a, const float& b, const float& c);
float Min3(const float& a, const float& b, const float& c);

// Folds a hue slider value onto the circle: above 200 it is taken as v - 240, so that
// HueWrap(nearest(p * 2.4)) / 40 runs once around from red to red for p = 0 to 100.
inline int32_t HueWrap(int32_t v) {
    return v > 200 ? v - 240 : v;
}

} // namespace tl
