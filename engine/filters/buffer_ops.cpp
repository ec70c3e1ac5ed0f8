// Buffer operations: the members that change the engine's own picture in place, most of them
// replacing it by an array of a new size built from a source array.
#include "engine/bit_filter.h"
#include "engine/filters/vector_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tl {
namespace {

// Blue, green and red of a pixel with the fourth byte cleared, as one 32-bit word.
inline uint32_t colourOnly(const uint8_t* s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v & 0x00FFFFFFu;
}

inline void storeWord(uint8_t* d, uint32_t v) {
    std::memcpy(d, &v, 4);
}

// True when a new size can be made at all; a smaller or absurd size leaves the picture alone.
bool usableSize(int32_t w, int32_t h) {
    return w >= 1 && h >= 1 && PixelArray::fits(w, h);
}

// One bilinear sample position along an axis: the floor of the double product and the
// fraction against the product held in single precision.
struct Sample {
    int32_t index;
    float frac;
};

// The two blends of a bilinear sample, in double precision and rounded half to even as every
// conversion here. The blends are weighted means of bytes, so they stay far inside 32 bits;
// the conversion instruction rounds in the default mode, which is half to even. The blend down
// the columns takes all four bytes of a pixel, so a pixel is one vector; the blend across keeps
// blue, green and red, clamped to bytes (a fraction leaves 0..1 only on sides beyond 2^24
// pixels), and writes a zero fourth byte.
//   down[i] = (1 - dy) * top[i] + dy * top[i + stride], for n bytes
//   out(x)  = (1 - dx) * down(left) + down(left + 1) * dx, for every column sample
using BlendDown = void (*)(const uint8_t* top, ptrdiff_t stride, double dy, int32_t* down,
                           size_t n);
using BlendAcross = void (*)(const int32_t* down, const Sample* cols, int32_t width, int32_t lo,
                             uint8_t* d);

#if defined(__SSE2__)
inline __m128d lowPair(__m128i v) {
    return _mm_cvtepi32_pd(v);
}
inline __m128d highPair(__m128i v) {
    return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
}
inline __m128i bytesToInts(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}
// a * w1 + b * w for the four lanes, rounded.
inline __m128i blendLanes(__m128i a, __m128i b, double w) {
    const __m128d wv = _mm_set1_pd(w), w1 = _mm_set1_pd(1.0 - w);
    const __m128d lo = _mm_add_pd(_mm_mul_pd(w1, lowPair(a)), _mm_mul_pd(lowPair(b), wv));
    const __m128d hi = _mm_add_pd(_mm_mul_pd(w1, highPair(a)), _mm_mul_pd(highPair(b), wv));
    return _mm_unpacklo_epi64(_mm_cvtpd_epi32(lo), _mm_cvtpd_epi32(hi));
}
inline uint32_t packColour(__m128i v) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
    return uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
}

void blendDownSse2(const uint8_t* top, ptrdiff_t stride, double dy, int32_t* down, size_t n) {
    const uint8_t* below = top + stride;
    for (size_t i = 0; i < n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(down + i),
                         blendLanes(bytesToInts(top + i), bytesToInts(below + i), dy));
}

void blendAcrossSse2(const int32_t* down, const Sample* cols, int32_t width, int32_t lo,
                     uint8_t* d) {
    for (int32_t x = 0; x < width; ++x, d += 4) {
        const int32_t* left = down + ptrdiff_t(cols[x].index - lo) * 4;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 4));
        storeWord(d, packColour(blendLanes(a, b, cols[x].frac)));
    }
}

// The same four lanes in one register of doubles.
__attribute__((target("avx2"))) inline __m128i blendLanesAvx2(__m128i a, __m128i b, double w) {
    const __m256d wv = _mm256_set1_pd(w), w1 = _mm256_set1_pd(1.0 - w);
    return _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(w1, _mm256_cvtepi32_pd(a)),
                                            _mm256_mul_pd(_mm256_cvtepi32_pd(b), wv)));
}

__attribute__((target("avx2"))) void blendDownAvx2(const uint8_t* top, ptrdiff_t stride, double dy,
                                                   int32_t* down, size_t n) {
    const uint8_t* below = top + stride;
    for (size_t i = 0; i < n; i += 4) {
        int32_t t, b;
        std::memcpy(&t, top + i, 4);
        std::memcpy(&b, below + i, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(down + i),
                         blendLanesAvx2(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(t)),
                                        _mm_cvtepu8_epi32(_mm_cvtsi32_si128(b)), dy));
    }
}

__attribute__((target("avx2"))) void blendAcrossAvx2(const int32_t* down, const Sample* cols,
                                                     int32_t width, int32_t lo, uint8_t* d) {
    for (int32_t x = 0; x < width; ++x, d += 4) {
        const int32_t* left = down + ptrdiff_t(cols[x].index - lo) * 4;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 4));
        storeWord(d, packColour(blendLanesAvx2(a, b, cols[x].frac)));
    }
}

#define TL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// GCC 12's AVX-512 headers start some conversions from an undefined register and then warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// a * w1 + b * w for eight lanes: the same products and sum as the narrower paths, lane by lane.
TL_AVX512 inline __m256i blendLanesAvx512(__m256i a, __m256i b, __m512d w, __m512d w1) {
    return _mm512_cvtpd_epi32(_mm512_add_pd(_mm512_mul_pd(w1, _mm512_cvtepi32_pd(a)),
                                            _mm512_mul_pd(_mm512_cvtepi32_pd(b), w)));
}

// Four pixels a step; what is left over goes one pixel at a time.
TL_AVX512 void blendDownAvx512(const uint8_t* top, ptrdiff_t stride, double dy, int32_t* down,
                               size_t n) {
    const uint8_t* below = top + stride;
    const __m512d w = _mm512_set1_pd(dy), w1 = _mm512_set1_pd(1.0 - dy);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i t =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
        const __m512i b =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + i),
                            blendLanesAvx512(_mm512_castsi512_si256(t), _mm512_castsi512_si256(b),
                                             w, w1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + i + 8),
                            blendLanesAvx512(_mm512_extracti64x4_epi64(t, 1),
                                             _mm512_extracti64x4_epi64(b, 1), w, w1));
    }
    if (i < n) blendDownAvx2(top + i, stride, dy, down + i, n - i);
}

// Two pixels a step, each with its own fraction; the odd last pixel on its own.
TL_AVX512 void blendAcrossAvx512(const int32_t* down, const Sample* cols, int32_t width,
                                 int32_t lo, uint8_t* d) {
    const __m256i zero = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 2 <= width; x += 2, d += 8) {
        const int32_t* l0 = down + ptrdiff_t(cols[x].index - lo) * 4;
        const int32_t* l1 = down + ptrdiff_t(cols[x + 1].index - lo) * 4;
        const __m256i a = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l0)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(l1)));
        const __m256i b =
            _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l0 + 4)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(l1 + 4)));
        const __m512d w = _mm512_insertf64x4(_mm512_set1_pd(cols[x].frac),
                                             _mm256_set1_pd(cols[x + 1].frac), 1);
        const __m512d w1 = _mm512_sub_pd(_mm512_set1_pd(1.0), w);
        // Below zero to zero, above 255 to 255, as the narrower paths' two saturating packs.
        const __m256i v = _mm256_max_epi32(blendLanesAvx512(a, b, w, w1), zero);
        uint64_t two;
        const __m128i bytes = _mm256_cvtusepi32_epi8(v);
        std::memcpy(&two, &bytes, 8);
        two &= 0x00FFFFFF00FFFFFFull; // little-endian: each pixel's fourth byte is its top one
        std::memcpy(d, &two, 8);
    }
    if (x < width) blendAcrossAvx2(down, cols + x, width - x, lo, d);
}
#pragma GCC diagnostic pop
#undef TL_AVX512

BlendDown blendDown() {
    return simd::widestOf<BlendDown>(blendDownAvx512, blendDownAvx2, blendDownSse2);
}
BlendAcross blendAcross() {
    return simd::widestOf<BlendAcross>(blendAcrossAvx512, blendAcrossAvx2, blendAcrossSse2);
}
#else
void blendDownPlain(const uint8_t* top, ptrdiff_t stride, double dy, int32_t* down, size_t n) {
    const double dy1 = 1.0 - dy;
    for (size_t i = 0; i < n; ++i)
        down[i] = toInt32(dy1 * top[i] + dy * top[i + stride]).value_or(0);
}
void blendAcrossPlain(const int32_t* down, const Sample* cols, int32_t width, int32_t lo,
                      uint8_t* d) {
    for (int32_t x = 0; x < width; ++x, d += 4) {
        const int32_t* left = down + ptrdiff_t(cols[x].index - lo) * 4;
        const double dx = cols[x].frac, dx1 = 1.0 - dx;
        for (int c = 0; c < 3; ++c)
            d[c] = clampByte(toInt32(dx1 * double(left[c]) + double(left[c + 4]) * dx).value_or(0));
        d[3] = 0;
    }
}
BlendDown blendDown() {
    return blendDownPlain;
}
BlendAcross blendAcross() {
    return blendAcrossPlain;
}
#endif

Sample samplePosition(int32_t i, float ratio) {
    const double p = double(i) * double(ratio);
    const double whole = std::floor(p);
    const float single = toSingle(p);
    return {int32_t(whole), toSingle(double(single) - whole)};
}

} // namespace

void cBitFilter::BitsBlack() {
    if (Bits_.isNull()) return;
    SetRegionBounds(0);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    for (int32_t y = b.yFirst; y <= b.yLast; ++y)
        mask.forSpans(y, b.xFirst, b.xLast, [&](int32_t x0, int32_t x1) {
            std::memset(Bits_.pixel(x0, y), 0, size_t(x1 - x0 + 1) * 4);
        });
}

void cBitFilter::BitsCrop(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2,
                          int32_t Y2) {
    Rect want{}, r{};
    SetRect(want, X1, Y1, X2, Y2);
    IntersectRect(r, want, ImageRect);
    // The source may be smaller than the current picture: never copy from beyond it.
    Rect source{};
    SetRect(source, 0, 0, srcBits.width(), srcBits.height());
    IntersectRect(r, r, source);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    PixelArray px(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(px.pixel(0, y), srcBits.pixel(r.left, r.top + y), size_t(w) * 4);
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsCropMasked(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2,
                                int32_t Y2) {
    SetRect(ImageRect, 0, 0, srcBits.width(), srcBits.height());
    Rect want{}, r{};
    SetRect(want, X1, Y1, X2, Y2);
    IntersectRect(r, want, ImageRect);
    // The region is tested in the source's coordinates.
    const RegionMask mask = currentMask();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    PixelArray px(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = r.top + y;
        const uint8_t* s = srcBits.pixel(r.left, sy);
        uint8_t* d = px.pixel(0, y);
        for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
            if (mask.contains(r.left + x, sy))
                std::memcpy(d, s, 4);
            else
                d[3] = 255; // marks a pixel the region left out
        }
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsResample(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight) {
    if (srcBits.isNull() || !usableSize(NewWidth, NewHeight)) {
        raiseProgress(100);
        return;
    }
    // The ratios span the source's last index, not its size.
    const float xRatio = toSingle(double(srcBits.width() - 1) / NewWidth);
    const float yRatio = toSingle(double(srcBits.height() - 1) / NewHeight);
    // Built aside and taken at the end, so a source that is Bits itself stays readable. Every
    // pixel of the picture area is written below, so only the border needs zeroes.
    PixelArray px = PixelArray::unfilled(NewWidth, NewHeight);
    clearBorder(px);

    std::vector<Sample> cols(static_cast<size_t>(NewWidth));
    int32_t lo = 0, hi = 0; // source columns the blends reach, the right neighbours included
    for (int32_t x = 0; x < NewWidth; ++x) {
        const Sample col = samplePosition(x, xRatio);
        cols[size_t(x)] = col;
        lo = x == 0 ? col.index : std::min(lo, col.index);
        hi = x == 0 ? col.index + 1 : std::max(hi, col.index + 1);
    }

    // The blend down a source column depends only on the row, so each row blends every
    // source column once; a pixel then blends its left and right column values.
    std::vector<int32_t> down(size_t(hi - lo + 1) * 4);
    const BlendDown blendRows = blendDown();
    const BlendAcross blendRow = blendAcross();
    const ptrdiff_t stride = srcBits.stride();
    Sample last{-1, -1.0f};
    for (int32_t y = 0; y < NewHeight; ++y) {
        const Sample row = samplePosition(y, yRatio);
        if (y == 0 || row.index != last.index || row.frac != last.frac) {
            last = row;
            blendRows(srcBits.pixel(lo, row.index), stride, row.frac, down.data(), down.size());
        }
        blendRow(down.data(), cols.data(), NewWidth, lo, px.pixel(0, y));
        rowProgress(y, NewHeight - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsResize(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight) {
    if (srcBits.isNull() || !usableSize(NewWidth, NewHeight)) {
        raiseProgress(100);
        return;
    }
    const int32_t ws = srcBits.width(), hs = srcBits.height();
    const float xRatio = toSingle(double(ws) / NewWidth);
    const float yRatio = toSingle(double(hs) / NewHeight);
    PixelArray px(NewWidth, NewHeight);

    // Source column of every new column; -1 where the floor has no source column: that pixel
    // is left black rather than read from outside the picture.
    std::vector<int32_t> cols(static_cast<size_t>(NewWidth));
    for (int32_t x = 0; x < NewWidth; ++x) {
        const auto sx = floorToInt32(double(x) * double(xRatio));
        cols[size_t(x)] = sx && *sx >= 0 && *sx < ws ? *sx : -1;
    }
    for (int32_t y = 0; y < NewHeight; ++y) {
        const auto sy = floorToInt32(double(y) * double(yRatio));
        if (sy && *sy >= 0 && *sy < hs) {
            const uint8_t* s = srcBits.pixel(0, *sy);
            uint8_t* d = px.pixel(0, y);
            for (int32_t x = 0; x < NewWidth; ++x, d += 4) {
                const int32_t sx = cols[size_t(x)];
                if (sx >= 0) storeWord(d, colourOnly(s + ptrdiff_t(sx) * 4));
            }
        }
        rowProgress(y, NewHeight - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsRotate90(const PixelArray& srcBits) {
    if (srcBits.isNull()) {
        raiseProgress(100);
        return;
    }
    // The size comes from the array given, so a source of another size is still read safely.
    const int32_t w = srcBits.width(), h = srcBits.height();
    PixelArray px(h, w);
    const ptrdiff_t srcStride = srcBits.stride();
    // Bands of source rows: each source column of the band becomes a short run of one
    // destination row, so reads and writes both stay in cache. The progress rule still runs
    // once per source row, in order.
    constexpr int32_t kBand = 16;
    for (int32_t y0 = 0; y0 < h; y0 += kBand) {
        const int32_t n = std::min(h - y0, kBand);
        const uint8_t* s = srcBits.pixel(0, y0);
        for (int32_t x = 0; x < w; ++x, s += 4) {
            uint8_t* d = px.pixel(y0, w - 1 - x);
            const uint8_t* sp = s;
            for (int32_t i = 0; i < n; ++i, sp += srcStride, d += 4) storeWord(d, colourOnly(sp));
        }
        for (int32_t y = y0; y < y0 + n; ++y) rowProgress(y, h - 1);
    }
    adoptBits(std::move(px));
    raiseProgress(100);
}

void cBitFilter::BitsTakeFromPicture(const Picture& srcPicture, int32_t srcWidth,
                                     int32_t srcHeight) {
    if (!usableSize(srcWidth, srcHeight)) return;
    BITMAPBITS rec;
    InitBitsHeader(rec, srcWidth, srcHeight);
    // Only a bitmap picture has pixels to read; any other leaves the rows black. Its size is
    // trusted only when its pixels hold every row of it.
    if (srcPicture.kind == PictureKind::Bitmap && srcPicture.bitmap.holdsItsPixels())
        GetDIBits(srcPicture.bitmap, 0, srcHeight, rec.Bits.data(), rec.Header);
    PixelArray px(srcWidth, srcHeight);
    copyRowsIntoBordered(rec.Bits.data(), srcWidth, srcHeight, px);
    adoptBits(std::move(px));
}

} // namespace tl
