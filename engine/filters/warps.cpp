// Coordinate warps: every output pixel takes blue, green and red of one source pixel, whose
// position comes from the output position (no blending between neighbours).
#include "engine/bit_filter.h"
#include "platform/core/random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tl {
namespace {

constexpr double kDegToRad = 0.017453288659453392; // the single value of 3.141592 / 180
constexpr float kFullTurnSingle = 6.283184f;
constexpr double kFullTurn = 6.283184051513672; // the same value as a double
constexpr float kHalfTurn = 3.141592f;

// Marks a map entry whose coordinate did not convert.
constexpr int64_t kNoSource = std::numeric_limits<int64_t>::min();

inline int64_t orNone(std::optional<int32_t> r) {
    return r ? *r : kNoSource;
}

} // namespace

void cBitFilter::PolarAngle(int32_t a, int32_t b, float& angle) {
    if (a == 0) {
        angle = b > 0 ? kHalfTurn / 2 : -(kHalfTurn / 2);
        return;
    }
    double t = std::atan(double(b) / double(a));
    if (a < 0) t += double(kHalfTurn);
    angle = toSingle(t);
}

PixelArray cBitFilter::BEND(int32_t RadiusFactor, bool CleanBack) {
    const float k = toSingle(double(RadiusFactor) / 100.0 + 2.0);
    const int32_t cx = LastX / 2, cy = LastY / 2;
    const double lastX = LastX, lastY = LastY;
    return sourceLoop<true>(CleanBack, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const int32_t dx = x - cx, dy = y - cy;
        // The squared distance is a 32-bit sum; past that range there is no distance.
        const int64_t sum = int64_t(dx) * dx + int64_t(dy) * dy;
        if (sum > std::numeric_limits<int32_t>::max()) return false;
        const float rr = toSingle(double(k) * std::sqrt(double(sum)));
        float theta;
        PolarAngle(dy, dx, theta);
        float a = -theta;
        if (dy < 0 || dx > 0) a = a + kFullTurnSingle;
        const auto ox = toInt32(lastX * double(a) / kFullTurn);
        const auto oy = toInt32(lastY - double(rr));
        if (!ox || !oy) return false;
        sx = *ox;
        sy = *oy;
        return true;
    });
}

PixelArray cBitFilter::FOLD(int32_t wFactor, int32_t hFactor, bool CleanBack) {
    // Both scales divide by a span of the picture.
    if (Bits_.isNull() || LastX == 0 || LastY == 0) return unchanged();
    const int32_t cx = LastX / 2, cy = LastY / 2;
    // The vertical scale depends only on the column: one entry per column.
    std::vector<double> colScale(size_t(LastX) + 1);
    for (int32_t x = 0; x <= LastX; ++x)
        colScale[size_t(x)] = double(x - cx) / 100.0 * wFactor / LastX + 1.0;
    int32_t rowY = std::numeric_limits<int32_t>::min();
    double rowScale = 0;
    return sourceLoop<true>(CleanBack, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const int32_t dx = x - cx, dy = y - cy;
        if (y != rowY) {
            rowY = y;
            rowScale = double(dy) / 100.0 * hFactor / LastY + 1.0;
        }
        const auto ox = toInt32(double(dx) * rowScale + cx);
        const auto oy = toInt32(double(dy) * colScale[size_t(x)] + cy);
        if (!ox || !oy) return false;
        sx = *ox;
        sy = *oy;
        return true;
    });
}

PixelArray cBitFilter::TWIRL(int32_t Factor, int32_t OffsetDeg, bool CleanBack) {
    const int32_t cx = LastX / 2, cy = LastY / 2;
    // The twist is measured against the centre column.
    if (Bits_.isNull() || cx == 0) return unchanged();
    const float t = toSingle(double(Factor) / 10.0 / cx);
    const float rot = toSingle(double(OffsetDeg) * kDegToRad);
    return sourceLoop<true>(CleanBack, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const int32_t dx = x - cx, dy = y - cy;
        const auto r = toInt32(std::sqrt(double(int64_t(dx) * dx + int64_t(dy) * dy)));
        if (!r) return false;
        if (*r == 0) {
            sx = cx;
            sy = cy;
            return true;
        }
        float theta;
        PolarAngle(dx, dy, theta);
        const float a = toSingle(double(theta) - double(*r) * double(t));
        const double turn = double(a) + double(rot);
        const auto ox = toInt32(double(*r) * std::cos(turn) + cx);
        const auto oy = toInt32(double(*r) * std::sin(turn) + cy);
        if (!ox || !oy) return false;
        sx = *ox;
        sy = *oy;
        return true;
    });
}

PixelArray cBitFilter::WAVES(int32_t fFactor, int32_t AFactor, int32_t Start) {
    if (Bits_.isNull()) return unchanged();
    const float f = toSingle(double(fFactor));
    const float amp = toSingle(double(AFactor) * 0.25);
    // Byte offset from each row to the row it takes its colours from.
    std::vector<ptrdiff_t> rowOffset(size_t(LastY) + 1);
    const ptrdiff_t stride = Bits_.stride();
    for (int32_t y = 0; y <= LastY; ++y) {
        const double s = std::sin((double(Start) + double(f) * y) * kDegToRad);
        // A row whose source does not convert keeps its own colours.
        const int32_t m = std::clamp(toInt32(double(y) + double(amp) * s).value_or(y), 0, LastY);
        rowOffset[size_t(y)] = ptrdiff_t(m - y) * stride;
    }
    return standardLoop(0, [&](int32_t, int32_t y, const uint8_t* s, uint8_t* d) {
        const uint8_t* p = s + rowOffset[size_t(y)];
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
    });
}

PixelArray cBitFilter::LENS(float xRel, float yRel, const float& dRel, int32_t Factor) {
    if (Bits_.isNull()) return unchanged();
    const auto lxOpt = toInt32(double(xRel) * LastX);
    const auto lyOpt = toInt32(double(yRel) * LastY);
    const auto rOpt = toInt32(double(dRel) * (LastX > LastY ? LastX : LastY));
    if (!lxOpt || !lyOpt || !rOpt) return unchanged();
    const int32_t lx = *lxOpt, ly = *lyOpt, R = *rOpt;
    const int64_t product = int64_t(R) * (150 - int64_t(Factor));
    if (product > std::numeric_limits<int32_t>::max() ||
        product < std::numeric_limits<int32_t>::min())
        return unchanged();
    const float s = toSingle(double(product) / 150.0);
    const int64_t R2 = int64_t(R) * R;
    // Below 0 (a negative factor) the sphere has no visible disc.
    const float z = toSingle(std::sqrt(double(R2) - double(s) * double(s)));
    const auto zzOpt = toInt32(double(z) * double(z));
    if (!zzOpt) return unchanged();
    const int64_t zz = *zzOpt;

    PixelArray out = Bits_;
    const RegionMask mask = currentMask();
    const Rect box = mask.box();
    // Rows and columns that cannot reach the region change nothing; with an absurd radius the
    // rows outside the picture are not even walked, so the loop stays bounded.
    const int64_t dxFirst = std::max<int64_t>(-int64_t(R), int64_t(box.left) - lx);
    const int64_t dxLast = std::min<int64_t>(R, int64_t(box.right) - 1 - lx);
    int64_t dyFirst = -int64_t(R), dyLast = R;
    if (R > PixelArray::kMaxSide) {
        dyFirst = std::max<int64_t>(dyFirst, int64_t(box.top) - ly);
        dyLast = std::min<int64_t>(dyLast, int64_t(box.bottom) - 1 - ly);
    }
    const bool reportRows = R <= std::numeric_limits<int32_t>::max() / 2;
    const double sd = s;
    for (int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        const int64_t y = ly + dy;
        if (y >= box.top && y < box.bottom) {
            for (int64_t dx = dxFirst; dx <= dxLast; ++dx) {
                const int64_t r2 = dx * dx + dy * dy;
                const int32_t x = int32_t(lx + dx);
                if (r2 >= zz || !mask.contains(x, int32_t(y))) continue;
                const auto d = toInt32(std::sqrt(double(R2 - r2)));
                const auto ox = toInt32(double(dx) * sd);
                const auto oy = toInt32(double(dy) * sd);
                if (!d || !ox || !oy) continue;
                const auto qx = divTrunc(*ox, *d);
                const auto qy = divTrunc(*oy, *d);
                if (!qx || !qy) continue;
                const int64_t sx = int64_t(*qx) + lx, sy = int64_t(*qy) + ly;
                // Far out of the usual range the source could leave the array: keep the copy.
                if (sx < -2 || sy < -2 || sx > int64_t(LastX) + 2 || sy > int64_t(LastY) + 2)
                    continue;
                const uint8_t* p = Bits_.pixel(int32_t(sx), int32_t(sy));
                uint8_t* q = out.pixel(x, int32_t(y));
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
        }
        if (reportRows) rowProgress(int32_t(dy + R), 2 * R);
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::STRETCH(int32_t wFactor, int32_t hFactor, bool CleanBack) {
    if (Bits_.isNull()) return unchanged();
    const float kx = toSingle(double(wFactor) / 100.0 + 1.0);
    const float ky = toSingle(double(hFactor) / 100.0 + 1.0);
    const int32_t cx = LastX / 2, cy = LastY / 2;
    std::vector<int64_t> mapX(size_t(LastX) + 1), mapY(size_t(LastY) + 1);
    for (int32_t x = 0; x <= LastX; ++x)
        mapX[size_t(x)] = orNone(toInt32(double(x - cx) * double(kx) + cx));
    for (int32_t y = 0; y <= LastY; ++y)
        mapY[size_t(y)] = orNone(toInt32(double(y - cy) * double(ky) + cy));
    return sourceLoop<true>(CleanBack, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        const int64_t mx = mapX[size_t(x)], my = mapY[size_t(y)];
        if (mx == kNoSource || my == kNoSource) return false;
        sx = int32_t(mx);
        sy = int32_t(my);
        return true;
    });
}

PixelArray cBitFilter::DIFFUSE(int32_t wFactor, int32_t hFactor) {
    const float hw = toSingle(double(wFactor) / 2.0);
    const float hh = toSingle(double(hFactor) / 2.0);
    // Visited row by row, never in tiles: the numbers are drawn in loop order.
    return sourceLoop(false, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        // Both numbers are drawn for every pixel, x first, whatever becomes of them.
        const float u = sharedRandom();
        const auto ox = toInt32(double(x) + double(u) * wFactor - double(hw));
        const float v = sharedRandom();
        const auto oy = toInt32(double(y) + double(v) * hFactor - double(hh));
        if (!ox || !oy) return false;
        sx = *ox;
        sy = *oy;
        return true;
    });
}

} // namespace tl
