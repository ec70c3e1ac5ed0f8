// Generators: two-colour gradients laid over the picture, an additive spot light, a blended
// grid and a plain fill of the processing box.
#include "engine/bit_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#endif

namespace tl {

namespace {

// Degrees to radians, as a double equal to the single-precision value of 3.141592 / 180.
constexpr double kDegToRad = 0.017453288659453392;
// Slightly below pi: the single-precision value of 3.141592.
constexpr double kRingPi = 3.141592025756836;

struct Channels {
    int32_t b = 0, g = 0, r = 0;
};

// 0x00BBGGRR split into its low three bytes; system colours are not resolved here.
Channels splitColour(int32_t value) {
    return {(value & 0xFF0000) / 65536, (value & 0xFF00) / 256, value & 0xFF};
}

// Rounds half to even and stores when the result is a byte; otherwise the target keeps its
// value.
inline void storeRounded(uint8_t& dst, double x) {
    if (const auto v = toByte(x)) dst = *v;
}

int32_t clampToInt32(int64_t v) {
    return saturate32(v);
}

// What both gradients share: the distance between the points, the blend weights, the ring
// frequency and the two colours (a colour of -1 is the pixel's own).
struct GradientFrame {
    int32_t L = 1;
    float a = 0, b = 0, f = 0;
    bool own1 = false, own2 = false;
    Channels c1, c2;
};

// Empty when the two points coincide: there is nothing to lay over the picture.
std::optional<GradientFrame> gradientFrame(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                           int32_t Color1, int32_t Color2, int32_t Pressure,
                                           int32_t Frequency) {
    const double dx = double(X2) - double(X1), dy = double(Y2) - double(Y1);
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist == 0.0) return std::nullopt;
    GradientFrame g;
    // Distances beyond the 32-bit range saturate instead of failing.
    const auto L = toInt32(dist);
    g.L = std::max(1, L ? *L : std::numeric_limits<int32_t>::max());
    g.a = toSingle(double(Pressure) / 100.0);
    g.b = toSingle(1.0 - double(g.a));
    g.f = toSingle((double(Frequency) - 1.0) * kRingPi);
    if (double(g.L) < double(g.f)) g.f = toSingle(double(g.L));
    g.own1 = Color1 == -1;
    g.own2 = Color2 == -1;
    g.c1 = splitColour(Color1);
    g.c2 = splitColour(Color2);
    return g;
}

// Both gradients run this frame; tAt(u, v) gives the position t of the offset (u, v) from the
// first point before rings and limits apply. Where t depends on u only through u² (the
// circular gradient), each row computes the side of the centre once and mirrors it.
template <class TFn>
PixelArray runGradient(const PixelArray& src, const RegionMask& mask, int32_t lastX, int32_t lastY,
                       int32_t X1, int32_t Y1, const GradientFrame& g, bool linear, TFn&& tAt,
                       const std::function<void(int32_t)>& row) {
    PixelArray out = src;
    const double a = g.a;
    // Every t here lies well inside the float range (|t| <= 2^33), so plain casts are exact
    // roundings to single precision.
    auto finish = [&](float t) {
        if (g.f > 0) {
            t = static_cast<float>(std::sin(double(t) * double(g.f)));
            t = static_cast<float>(double(t) * double(t));
        }
        if (t > 1) t = 1;
        if (linear && t < 0) t = 0;
        return t;
    };
    double srcB[256]; // Bits(k) × b for every channel value
    for (int v = 0; v < 256; ++v) srcB[v] = double(v) * double(g.b);
    std::vector<float> tRow;
    for (int32_t y = 0; y <= lastY; ++y) {
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = -1;
        if (!src.isNull())
            mask.forSpans(y, 0, lastX, [&](int32_t x0, int32_t x1) {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            });
        if (lo <= hi) {
            const int64_t v = int64_t(y) - Y1;
            tRow.resize(size_t(hi - lo + 1));
            const bool mirror = !linear && X1 >= lo && X1 <= hi;
            const int32_t right = mirror ? X1 : lo;
            for (int32_t x = right; x <= hi; ++x)
                tRow[size_t(x - lo)] = finish(tAt(int64_t(x) - X1, v));
            for (int32_t x = right - 1; x >= lo; --x) {
                const int64_t m = 2 * int64_t(X1) - x;
                tRow[size_t(x - lo)] =
                    m <= hi ? tRow[size_t(m - lo)] : finish(tAt(int64_t(x) - X1, v));
            }
            mask.forSpans(y, lo, hi, [&](int32_t x0, int32_t x1) {
                const uint8_t* s = src.pixel(x0, y);
                uint8_t* d = out.pixel(x0, y);
                const float* tp = &tRow[size_t(x0 - lo)];
                for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4, ++tp) {
                    const double td = *tp, sd = static_cast<float>(1.0 - td);
                    const Channels c1 = g.own1 ? Channels{s[0], s[1], s[2]} : g.c1;
                    const Channels c2 = g.own2 ? Channels{s[0], s[1], s[2]} : g.c2;
                    storeRounded(d[0], a * (td * c2.b + sd * c1.b) + srcB[s[0]]);
                    storeRounded(d[1], a * (td * c2.g + sd * c1.g) + srcB[s[1]]);
                    storeRounded(d[2], a * (td * c2.r + sd * c1.r) + srcB[s[2]]);
                }
            });
        }
        row(y);
    }
    return out;
}

} // namespace

PixelArray cBitFilter::GradientCircular(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                        int32_t Color1, int32_t Color2, int32_t Pressure,
                                        int32_t Frequency) {
    const auto g = gradientFrame(X1, Y1, X2, Y2, Color1, Color2, Pressure, Frequency);
    if (!g) return Bits_; // coincident points: nothing to do, and nothing reported
    const double L = g->L;
    // Squared distances in 64 bits: far centres pass 2^31 long before the picture's edge.
    auto tAt = [L](int64_t u, int64_t v) {
        const uint64_t d2 = uint64_t(u * u) + uint64_t(v * v);
        return static_cast<float>(std::sqrt(double(d2)) / L);
    };
    PixelArray out = runGradient(Bits_, currentMask(), LastX, LastY, X1, Y1, *g, false, tAt,
                                 [this](int32_t y) { rowProgress(y); });
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::GradientLinear(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                      int32_t Color1, int32_t Color2, int32_t Pressure,
                                      int32_t Frequency) {
    const auto g = gradientFrame(X1, Y1, X2, Y2, Color1, Color2, Pressure, Frequency);
    if (!g) return Bits_; // coincident points: nothing to do, and nothing reported
    const double dx = double(X2) - double(X1), dy = double(Y2) - double(Y1);
    float theta;
    if (dx != 0.0) {
        theta = toSingle(std::atan(dy / dx));
    } else {
        const double sign = dy > 0 ? 1.0 : dy < 0 ? -1.0 : 0.0;
        theta = toSingle(sign * 90.0 * kDegToRad);
    }
    if (dx < 0)
        theta = toSingle(double(theta) + 180.0 * kDegToRad);
    else if (dy < 0)
        theta = toSingle(double(theta) + 360.0 * kDegToRad);
    const double p = toSingle(std::cos(double(theta)) / g->L);
    const double q = toSingle(std::sin(double(theta)) / g->L);
    auto tAt = [p, q](int64_t u, int64_t v) {
        return static_cast<float>(double(u) * p + double(v) * q);
    };
    PixelArray out = runGradient(Bits_, currentMask(), LastX, LastY, X1, Y1, *g, true, tAt,
                                 [this](int32_t y) { rowProgress(y); });
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::Light(float xRel, float yRel, float dRel, int32_t iFactor, int32_t dFactor) {
    // A centre, radius or amount beyond 32 bits has no sound meaning: the picture stays as it is.
    const auto cx = toInt32(double(LastX) * double(xRel));
    const auto cy = toInt32(double(LastY) * double(yRel));
    const auto R = toInt32(double(std::max(LastX, LastY)) * double(dRel));
    if (!cx || !cy || !R) return unchanged();
    const int64_t r = *R;
    const int64_t r2 = r * r;
    if (r2 > std::numeric_limits<int32_t>::max()) return unchanged();
    const double soft = toSingle(1.0 - double(dFactor) / 100.0);

    PixelArray out = Bits_;
    const RegionMask mask = currentMask();
    bool overflow = false;
    const int32_t xFrom = clampToInt32(int64_t(*cx) - r), xTo = clampToInt32(int64_t(*cx) + r);
    // The amount depends on dx² only within a row: each |dx| is worked out once per row.
    // kOverflow marks an amount beyond 32 bits, kUnset one not yet needed in this row.
    constexpr int64_t kOverflow = std::numeric_limits<int64_t>::min();
    const size_t cacheSize = r >= 0 ? size_t(r) + 1 : 0;
    std::vector<int64_t> amountOf(cacheSize);
    std::vector<int64_t> rowOf(cacheSize, std::numeric_limits<int64_t>::max());
    for (int64_t dy = -r; dy <= r; ++dy) {
        const int64_t y = int64_t(*cy) + dy;
        if (!Bits_.isNull() && y >= mask.box().top && y < mask.box().bottom) {
            const int32_t yy = int32_t(y);
            mask.forSpans(yy, xFrom, xTo, [&](int32_t x0, int32_t x1) {
                if (overflow) return;
                const uint8_t* s = Bits_.pixel(x0, yy);
                uint8_t* d = out.pixel(x0, yy);
                for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4) {
                    const int64_t dx = int64_t(x) - *cx;
                    const int64_t d2 = dx * dx + dy * dy;
                    if (d2 >= r2) continue; // the rim itself stays dark
                    const size_t i = size_t(dx < 0 ? -dx : dx);
                    if (rowOf[i] != dy) {
                        rowOf[i] = dy;
                        const auto v =
                            toInt32((1.0 - soft * std::sqrt(double(d2)) / double(r)) * iFactor);
                        amountOf[i] = v ? *v : kOverflow;
                    }
                    const int64_t amount = amountOf[i];
                    if (amount == kOverflow) {
                        overflow = true;
                        return;
                    }
                    for (int k = 0; k < 3; ++k) {
                        // Capped at 255 and, for a negative amount, stopped at 0 instead of
                        // wrapping round.
                        const int64_t v = int64_t(s[k]) + amount;
                        d[k] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
                    }
                }
            });
            if (overflow) return unchanged();
        }
        rowProgress(int32_t(dy + r), int32_t(2 * r));
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::Grid(int32_t HStep, int32_t VStep, bool ForceMargins, int32_t Color,
                            int32_t Opacity) {
    // A step below 1 would never reach the end of the box.
    if (HStep < 1 || VStep < 1) return unchanged();
    const Channels c = splitColour(Color);
    const float a = toSingle(double(Opacity) / 255.0);
    const float b = toSingle(1.0 - double(a));
    // The blend of each channel value, once per call; -1 marks a store that fails and keeps
    // the copied value.
    std::array<std::array<int16_t, 256>, 3> blend{};
    const int32_t colour[3] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) {
            const double r = nearest(double(a) * colour[k] + double(v) * double(b));
            blend[k][v] = (r >= 0.0 && r <= 255.0) ? int16_t(r) : int16_t(-1);
        }

    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox box = Box;
    const bool any = !Bits_.isNull();
    // Always from Bits, so a pixel where lines cross is blended once, not twice.
    auto blendOne = [&](const uint8_t* s, uint8_t* d) {
        for (int k = 0; k < 3; ++k)
            if (blend[k][s[k]] >= 0) d[k] = uint8_t(blend[k][s[k]]);
    };
    auto hLine = [&](int32_t y) {
        if (!any) return;
        mask.forSpans(y, box.xFirst, box.xLast, [&](int32_t x0, int32_t x1) {
            const uint8_t* s = Bits_.pixel(x0, y);
            uint8_t* d = out.pixel(x0, y);
            for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4) blendOne(s, d);
        });
    };
    auto vLine = [&](int32_t x) {
        if (!any) return;
        for (int32_t y = box.yFirst; y <= box.yLast; ++y)
            if (mask.contains(x, y)) blendOne(Bits_.pixel(x, y), out.pixel(x, y));
    };

    for (int64_t y = box.yFirst; y <= box.yLast; y += VStep) {
        hLine(int32_t(y));
        rowProgress(int32_t(y));
    }
    if (ForceMargins) hLine(LastY);
    for (int64_t x = box.xFirst; x <= box.xLast; x += HStep) {
        vLine(int32_t(x));
        rowProgress(int32_t(x), LastX);
    }
    if (ForceMargins) vLine(LastX);
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::NewDoc(int32_t R, int32_t G, int32_t b) {
    PixelArray out = Bits_;
    SetRegionBounds(0);
    const ProcessingBox box = Box;
    const uint8_t fill[3] = {uint8_t(b & 0xFF), uint8_t(G & 0xFF), uint8_t(R & 0xFF)};
    for (int32_t y = box.yFirst; y <= box.yLast; ++y) {
        // The whole bounding box, with no region test.
        if (!out.isNull() && box.xFirst <= box.xLast) {
            uint8_t* d = out.pixel(box.xFirst, y);
            for (int32_t x = box.xFirst; x <= box.xLast; ++x, d += 4) {
                d[0] = fill[0];
                d[1] = fill[1];
                d[2] = fill[2];
            }
        }
        // Only the throttle runs: the tick moves on, but no event is raised.
        progressDue();
    }
    return out;
}

} // namespace tl
