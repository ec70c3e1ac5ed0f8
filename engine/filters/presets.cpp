// Colour presets: fixed colour looks with no parameter, or a mode number or channel flags.
#include "engine/bit_filter.h"
#include "engine/filters/grey_measures.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace tl {
namespace {

// nearest((0.99 x + 0.99 y) / 2): the two-channel mix of several ClassyColors looks.
inline uint8_t mix99(int32_t x, int32_t y) {
    return clampByte((0.99 * double(x) + 0.99 * double(y)) / 2.0);
}

} // namespace

PixelArray cBitFilter::OLDPHOTO() {
    const grey::WeightTable& luma = grey::luma();
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[1] = d[2] = clampByte(luma(s)); // blue keeps its own value: the tint
    });
}

PixelArray cBitFilter::SpecialColors(bool R, bool G, bool b) {
    return standardLoop(0, [=](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        d[0] = b ? s[0] : 0;
        d[1] = G ? s[1] : 0;
        d[2] = R ? s[2] : 0;
    });
}

PixelArray cBitFilter::ClassyColors(int16_t Effect) {
    using Px = const uint8_t*;
    switch (Effect) {
    case 0: {
        std::array<double, 256> atanG{};
        for (int i = 0; i < 256; ++i) atanG[size_t(i)] = std::atan(double(i));
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], g = s[1], r = s[2];
            d[0] = clampByte(double(b) * atanG[g] / 1.9);
            d[1] = mix99(r, g);
            d[2] = g;
        });
    }
    case 1:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t g = s[1], r = s[2];
            d[1] = mix99(r, g);
            d[2] = g;
        });
    case 2:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], r = s[2];
            d[0] = r;
            d[2] = mix99(r, b);
        });
    case 3:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], g = s[1];
            d[0] = g;
            d[1] = mix99(g, b);
        });
    case 6:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const double b = s[0], g = s[1], r = s[2];
            d[0] = clampByte(r / 2.0 + b / 4.0);
            d[1] = clampByte(r / 4.0 + g / 2.0);
            d[2] = clampByte(g / 4.0 + b / 2.0);
        });
    case 7:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const int32_t b = s[0], g = s[1], r = s[2];
            const int32_t k = int32_t(nearest((2.0 * 0.99 * double(b) + 0.99 * double(r)) / 12.0));
            // 0 to 256, stored by the low 8 bits: 256 wraps to 0 by design.
            d[0] = uint8_t(std::abs(g + 1 - k));
            d[1] = uint8_t(std::abs(r + 1 - k));
            d[2] = uint8_t(std::abs(b + 1 - k));
        });
    case 8:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t g = s[1], r = s[2];
            d[0] = g;
            d[1] = r;
        });
    case 10:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const double g = s[1], r = s[2];
            d[0] = clampByte(g / 2.0);
            d[1] = clampByte(r / 2.0);
        });
    case 11:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], g = s[1];
            d[0] = g;
            d[1] = b;
            d[2] = 170;
        });
    default:
        // No look for this mode: the loop still runs, so progress behaves as for the others.
        return standardLoop(0, [](int32_t, int32_t, Px, uint8_t*) {});
    }
}

PixelArray cBitFilter::THERMIQUE() {
    return standardLoop(0, [](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const uint8_t b = s[0], g = s[1], r = s[2];
        if (r > g && r > b) {
            d[0] = d[1] = 0;
        } else if (g > r && g > b) {
            d[0] = d[2] = 0;
        } else if (b > r && b > g) {
            d[1] = d[2] = 0;
        } // no strict maximum (every grey among them): the pixel stays
    });
}

namespace {

// All three channels at or above 128, or all at or below 127; mixed pixels are neither.
inline bool allLight(const uint8_t* s) {
    return s[0] >= 128 && s[1] >= 128 && s[2] >= 128;
}
inline bool allDark(const uint8_t* s) {
    return s[0] <= 127 && s[1] <= 127 && s[2] <= 127;
}

} // namespace

PixelArray cBitFilter::XBLACK() {
    return standardLoop(0, [](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        if (allLight(s))
            d[0] = d[1] = d[2] = 0;
        else if (allDark(s))
            d[0] = d[1] = d[2] = 255;
    });
}

PixelArray cBitFilter::PHOTOCOP() {
    return standardLoop(0, [](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        if (allLight(s))
            d[0] = d[1] = d[2] = 255;
        else if (allDark(s))
            d[0] = d[1] = d[2] = 0;
    });
}

} // namespace tl
