#include "workbench/state/sample_picture.h"

#include "platform/core/numeric.h"

#include <algorithm>
#include <cmath>

namespace tl {
namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(const Rgb& a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

double clamp01(double t) {
    return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
}
double smooth(double t) {
    t = clamp01(t);
    return t * t * (3.0 - 2.0 * t);
}
// 0 below e0, 1 above e1, smooth between.
double ramp(double e0, double e1, double v) {
    return smooth((v - e0) / (e1 - e0));
}

// A well-mixed 32-bit hash of a lattice point.
uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t(x) * 0x27D4EB2Du) ^ (uint32_t(y) * 0x165667B1u);
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}
double lattice(int32_t x, int32_t y, uint32_t seed) {
    return double(hash(x, y, seed)) / 4294967296.0;
}

// Value noise in 0..1, smooth between lattice points.
double noise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const double u = smooth(x - fx), v = smooth(y - fy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * u) * (1.0 - v) + (c + (d - c) * u) * v;
}

// Four octaves of noise, 0..1.
double fbm(double x, double y, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 4; ++o) {
        sum += amp * noise(x, y, seed + uint32_t(o) * 101u);
        norm += amp;
        x *= 2.0;
        y *= 2.0;
        amp *= 0.5;
    }
    return sum / norm;
}

double distance(double x0, double y0, double x1, double y1) {
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// Coverage of a disc of radius r at distance d: 1 inside, 0 outside, a one-pixel soft rim.
double disc(double d, double r) {
    return clamp01(r + 0.5 - d);
}

bool inRect(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
    return x >= l && x < r && y >= t && y < b;
}

// ---- the scene, back to front ----

constexpr double kSunX = 153, kSunY = 33, kSunR = 11;

Rgb sky(double x, double y) {
    const Rgb top{34, 78, 164}, middle{96, 150, 214}, horizon{240, 212, 178};
    Rgb c = y < 45 ? mix(top, middle, smooth(y / 45.0)) : mix(middle, horizon, ramp(45, 100, y));
    // Warm glow around the sun.
    const double d = distance(x, y, kSunX, kSunY) / 26.0;
    const double glow = 1.0 / (1.0 + d * d);
    c = mix(c, Rgb{255, 214, 150}, 0.75 * glow * glow);
    // Soft clouds in a band, shaded greyer underneath.
    const double band = ramp(8, 22, y) * (1.0 - ramp(52, 70, y));
    const double n = fbm(x / 38.0, y / 11.0, 7u);
    const double density = clamp01((n - 0.5) * 3.2) * band;
    const double under = fbm(x / 12.0, y / 5.0, 19u);
    const Rgb cloud = mix(Rgb{250, 248, 244}, Rgb{172, 176, 190}, clamp01(under * 1.3 - 0.2));
    c = mix(c, cloud, density * 0.9);
    // The sun's disc over everything in the sky.
    return mix(c, Rgb{255, 250, 222}, disc(distance(x, y, kSunX, kSunY), kSunR));
}

// Mountains: a few broad peaks with some rocky detail.
double farRidge(double x) {
    const double broad = clamp01((fbm(x / 60.0, 3.5, 31u) - 0.32) / 0.36);
    const double detail = noise(x / 7.0, 5.5, 37u);
    return 98.0 - 46.0 * broad * broad - 5.0 * detail;
}
double nearRidge(double x) {
    return 102.0 + 12.0 * fbm(x / 30.0, 9.5, 43u);
}
// The edge of a wood along the near hills: bumps of tree crowns.
double woodRidge(double x) {
    return nearRidge(x) - 3.0 - 6.0 * noise(x / 3.5, 1.5, 47u);
}

Rgb farHills(double x, double y) {
    const double ridge = farRidge(x);
    const Rgb c = mix(Rgb{96, 102, 150}, Rgb{160, 164, 188}, clamp01((y - ridge) / 34.0));
    const double rock = fbm(x / 6.0 + y / 9.0, y / 3.0, 53u);
    const Rgb rocky = scale(c, 0.86 + 0.28 * rock);
    // Snow on the high peaks, patchy towards its lower edge.
    const double snowDepth = (78.0 - ridge) * 0.6;
    if (snowDepth <= 0.0) return rocky;
    const double patchy = 0.9 * (fbm(x / 2.5, y / 2.0, 59u) - 0.5);
    return mix(rocky, Rgb{238, 240, 246}, clamp01((ridge + snowDepth - y) / 2.5 + patchy));
}

Rgb nearHills(double x, double y) {
    const double depth = clamp01((y - nearRidge(x)) / 60.0);
    Rgb c = mix(Rgb{70, 132, 48}, Rgb{112, 168, 58}, depth);
    // Foliage: bright and dark specks, sunlit towards the right.
    const double leaf = fbm(x / 2.2, y / 2.2, 61u);
    c = scale(c, 0.72 + 0.55 * leaf + 0.12 * (x / 200.0));
    // Grass streaks lower down.
    const double grass = fbm(x / 1.3, y / 6.0, 67u);
    return mix(c, scale(Rgb{128, 176, 64}, 0.7 + 0.6 * grass), ramp(125, 160, y) * 0.6);
}

// The tree: a trunk under a crown of three overlapping discs.
struct Crown {
    double x, y, r;
};
constexpr Crown kCrown[] = {{60, 80, 19}, {45, 92, 14}, {76, 91, 15}};

bool tree(double x, double y, Rgb& c) {
    double cover = 0;
    for (const Crown& k : kCrown) cover = std::max(cover, disc(distance(x, y, k.x, k.y), k.r));
    if (cover > 0) {
        const double leaf = fbm(x / 2.5, y / 2.5, 71u);
        const double light = clamp01(0.5 + (x - 60.0) / 50.0 - (y - 80.0) / 60.0);
        const Rgb dark{30, 74, 28}, lit{120, 170, 64};
        const Rgb foliage = mix(dark, lit, clamp01(0.25 + 0.5 * light + 0.6 * (leaf - 0.5)));
        c = mix(c, foliage, cover);
        return true;
    }
    if (x >= 57 && x < 64 && y >= 96 && y < 138) {
        const double bark = fbm(x / 1.5, y / 5.0, 73u);
        c = scale(Rgb{96, 62, 38}, 0.7 + 0.5 * bark + (x - 57.0) * 0.02);
        return true;
    }
    return false;
}

// The house: cream walls, a red tiled roof, a chimney, two windows and a door; all edges sharp.
bool house(int32_t x, int32_t y, Rgb& c) {
    // Chimney, behind the roof line.
    if (inRect(x, y, 131, 84, 138, 100)) {
        c = (y - 84) % 4 == 3 ? Rgb{120, 60, 46} : Rgb{158, 78, 56};
        if (y < 86) c = Rgb{90, 86, 84};
        return true;
    }
    // Roof: apex (121, 84), eaves from 90 to 152 at y 108.
    if (y >= 84 && y < 108) {
        const int32_t half = (y - 84) * 31 / 24;
        if (x >= 121 - half && x <= 121 + half) {
            const bool seam = (y - 84) % 4 == 3;
            const bool edge = x <= 121 - half + 1 || x >= 121 + half - 1;
            c = edge ? Rgb{110, 26, 22} : seam ? Rgb{150, 30, 24} : Rgb{212, 40, 30};
            if (!edge && !seam && x > 121) c = scale(c, 0.88); // the shaded slope
            return true;
        }
    }
    if (!inRect(x, y, 96, 108, 147, 150)) return false;
    // Windows: white frames, a cross bar, sky-tinted glass.
    for (int32_t wx : {101, 129}) {
        if (inRect(x, y, wx, 115, wx + 14, 129)) {
            const bool frame =
                !inRect(x, y, wx + 2, 117, wx + 12, 127) || x == wx + 6 || x == wx + 7 || y == 121;
            c = frame ? Rgb{246, 246, 240}
                      : mix(Rgb{70, 104, 150}, Rgb{150, 190, 220},
                            double(y - 117) / 12.0 + (x - wx) * 0.03);
            return true;
        }
    }
    // Door with a brass knob.
    if (inRect(x, y, 116, 131, 127, 150)) {
        c = x == 124 && y == 141 ? Rgb{240, 200, 60} : Rgb{112, 62, 34};
        if (x == 116 || x == 126 || y == 131) c = Rgb{70, 40, 24};
        return true;
    }
    // Walls, slightly darker under the eaves and on the right.
    c = mix(Rgb{232, 214, 172}, Rgb{190, 168, 130}, ramp(108, 113, 113 - y) * 0.8);
    if (x > 140) c = scale(c, 0.9);
    return true;
}

// The pond, mirroring the sky with ripples, inside a dark rim.
bool pond(double x, double y, Rgb& c) {
    const double ex = (x - 42.0) / 40.0, ey = (y - 153.0) / 12.0;
    const double e = std::sqrt(ex * ex + ey * ey);
    if (e > 1.0) return false;
    const double ripple = fbm(x / 9.0, y / 1.1, 83u);
    Rgb water = mix(Rgb{150, 182, 214}, Rgb{52, 90, 140}, ramp(141, 165, y));
    water = mix(water, Rgb{225, 235, 245}, clamp01((ripple - 0.55) * 2.5));
    c = e > 0.9 ? mix(water, Rgb{70, 66, 58}, (e - 0.9) * 10.0) : water;
    return true;
}

// The stone path from the door down to the bottom edge.
bool path(double x, double y, Rgb& c) {
    if (y < 150) return false;
    const double t = y - 150.0;
    const double centre = 121.0 - 0.03 * t * t - 0.2 * t;
    const double half = 5.0 + t * 0.35;
    const double d = std::fabs(x - centre);
    if (d > half) return false;
    const double gravel = fbm(x / 1.6, y / 1.6, 89u);
    const Rgb stone = scale(Rgb{156, 150, 142}, 0.8 + 0.4 * gravel);
    c = mix(stone, Rgb{110, 104, 94}, ramp(half - 1.5, half, d));
    return true;
}

// Flowers: small crosses of yellow, crimson, white and violet scattered over the meadow,
// thicker towards the front.
bool flower(int32_t x, int32_t y, Rgb& c) {
    if (y < 124) return false;
    const int32_t cx = x / 4, cy = y / 4;
    const uint32_t h = hash(cx, cy, 97u);
    const uint32_t chance = y > 150 ? 3u : y > 138 ? 5u : 9u;
    if (h % chance != 0) return false;
    const int32_t fx = cx * 4 + 1 + int32_t((h >> 8) & 1u),
                  fy = cy * 4 + 1 + int32_t((h >> 9) & 1u);
    const int32_t dx = x - fx, dy = y - fy;
    const bool heart = dx == 0 && dy == 0;
    if (!heart && !((dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1))))
        return false;
    constexpr Rgb kPetals[] = {{252, 214, 24}, {220, 24, 60}, {248, 246, 240}, {150, 46, 210}};
    c = heart ? Rgb{250, 150, 20} : kPetals[(h >> 12) & 3u];
    return true;
}

// Three birds over the hills: thin dark strokes.
bool bird(int32_t x, int32_t y) {
    constexpr int32_t kBirds[][2] = {{62, 34}, {73, 29}, {86, 37}};
    for (const auto& b : kBirds) {
        const int32_t dx = x - b[0], dy = y - b[1];
        if (dx >= -3 && dx <= 3 && dy == (dx < 0 ? dx : -dx) / 2 + 1) return true;
    }
    return false;
}

Rgb scene(int32_t xi, int32_t yi) {
    const double x = xi, y = yi;
    Rgb c = bird(xi, yi) ? Rgb{44, 42, 52} : sky(x, y);
    const double far = farRidge(x);
    if (y >= far) c = mix(c, farHills(x, y), clamp01(y - far + 0.5));
    const double wood = woodRidge(x);
    if (y >= wood) {
        const double leaf = fbm(x / 1.8, y / 1.8, 79u);
        const Rgb trees = scale(mix(Rgb{28, 62, 30}, Rgb{64, 104, 44}, leaf), 0.8 + 0.4 * leaf);
        c = mix(c, trees, clamp01(y - wood + 0.5));
    }
    const double near = nearRidge(x);
    if (y >= near) c = mix(c, nearHills(x, y), clamp01(y - near + 0.5));
    // The tree's shadow on the grass, thrown away from the sun.
    const double sx = (x - 52.0) / 14.0, sy = (y - 139.0) / 3.0;
    c = scale(c, 1.0 - 0.35 * clamp01(1.5 * (1.0 - std::sqrt(sx * sx + sy * sy))));
    // The things in front of the landscape: the first that covers the pixel paints it.
    if (house(xi, yi, c) || tree(x, y, c) || pond(x, y, c) || path(x, y, c)) return c;
    flower(xi, yi, c);
    return c;
}

} // namespace

Bitmap32 SamplePicture() {
    Bitmap32 bmp(kSampleWidth, kSampleHeight);
    for (int32_t y = 0; y < kSampleHeight; ++y) {
        uint8_t* p = bmp.row(y);
        for (int32_t x = 0; x < kSampleWidth; ++x, p += 4) {
            const Rgb c = scene(x, y);
            p[0] = clampByte(c.b);
            p[1] = clampByte(c.g);
            p[2] = clampByte(c.r);
            p[3] = 0;
        }
    }
    return bmp;
}

} // namespace tl
