// Cells, tiles, compositing and grey statistics: halftone dots, pixel blocks, reduced tiles of
// the picture, pasting a second array onto it, modulating it with a texture, and grey measures.
#include "engine/bit_filter.h"
#include "engine/filters/grey_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace tl {

namespace {

// An inclusive range [first, last] of 64-bit positions cut to [lo, hi]; false when empty.
inline bool clipRange(int64_t first, int64_t last, int64_t lo, int64_t hi, int32_t& a, int32_t& b) {
    first = std::max(first, lo);
    last = std::min(last, hi);
    if (first > last) return false;
    a = int32_t(first);
    b = int32_t(last);
    return true;
}

// 256 x 256 results indexed [first * 256 + second], built once per call.
using PairTable = std::vector<uint8_t>;

} // namespace

PixelArray cBitFilter::HALFTONE(int32_t Radius, int32_t Definition, int32_t Intensity) {
    // A radius below 1 gives a cell step of 0 or less: the cells would never advance.
    if (Radius < 1) return unchanged();
    const double sz = toSingle((double(Intensity) + 100.0) / 100.0);
    const int64_t r = Radius, span = 2 * r;
    const int64_t T = r * (r + Definition);

    // The fade of the dot at offset (dx, dy) from the cell centre; negative for black.
    // Where T is 0 the dot is the centre pixel alone, at full colour.
    // Offsets reach up to 2^31 each way, so d² is unsigned 64-bit.
    auto weight = [T](int64_t dx, int64_t dy) {
        const uint64_t d2 = uint64_t(dx * dx) + uint64_t(dy * dy);
        if (T < 0 || d2 > uint64_t(T)) return -1.0;
        if (d2 == 0) return 1.0;
        return 1.0 - double(d2) / double(T);
    };
    // The workbench's radii are small: each offset gets the slot of its distance, and a cell
    // works out its colour once per slot instead of once per pixel.
    const bool tabled = r <= 64;
    std::vector<uint16_t> slotAt;   // per offset, row by row
    std::vector<double> slotWeight; // per distinct d²
    if (tabled) {
        std::vector<int32_t> slotOfD2(size_t(2 * r * r + 1), -1);
        slotAt.resize(size_t((span + 1) * (span + 1)));
        for (int64_t dy = -r; dy <= r; ++dy)
            for (int64_t dx = -r; dx <= r; ++dx) {
                int32_t& slot = slotOfD2[size_t(dx * dx + dy * dy)];
                if (slot < 0) {
                    slot = int32_t(slotWeight.size());
                    slotWeight.push_back(weight(dx, dy));
                }
                slotAt[size_t((dy + r) * (span + 1) + dx + r)] = uint16_t(slot);
            }
    }
    std::vector<std::array<uint8_t, 4>> slotColour(slotWeight.size());

    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox box = Box;
    const Rect& mb = mask.box();
    const bool any = !Bits_.isNull();
    for (int64_t y = box.yFirst; y <= box.yLast; y += span) {
        for (int64_t x = box.xFirst; x <= box.xLast && any; x += span) {
            int32_t c0, c1, r0, r1;
            if (!clipRange(x, x + span, mb.left, int64_t(mb.right) - 1, c0, c1) ||
                !clipRange(y, y + span, mb.top, int64_t(mb.bottom) - 1, r0, r1))
                continue;
            // The cell's average over the pixels that the region holds.
            int64_t sum[3] = {0, 0, 0}, n = 0;
            for (int32_t yy = r0; yy <= r1; ++yy)
                mask.forSpans(yy, c0, c1, [&](int32_t a, int32_t b) {
                    const uint8_t* s = Bits_.pixel(a, yy);
                    for (int32_t xx = a; xx <= b; ++xx, s += 4) {
                        sum[0] += s[0];
                        sum[1] += s[1];
                        sum[2] += s[2];
                    }
                    n += b - a + 1;
                });
            // The divisor is rounded before use; a quotient that cannot be a divisor (an
            // Intensity of -100 or below) falls back on the sums, as an empty divisor does.
            const auto nd = toInt32(double(n) / sz);
            double avg[3];
            for (int k = 0; k < 3; ++k)
                avg[k] = (nd && *nd > 0) ? std::min(nearest(double(sum[k]) / *nd), 255.0)
                                         : double(sum[k]);
            // The dot; channels outside a byte are clamped.
            auto dotColour = [&](double f) {
                if (f < 0) return std::array<uint8_t, 4>{0, 0, 0, 0};
                return std::array<uint8_t, 4>{clampByte(f * avg[0]), clampByte(f * avg[1]),
                                              clampByte(f * avg[2]), 0};
            };
            if (tabled)
                for (size_t i = 0; i < slotWeight.size(); ++i)
                    slotColour[i] = dotColour(slotWeight[i]);
            for (int32_t yy = r0; yy <= r1; ++yy) {
                const int64_t dy = yy - y - r;
                mask.forSpans(yy, c0, c1, [&](int32_t a, int32_t b) {
                    uint8_t* d = out.pixel(a, yy);
                    if (tabled) {
                        const uint16_t* slot = &slotAt[size_t((dy + r) * (span + 1) + (a - x))];
                        for (int32_t xx = a; xx <= b; ++xx, d += 4, ++slot) {
                            const auto& c = slotColour[*slot];
                            d[0] = c[0];
                            d[1] = c[1];
                            d[2] = c[2];
                        }
                    } else {
                        for (int32_t xx = a; xx <= b; ++xx, d += 4) {
                            const auto c = dotColour(weight(xx - x - r, dy));
                            d[0] = c[0];
                            d[1] = c[1];
                            d[2] = c[2];
                        }
                    }
                });
            }
        }
        rowProgress(int32_t(y));
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::PIXELIZE(int32_t PixSize) {
    // A cell size below 1 has no cells.
    if (PixSize < 1) return unchanged();
    const int64_t n = PixSize;
    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox box = Box;

    // Cell averages of the current cell row, computed on first use.
    const int64_t firstCell = box.xFirst >= 0 ? box.xFirst / n : 0;
    const int64_t cellCount =
        box.xLast >= box.xFirst ? std::max<int64_t>(0, box.xLast / n - firstCell + 1) : 0;
    std::vector<std::array<uint8_t, 4>> avg(static_cast<size_t>(cellCount));
    std::vector<char> known(static_cast<size_t>(cellCount), 0);
    int64_t cellRow = -1;
    auto cellAverage = [&](int64_t cell, int64_t top) {
        const int64_t left = cell * n;
        const int64_t right = std::min<int64_t>(left + n - 1, LastX);
        const int64_t bottom = std::min<int64_t>(top + n - 1, LastY);
        int64_t sum[3] = {0, 0, 0};
        for (int64_t yy = top; yy <= bottom; ++yy) {
            const uint8_t* s = Bits_.pixel(int32_t(left), int32_t(yy));
            for (int64_t xx = left; xx <= right; ++xx, s += 4) {
                sum[0] += s[0];
                sum[1] += s[1];
                sum[2] += s[2];
            }
        }
        const int64_t count = (right - left + 1) * (bottom - top + 1);
        return std::array<uint8_t, 4>{uint8_t(sum[0] / count), uint8_t(sum[1] / count),
                                      uint8_t(sum[2] / count), 0};
    };

    for (int32_t y = box.yFirst; y <= box.yLast; ++y) {
        if (!Bits_.isNull()) {
            const int64_t top = (y / n) * n;
            if (top != cellRow) {
                cellRow = top;
                std::fill(known.begin(), known.end(), 0);
            }
            mask.forSpans(y, box.xFirst, box.xLast, [&](int32_t x0, int32_t x1) {
                uint8_t* d = out.pixel(x0, y);
                int64_t x = x0;
                while (x <= x1) {
                    const int64_t cell = x / n;
                    const size_t i = size_t(cell - firstCell);
                    if (!known[i]) {
                        avg[i] = cellAverage(cell, top);
                        known[i] = 1;
                    }
                    const auto& a = avg[i];
                    const int64_t end = std::min<int64_t>((cell + 1) * n - 1, x1);
                    for (; x <= end; ++x, d += 4) {
                        d[0] = a[0];
                        d[1] = a[1];
                        d[2] = a[2];
                    }
                }
            });
        }
        rowProgress(y);
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::TILE(int32_t Factor) {
    // A size that fails (Factor 0) or falls below 1 becomes 1.
    auto tileSize = [Factor](int32_t last) {
        if (Factor == 0) return 1;
        const auto s = toInt32(double(last) / double(Factor));
        return (s && *s >= 1) ? *s : 1;
    };
    const int32_t tw = tileSize(LastX), th = tileSize(LastY);
    const float sx = toSingle(double(LastX) / tw), sy = toSingle(double(LastY) / th);

    // Source column and row of each offset within a tile; -3 where the source would lie
    // outside the array, which skips the copy.
    auto sources = [](int32_t size, float scale, int32_t limit) {
        std::vector<int32_t> src(size_t(size) + 1);
        for (int32_t i = 0; i <= size; ++i) {
            const auto v = toInt32(double(i) * double(scale));
            src[size_t(i)] = (v && *v >= -2 && *v <= limit + 1) ? *v : -3;
        }
        return src;
    };
    const std::vector<int32_t> srcX = sources(tw, sx, LastX + 1);
    const std::vector<int32_t> srcY = sources(th, sy, LastY + 1);

    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox box = Box;
    const Rect& mb = mask.box();
    for (int64_t y = box.yFirst; y <= box.yLast; y += th) {
        int32_t r0, r1;
        if (!Bits_.isNull() && clipRange(y, y + th, mb.top, int64_t(mb.bottom) - 1, r0, r1)) {
            for (int32_t yy = r0; yy <= r1; ++yy) {
                const int32_t sy0 = srcY[size_t(yy - y)];
                if (sy0 == -3) continue;
                const uint8_t* srow = Bits_.pixel(0, sy0);
                // Tiles left to right, so the later tile overwrites the shared column.
                for (int64_t x = box.xFirst; x <= box.xLast; x += tw) {
                    const int32_t xEnd = saturate32(x + tw);
                    mask.forSpans(yy, int32_t(x), xEnd, [&](int32_t a, int32_t b) {
                        uint8_t* d = out.pixel(a, yy);
                        const int32_t* sc = &srcX[size_t(a - x)];
                        for (int32_t xx = a; xx <= b; ++xx, d += 4, ++sc) {
                            if (*sc == -3) continue;
                            const uint8_t* s = srow + ptrdiff_t(*sc) * 4;
                            d[0] = s[0];
                            d[1] = s[1];
                            d[2] = s[2];
                        }
                    });
                }
            }
        }
        rowProgress(int32_t(y));
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::TileMask(const PixelArray& mskBits, int32_t xOffset, int32_t yOffset,
                                bool Tiled, int32_t Transparency, int32_t MaskColor) {
    const int64_t mw = int64_t(mskBits.width()) - 1, mh = int64_t(mskBits.height()) - 1;
    const bool emptyMask = mskBits.isNull() || mw < 0 || mh < 0;
    // Repeating an empty mask would never advance.
    if (Tiled && emptyMask) return unchanged();
    const bool keyed = MaskColor != -1;
    const uint8_t keyR = uint8_t(MaskColor & 0xFF), keyG = uint8_t((MaskColor & 0xFF00) / 256),
                  keyB = uint8_t((MaskColor & 0xFF0000) / 65536);
    const int64_t stepX = Tiled ? mw + 1 : int64_t(LastX) - xOffset + 1;
    const int64_t stepY = Tiled ? mh + 1 : int64_t(LastY) - yOffset + 1;
    const float a = toSingle(double(Transparency) / 100.0);
    const float b = toSingle(1.0 - double(a));
    // A transparency of 0 pastes the mask as it is; otherwise every pair of values is
    // blended once per call, clamped to a byte.
    const bool paste = a == 0.0f && b == 1.0f;
    PairTable blend;
    if (!paste && !emptyMask) {
        blend.resize(256 * 256);
        for (int s = 0; s < 256; ++s)
            for (int m = 0; m < 256; ++m)
                blend[size_t(s * 256 + m)] = clampByte(double(s) * a + double(m) * b);
    }

    PixelArray out = Bits_;
    const RegionMask mask = currentMask();
    const Rect& mb = mask.box();
    const bool any = !Bits_.isNull() && !emptyMask;
    int64_t y = yOffset;
    // Placements wholly above or left of the picture paint nothing: start at the first one
    // that can reach it rather than walking up to 2^31 empty rows.
    if (Tiled && y + mh < 0) y += ((-mh - y) + stepY - 1) / stepY * stepY;
    int64_t xStart = xOffset;
    if (stepX > 0 && xStart + mw < 0) xStart += ((-mw - xStart) + stepX - 1) / stepX * stepX;
    const int64_t progressSpan = int64_t(LastY) - yOffset;
    for (; y <= LastY; y += stepY) {
        int32_t r0, r1;
        if (any && clipRange(y, y + mh, mb.top, int64_t(mb.bottom) - 1, r0, r1)) {
            for (int32_t yy = r0; yy <= r1; ++yy) {
                const uint8_t* mrow = mskBits.pixel(0, int32_t(yy - y));
                for (int64_t x = xStart; x <= LastX; x += stepX) {
                    int32_t c0, c1;
                    if (!clipRange(x, x + mw, mb.left, int64_t(mb.right) - 1, c0, c1)) continue;
                    mask.forSpans(yy, c0, c1, [&](int32_t xa, int32_t xb) {
                        const uint8_t* s = Bits_.pixel(xa, yy);
                        uint8_t* d = out.pixel(xa, yy);
                        const uint8_t* m = mrow + (xa - x) * 4;
                        for (int32_t xx = xa; xx <= xb; ++xx, s += 4, d += 4, m += 4) {
                            if (keyed && m[2] == keyR && m[1] == keyG && m[0] == keyB) continue;
                            if (paste) {
                                d[0] = m[0];
                                d[1] = m[1];
                                d[2] = m[2];
                            } else {
                                d[0] = blend[size_t(s[0]) * 256 + m[0]];
                                d[1] = blend[size_t(s[1]) * 256 + m[1]];
                                d[2] = blend[size_t(s[2]) * 256 + m[2]];
                            }
                        }
                    });
                }
            }
        }
        if (progressDue())
            if (auto p = divTrunc((y - yOffset) * 100, progressSpan)) raiseProgress(*p);
    }
    raiseProgress(100);
    return out;
}

PixelArray cBitFilter::Texturize(const PixelArray& mskBits) {
    const int32_t tw = mskBits.width() - 1, th = mskBits.height() - 1;
    // The tile step is the texture's last index: a texture one pixel wide or high (or none)
    // would never advance.
    if (mskBits.isNull() || tw < 1 || th < 1) return unchanged();
    // Result of every texture blue and picture value, rounded and then clamped.
    PairTable scaled(256 * 256);
    for (int t = 0; t < 256; ++t) {
        const double f = toSingle(double(t) / 128.0);
        for (int v = 0; v < 256; ++v) scaled[size_t(t * 256 + v)] = clampByte(double(v) * f);
    }

    PixelArray out = Bits_;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox box = Box;
    const Rect& mb = mask.box();
    for (int64_t y = box.yFirst; y <= box.yLast; y += th) {
        int32_t r0, r1;
        if (!Bits_.isNull() && clipRange(y, y + th, mb.top, int64_t(mb.bottom) - 1, r0, r1)) {
            for (int32_t yy = r0; yy <= r1; ++yy) {
                const uint8_t* trow = mskBits.pixel(0, int32_t(yy - y));
                // Tiles left to right, so the later tile overwrites the shared column.
                for (int64_t x = box.xFirst; x <= box.xLast; x += tw) {
                    mask.forSpans(yy, int32_t(x), saturate32(x + tw), [&](int32_t a, int32_t b) {
                        const uint8_t* s = Bits_.pixel(a, yy);
                        uint8_t* d = out.pixel(a, yy);
                        const uint8_t* t = trow + (a - x) * 4;
                        for (int32_t xx = a; xx <= b; ++xx, s += 4, d += 4, t += 4) {
                            const uint8_t* row = &scaled[size_t(t[0]) * 256];
                            d[0] = row[s[0]];
                            d[1] = row[s[1]];
                            d[2] = row[s[2]];
                        }
                    });
                }
            }
        }
        rowProgress(int32_t(y));
    }
    raiseProgress(100);
    return out;
}

// The grey statistics visit the whole picture with no region and report nothing. An empty
// picture has no grey values: each answers 0.

namespace {

// Calls fn(grey) for every picture pixel; false when the picture has none.
template <class Fn> bool forEachGrey(const PixelArray& px, Fn&& fn) {
    const int32_t w = px.width(), h = px.height();
    if (px.isNull() || w == 0 || h == 0) return false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = px.pixel(0, y);
        for (int32_t x = 0; x < w; ++x, s += 4) fn(grey::average(s));
    }
    return true;
}

} // namespace

int32_t cBitFilter::GetLMax() {
    int32_t best = 0;
    return forEachGrey(Bits_, [&](int32_t g) { best = std::max(best, g); }) ? best : 0;
}

int32_t cBitFilter::GetLMin() {
    int32_t best = 255;
    return forEachGrey(Bits_, [&](int32_t g) { best = std::min(best, g); }) ? best : 0;
}

int32_t cBitFilter::GetLMed() {
    int64_t sum = 0;
    if (!forEachGrey(Bits_, [&](int32_t g) { sum += g; })) return 0;
    return int32_t(sum / (int64_t(Bits_.width()) * Bits_.height()));
}

} // namespace tl
