// Colour presets: fixed colour looks with no parameter, or a mode number or channel flags.
#include "engine/bit_filter.h"
#include "engine/filters/grey_measures.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tl {
namespace {

// A byte for every pair of channel values, built once per call where the rule rounds, so
// that the loop does no floating-point work.
class PairTable {
public:
    template <class Fn> explicit PairTable(Fn&& fn) : t_(256 * 256) {
        for (int32_t x = 0; x < 256; ++x)
            for (int32_t y = 0; y < 256; ++y) t_[size_t(x * 256 + y)] = fn(x, y);
    }
    uint8_t operator()(uint8_t x, uint8_t y) const { return t_[size_t(x) * 256 + y]; }

private:
    std::vector<uint8_t> t_;
};

// nearest((0.99 x + 0.99 y) / 2): the two-channel mix of several ClassyColors looks.
PairTable mix99() {
    return PairTable([](int32_t x, int32_t y) {
        return clampByte((0.99 * double(x) + 0.99 * double(y)) / 2.0);
    });
}

// nearest(n / 4) for n = 0 to 765: x / 2 + y / 4 is exactly (2x + y) / 4 in binary.
std::array<uint8_t, 766> quarters() {
    std::array<uint8_t, 766> t{};
    for (int32_t n = 0; n < 766; ++n) t[size_t(n)] = clampByte(double(n) / 4.0);
    return t;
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
        const PairTable mix = mix99();
        // nearest(B x atan(G) / 1.9), indexed (G, B).
        const PairTable fade(
            [](int32_t g, int32_t b) { return clampByte(double(b) * std::atan(double(g)) / 1.9); });
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], g = s[1], r = s[2];
            d[0] = fade(g, b);
            d[1] = mix(r, g);
            d[2] = g;
        });
    }
    case 1: {
        const PairTable mix = mix99();
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t g = s[1], r = s[2];
            d[1] = mix(r, g);
            d[2] = g;
        });
    }
    case 2: {
        const PairTable mix = mix99();
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], r = s[2];
            d[0] = r;
            d[2] = mix(r, b);
        });
    }
    case 3: {
        const PairTable mix = mix99();
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t b = s[0], g = s[1];
            d[0] = g;
            d[1] = mix(g, b);
        });
    }
    case 6: {
        const std::array<uint8_t, 766> q = quarters();
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const int32_t b = s[0], g = s[1], r = s[2];
            d[0] = q[size_t(2 * r + b)]; // R / 2 + B / 4
            d[1] = q[size_t(r + 2 * g)]; // R / 4 + G / 2
            d[2] = q[size_t(g + 2 * b)]; // G / 4 + B / 2
        });
    }
    case 7: {
        // k = nearest((2 x 0.99 B + 0.99 R) / 12), indexed (B, R).
        const PairTable key([](int32_t b, int32_t r) {
            return clampByte((2.0 * 0.99 * double(b) + 0.99 * double(r)) / 12.0);
        });
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const int32_t b = s[0], g = s[1], r = s[2];
            const int32_t k = key(s[0], s[2]);
            // 0 to 256, stored by the low 8 bits: 256 wraps to 0 by design.
            d[0] = uint8_t(std::abs(g + 1 - k));
            d[1] = uint8_t(std::abs(r + 1 - k));
            d[2] = uint8_t(std::abs(b + 1 - k));
        });
    }
    case 8:
        return standardLoop(0, [](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t g = s[1], r = s[2];
            d[0] = g;
            d[1] = r;
        });
    case 10: {
        std::array<uint8_t, 256> half{};
        for (int32_t i = 0; i < 256; ++i) half[size_t(i)] = clampByte(double(i) / 2.0);
        return standardLoop(0, [&](int32_t, int32_t, Px s, uint8_t* d) {
            const uint8_t g = s[1], r = s[2];
            d[0] = half[g];
            d[1] = half[r];
        });
    }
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
