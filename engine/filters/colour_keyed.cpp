// Colour-keyed and HSL operations: work on colour as such, near a key colour or through the
// hue, saturation and lightness model.
#include "engine/bit_filter.h"
#include "engine/filters/grey_measures.h"
#include "engine/hsl.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tl {
namespace {

// A 0x00BBGGRR colour split into its channels; the top byte is ignored.
struct Rgb {
    int32_t r, g, b;
};
Rgb splitColour(int32_t colour) {
    const uint32_t u = uint32_t(colour);
    return {int32_t(u & 255u), int32_t((u >> 8) & 255u), int32_t((u >> 16) & 255u)};
}

// The squared-distance threshold of a tolerance in percent of 127.5: nearest(radius^2 + 1).
// Saturates instead of wrapping for tolerances beyond any distance.
int32_t distanceThreshold(int32_t tolerance) {
    const double radius = double(tolerance) * 127.5 / 100.0;
    const double t = nearest(radius * radius + 1.0);
    return t >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : int32_t(t);
}

// Squared distance of a pixel to the key.
struct KeyDistance {
    std::array<int32_t, 256> db{}, dg{}, dr{};
    explicit KeyDistance(const Rgb& key) {
        for (int32_t i = 0; i < 256; ++i) {
            db[size_t(i)] = (i - key.b) * (i - key.b);
            dg[size_t(i)] = (i - key.g) * (i - key.g);
            dr[size_t(i)] = (i - key.r) * (i - key.r);
        }
    }
    int32_t operator()(const uint8_t* px) const { return db[px[0]] + dg[px[1]] + dr[px[2]]; }
};

// Closeness weight a = 1 - d / T, held in single precision.
inline double closeness(int32_t d, int32_t t) {
    return toSingle(1.0 - double(d) / double(t));
}

// c moved towards t by the weight a.
inline uint8_t blend(int32_t c, int32_t t, double a) {
    return clampByte(double(c) + double(t - c) * a);
}

inline void blendPixel(const uint8_t* s, uint8_t* d, const Rgb& to, double a) {
    d[0] = blend(s[0], to.b, a);
    d[1] = blend(s[1], to.g, a);
    d[2] = blend(s[2], to.r, a);
}

// Stores converter results by their low 8 bits.
inline void storeRgb(uint8_t* d, int32_t r, int32_t g, int32_t b) {
    d[0] = uint8_t(uint32_t(b));
    d[1] = uint8_t(uint32_t(g));
    d[2] = uint8_t(uint32_t(r));
}

// Results of a recolouring that depends only on B + G + R (0 to 765).
using SumTable = std::array<std::array<uint8_t, 3>, 766>;

} // namespace

PixelArray cBitFilter::ISOLATE(int32_t Color, int32_t EraseColor, int32_t Tolerance) {
    const KeyDistance dist(splitColour(Color));
    const Rgb paint = splitColour(EraseColor);
    const int32_t t = distanceThreshold(Tolerance);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        if (dist(s) >= t) storeRgb(d, paint.r, paint.g, paint.b);
    });
}

PixelArray cBitFilter::REPLACE(int32_t ColorFrom, int32_t ColorTo, int32_t Tolerance) {
    const KeyDistance dist(splitColour(ColorFrom));
    const Rgb to = splitColour(ColorTo);
    const int32_t t = distanceThreshold(Tolerance);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const int32_t e = dist(s);
        if (e <= t) blendPixel(s, d, to, closeness(e, t));
    });
}

PixelArray cBitFilter::ReplaceHS(int32_t ColorFrom, int32_t ColorTo, int32_t HTolerance,
                                 int32_t STolerance, int32_t Tolerance) {
    const Rgb key = splitColour(ColorFrom);
    const KeyDistance dist(key);
    const Rgb to = splitColour(ColorTo);
    const int32_t t = distanceThreshold(Tolerance);
    const HSL k = RGBToHSL(key.r, key.g, key.b);
    const double ht = toSingle(double(HTolerance) / 100.0);
    const double st = toSingle(double(STolerance) / 100.0);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const HSL p = RGBToHSL(s[2], s[1], s[0]);
        // Hue compared straight on its -1..5 scale, not the short way round the circle.
        if (std::fabs(double(p.H) - double(k.H)) > ht) return;
        if (std::fabs(double(p.S) - double(k.S)) > st) return;
        const int32_t e = dist(s);
        if (e <= t) blendPixel(s, d, to, closeness(e, t));
    });
}

PixelArray cBitFilter::ReplaceL(int32_t ColorFrom, int32_t ColorTo, int32_t LTolerance,
                                int32_t Tolerance) {
    const Rgb key = splitColour(ColorFrom);
    const KeyDistance dist(key);
    const Rgb to = splitColour(ColorTo);
    const int32_t t = distanceThreshold(Tolerance);
    const int32_t gk = (key.r + key.g + key.b) / 3;
    // Percent of the 0..255 grey scale; 64-bit so that no tolerance wraps.
    const int64_t gt = int64_t(nearest(double(LTolerance) * 2.55));
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        if (std::abs(grey::average(s) - gk) > gt) return;
        const int32_t e = dist(s);
        if (e <= t) blendPixel(s, d, to, closeness(e, t));
    });
}

PixelArray cBitFilter::Shift(int32_t ColorFrom, int32_t Inc, int32_t Tolerance) {
    const KeyDistance dist(splitColour(ColorFrom));
    const int32_t t = distanceThreshold(Tolerance);
    std::array<int32_t, 256> shifted{};
    for (int i = 0; i < 256; ++i) shifted[size_t(i)] = clampByte(int64_t(i) + Inc);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const int32_t e = dist(s);
        if (e >= t) return; // strictly inside: the shift fades to nothing at the threshold
        const double a = closeness(e, t);
        d[0] = blend(s[0], shifted[s[0]], a);
        d[1] = blend(s[1], shifted[s[1]], a);
        d[2] = blend(s[2], shifted[s[2]], a);
    });
}

PixelArray cBitFilter::COLORIZE(float Hue, float SATURATION, float Luminosity) {
    // The lightness, and so the colour, depends only on B + G + R.
    SumTable table{};
    for (int32_t sum = 0; sum <= 765; ++sum) {
        const float l = toSingle(double(sum) / 765.0 * double(Luminosity));
        int32_t r, g, b;
        HSLToRGB(Hue, SATURATION, l, r, g, b);
        storeRgb(table[size_t(sum)].data(), r, g, b);
    }
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const auto& c = table[size_t(s[0] + s[1] + s[2])];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
    });
}

PixelArray cBitFilter::RotateH(int32_t HOffset, int32_t SATURATION) {
    const float ho = toSingle(double(HOffset) / 16.67);
    const double sf = toSingle(double(SATURATION) / 100.0);
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        HSL c = RGBToHSL(s[2], s[1], s[0]);
        c.H = toSingle(double(c.H) + double(ho));
        if (c.H > 5.0f) c.H = toSingle(double(c.H) - 6.0); // once: H = 5 stays
        int32_t r, g, b;
        HSLToRGB(c.H, toSingle(sf * double(c.S)), c.L, r, g, b);
        storeRgb(d, r, g, b);
    });
}

PixelArray cBitFilter::StretchH(int32_t HOffset, int32_t SATURATION, int32_t HStep) {
    const float s = toSingle(double(SATURATION) / 100.0);
    const double f = toSingle(double(HStep) / 10.0);
    const double ho = toSingle(double(HOffset) / 16.67);
    // Only the pixel's brightness survives, so the result depends on B + G + R alone.
    SumTable table{};
    for (int32_t sum = 0; sum <= 765; ++sum) {
        const float t = toSingle(double(sum) / 765.0);
        float h = toSingle(3.0 * std::sin(f * double(t)) + ho);
        if (h < -1.0f)
            h = toSingle(double(h) + 6.0);
        else if (h > 5.0f)
            h = toSingle(double(h) - 6.0);
        int32_t r, g, b;
        HSLToRGB(h, s, t, r, g, b);
        storeRgb(table[size_t(sum)].data(), r, g, b);
    }
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* px, uint8_t* d) {
        const auto& c = table[size_t(px[0] + px[1] + px[2])];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
    });
}

PixelArray cBitFilter::RotateL(int32_t lOffset, int32_t LStep) {
    const double p = toSingle(double(lOffset) / 10.0);
    const double f = toSingle(double(LStep) / 2.5);
    const grey::WeightTable& luma = grey::luma();
    return standardLoop(0, [&](int32_t, int32_t, const uint8_t* s, uint8_t* d) {
        const float v = toSingle(127.5 + 127.5 * std::sin(luma(s) / 255.0 * f + p));
        d[0] = d[1] = d[2] = clampByte(double(v));
    });
}

} // namespace tl
