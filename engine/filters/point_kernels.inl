// The tone kernels of one vector path (see point_kernels.h); compiled once per path through
// vector_targets.inl.

namespace point {

inline u32v pattern(const uint8_t (&bytes)[4]) {
    return u32v{} + (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                     uint32_t(bytes[3]) << 24);
}

#if TL_VECTOR_BYTES == 64
// A table of 256 bytes in four registers: two lookups of 128 entries, and bit 7 of the index
// picks between them.
struct ByteTable {
    explicit ByteTable(const uint8_t* t)
        : q{_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)} {}
    u8v operator()(u8v index) const {
        const __m512i idx = __m512i(index);
        const __m512i lo = _mm512_permutex2var_epi8(q[0], idx, q[1]);
        const __m512i hi = _mm512_permutex2var_epi8(q[2], idx, q[3]);
        return u8v(_mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi));
    }
    __m512i q[4];
};

void lookup(uint8_t* p, int32_t n, const uint8_t* table) {
    const ByteTable t(table);
    eachPixels(p, n,
               [&](u32v px) { return (u32v(t(u8v(px))) & 0x00FFFFFFu) | (px & 0xFF000000u); });
}
constexpr auto* kLookup = &lookup;
#else
// Without byte tables in registers the members' own byte-at-a-time loop is as fast.
constexpr void (*kLookup)(uint8_t*, int32_t, const uint8_t*) = nullptr;
#endif

void levels(uint8_t* p, int32_t n, const int32_t* level) {
    uint8_t up[4] = {}, down[4] = {};
    for (int c = 0; c < 3; ++c) {
        up[c] = uint8_t(level[c] > 0 ? level[c] : 0);
        down[c] = uint8_t(level[c] < 0 ? -level[c] : 0);
    }
    const u8v add = u8v(pattern(up)), sub = u8v(pattern(down));
    eachPixels(p, n, [&](u32v px) { return u32v(subSaturated(addSaturated(u8v(px), add), sub)); });
}

void remap(uint8_t* p, int32_t n, const ChannelMap& map) {
    const uint8_t flipBytes[4] = {map.flip[0], map.flip[1], map.flip[2], 0};
    const uint8_t keepBytes[4] = {map.keep[0], map.keep[1], map.keep[2], 255};
    const u32v flip = pattern(flipBytes), keep = pattern(keepBytes);
    if (map.bank[0] == 0 && map.bank[1] == 1 && map.bank[2] == 2) {
        eachPixels(p, n, [&](u32v px) { return (px ^ flip) & keep; });
        return;
    }
    const int from[3] = {8 * map.bank[0], 8 * map.bank[1], 8 * map.bank[2]};
    eachPixels(p, n, [&](u32v px) {
        const u32v moved = ((px >> from[0]) & 255u) | (((px >> from[1]) & 255u) << 8) |
                           (((px >> from[2]) & 255u) << 16) | (px & 0xFF000000u);
        return (moved ^ flip) & keep;
    });
}

// B + G + R of every pixel.
inline i32v channelSum(u32v px) {
    return channel(px, 0) + channel(px, 1) + channel(px, 2);
}

void threshold(uint8_t* p, int32_t n, int32_t factor) {
    // (B + G + R) \ 3 > factor exactly when the sum reaches 3 * (factor + 1); 766 is beyond
    // every sum.
    const int32_t limit = factor < 0 ? 0 : factor >= 255 ? 766 : 3 * factor + 3;
    eachPixels(p, n, [&](u32v px) {
        const u32v white = u32v(channelSum(px) >= limit) & 0x00FFFFFFu;
        return white | (px & 0xFF000000u);
    });
}

// (B + G + R) \ 3 of every pixel.
inline u32v greyAverage(u32v px) {
#if TL_VECTOR_BYTES >= 32
    // Blue + green and red in the two 16-bit halves of each lane by one multiply-add of bytes,
    // their sum by one multiply-add of words, and s \ 3 as the high half of s * 21846; the
    // upper half of each lane is 0 and stays 0.
    const u8v weights = u8v(u32v{} + 0x00010101u);
#if TL_VECTOR_BYTES == 64
    const __m512i pairs = _mm512_maddubs_epi16(__m512i(px), __m512i(weights));
    const __m512i sums = _mm512_madd_epi16(pairs, _mm512_set1_epi16(1));
    return u32v(_mm512_mulhi_epu16(sums, _mm512_set1_epi16(21846)));
#else
    const __m256i pairs = _mm256_maddubs_epi16(__m256i(px), __m256i(weights));
    const __m256i sums = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
    return u32v(_mm256_mulhi_epu16(sums, _mm256_set1_epi16(21846)));
#endif
#else
    return u32v(thirdOfByteSum(channelSum(px)));
#endif
}
constexpr bool highHalfThirdExact() {
    for (uint32_t s = 0; s <= 765; ++s)
        if ((s * 21846u) >> 16 != s / 3) return false;
    return true;
}
static_assert(highHalfThirdExact(),
              "21846 / 2^16 must reproduce s \\ 3 over the sums of three bytes");

uint64_t greySum(const uint8_t* p, int32_t n) {
    // Each lane adds at most 255 per vector of a row of at most 2^18 pixels: no wrap.
    u32v acc{};
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        // Well ahead of the loads; a prefetch past the run is harmless.
        __builtin_prefetch(p + 4 * i + 4096, 0, 3);
        acc += greyAverage(load<u32v>(p + 4 * i));
    }
    uint64_t sum = 0;
    for (int k = 0; k < kLanes; ++k) sum += acc[k];
    for (; i < n; ++i) sum += uint32_t((p[4 * i] + p[4 * i + 1] + p[4 * i + 2]) / 3);
    return sum;
}

// min(nearest(w0 B + w1 G + w2 R), 255) of every pixel, in double precision in two halves.
inline i32v weightedGreyOf(u32v px, const f64v (&w)[3]) {
    f64v lo{}, hi{};
    for (int c = 0; c < 3; ++c) {
        const i32v v = channel(px, c);
        lo = c == 0 ? lowDoubles(v) * w[0] : lo + lowDoubles(v) * w[c];
        hi = c == 0 ? highDoubles(v) * w[0] : hi + highDoubles(v) * w[c];
    }
    // The weights are positive: the sum is never below 0.
    lo = nearestNonNegative(lo);
    hi = nearestNonNegative(hi);
    return fromDoubles(lo < 255.0 ? lo : 255.0, hi < 255.0 ? hi : 255.0);
}

void weightedGrey(uint8_t* p, int32_t n, const double* weights) {
    const f64v w[3] = {f64v{} + weights[0], f64v{} + weights[1], f64v{} + weights[2]};
    eachPixels(p, n, [&](u32v px) {
        const i32v g = weightedGreyOf(px, w);
        return pixels(g, g, g, px);
    });
}

void weightedLevels(const uint8_t* p, int32_t n, const double* weights, uint8_t* level) {
    const f64v w[3] = {f64v{} + weights[0], f64v{} + weights[1], f64v{} + weights[2]};
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const i32v g = weightedGreyOf(load<u32v>(p + 4 * i), w);
        for (int k = 0; k < kLanes; ++k) level[i + k] = uint8_t(g[k]);
    }
    if (i < n) {
        u32v rest{};
        std::memcpy(&rest, p + 4 * i, size_t(n - i) * 4);
        const i32v g = weightedGreyOf(rest, w);
        for (int k = 0; i + k < n; ++k) level[i + k] = uint8_t(g[k]);
    }
}

#if TL_VECTOR_BYTES >= 32
constexpr auto* kWeightedGrey = &weightedGrey;
constexpr auto* kWeightedLevels = &weightedLevels;
#else
// Two doubles a register are no faster than the members' own tables.
constexpr void (*kWeightedGrey)(uint8_t*, int32_t, const double*) = nullptr;
constexpr void (*kWeightedLevels)(const uint8_t*, int32_t, const double*, uint8_t*) = nullptr;
#endif

// The two transfers of one channel (below 0, above 255) in one: the excess beyond the clamp,
// halved toward zero, goes to the other two channels. Below 0 the excess is taken from -1, so
// that an arithmetic shift halves it toward zero: (v + 1) >> 1 is v \ 2 for every v <= 0.
template <class V> inline void pass(V& from, V& to1, V& to2) {
    V bound = from < -1 ? -1 : from;
    bound = bound > 255 ? 255 : bound;
    const V half = (from - bound) >> 1;
    from = bound < 0 ? 0 : bound;
    to1 += half;
    to2 += half;
}

// The transfers of one cycle of the spill rule for every lane; lanes within 0..255 come out
// unchanged.
template <class V> inline void spillCycle(V& b, V& g, V& r) {
    pass(b, g, r);
    pass(g, b, r);
    pass(r, g, b);
}

// Lanes the spill rule has not finished with: a channel out of range, and the three neither all
// at or below 0 nor all at or above 255.
//
// The rule's first two steps set a pixel whose channels all lie at or below 0 (or at or above
// 255) to 0 (or 255) at once. The transfers alone keep such a pixel on its side, since a channel
// at or below 0 hands on nothing above 0, so the final clamp gives that same 0 or 255 whenever it
// comes; and a pixel within range is left alone by the transfers. So the kernels run only the
// transfers, on every lane, until no lane is open, and the clamp at the end gives the rule's
// bytes.
template <class V> inline V openLanes(V b, V g, V r) {
    const V bg = b < g ? b : g, lo = bg < r ? bg : r;
    const V bgHi = b > g ? b : g, hi = bgHi > r ? bgHi : r;
    return ((lo < 0) | (hi > 255)) & (hi > 0) & (lo < 255);
}

// Cycles between two tests of the lanes: a lane finished early only passes through cycles that
// leave its clamp alone. The cap counts the same cycles as the plain rule's.
constexpr int kCyclesPerTest = 2;

// The spill rule on G vectors of lanes side by side (one cycle of a vector is a long chain of
// dependent steps).
//
// No value ever leaves -3 L .. 3 L + 255 when the curve stays within L: the total distance of
// the three values from 0..255 never grows, since a clamp removes a channel's excess e and
// hands at most |e| / 2 to each of the other two.
template <class V, int G>
[[gnu::always_inline]] inline void spillLanes(V (&b)[G], V (&g)[G], V (&r)[G]) {
    for (int done = 0; done < contrast::kMaxCycles;) {
        V open{};
#pragma GCC unroll 4
        for (int k = 0; k < G; ++k) open |= openLanes(b[k], g[k], r[k]);
        if (!any(open)) return;
        const int cycles = std::min(kCyclesPerTest, contrast::kMaxCycles - done);
        for (int c = 0; c < cycles; ++c) {
#pragma GCC unroll 4
            for (int k = 0; k < G; ++k) spillCycle(b[k], g[k], r[k]);
        }
        done += cycles;
    }
}

// 16-bit lanes hold every value when 3 L + 255 stays within 32767, as 32-bit lanes do for
// kSpillCurveLimit.
static_assert(3 * kNarrowCurveLimit + 255 <= 32767);
static_assert(3 * int64_t(kSpillCurveLimit) + 255 <= INT32_MAX);

// Contrast on G vectors of pixels in 32-bit lanes.
template <int G>
[[gnu::always_inline]] inline void contrastWide(u32v* px, const ContrastCurve& curve) {
    i32v b[G], g[G], r[G];
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        b[k] = gather(curve.values, channel(px[k], 0));
        g[k] = gather(curve.values, channel(px[k], 1));
        r[k] = gather(curve.values, channel(px[k], 2));
    }
    spillLanes(b, g, r);
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k)
        px[k] = pixels(clamp255(b[k]), clamp255(g[k]), clamp255(r[k]), px[k]);
}

// The curve's values for two vectors of pixels in 16-bit lanes, and the pixels back from such
// lanes, clamped to 0..255; the lane order is whatever suits the path.
struct NarrowCurve {
#if TL_VECTOR_BYTES == 64
    explicit NarrowCurve(const ContrastCurve& c)
        : low(c.low), high(c.high), blueGreen(spreadIndex(0, 1)), redOnly(spreadIndex(2, 2)),
          backA(backIndex(0)), backB(backIndex(16)) {}
    // Lane w is pixel w of the pair (a's pixels, then b's). The channels are gathered as bytes,
    // pixel 8 L + k at byte k of 128-bit lane L (blue and red) and at byte 8 + k (green), each
    // byte goes through the two tables, and unpacking the two results pairs low and high bytes.
    void lanes(u32v a, u32v b, i16v& blue, i16v& green, i16v& red) const {
        const u8v bg = u8v(_mm512_permutex2var_epi8(__m512i(a), blueGreen, __m512i(b)));
        const u8v r = u8v(_mm512_permutex2var_epi8(__m512i(a), redOnly, __m512i(b)));
        const __m512i bgLow = __m512i(low(bg)), bgHigh = __m512i(high(bg));
        const __m512i rLow = __m512i(low(r)), rHigh = __m512i(high(r));
        blue = i16v(_mm512_unpacklo_epi8(bgLow, bgHigh));
        green = i16v(_mm512_unpackhi_epi8(bgLow, bgHigh));
        red = i16v(_mm512_unpacklo_epi8(rLow, rHigh));
    }
    // Packing with unsigned saturation clamps; the fourth bytes stay those of a and b.
    void toPixels(i16v blue, i16v green, i16v red, u32v& a, u32v& b) const {
        const __m512i bg = _mm512_packus_epi16(__m512i(blue), __m512i(green));
        const __m512i r = _mm512_packus_epi16(__m512i(red), __m512i(red));
        constexpr __mmask64 fourth = 0x8888888888888888ull;
        a = u32v(_mm512_mask_mov_epi8(_mm512_permutex2var_epi8(bg, backA, r), fourth, __m512i(a)));
        b = u32v(_mm512_mask_mov_epi8(_mm512_permutex2var_epi8(bg, backB, r), fourth, __m512i(b)));
    }

private:
    // Byte k of 128-bit lane L: channel c1 of pixel 8 L + k; byte 8 + k: channel c2.
    static __m512i spreadIndex(int c1, int c2) {
        alignas(64) uint8_t idx[64];
        for (int p = 0; p < 32; ++p) {
            const int from = 4 * p; // a's bytes, then b's from 64 on
            idx[16 * (p / 8) + p % 8] = uint8_t(from + c1);
            idx[16 * (p / 8) + 8 + p % 8] = uint8_t(from + c2);
        }
        return _mm512_load_si512(idx);
    }
    // Pixels `first` to first + 15 from the packed blue and green (first source) and red.
    static __m512i backIndex(int first) {
        alignas(64) uint8_t idx[64];
        for (int j = 0; j < 16; ++j) {
            const int p = first + j, at = 16 * (p / 8) + p % 8;
            idx[4 * j] = uint8_t(at);
            idx[4 * j + 1] = uint8_t(at + 8);
            idx[4 * j + 2] = uint8_t(64 + at);
            idx[4 * j + 3] = 0;
        }
        return _mm512_load_si512(idx);
    }
    ByteTable low, high;
    __m512i blueGreen, redOnly, backA, backB;
#else
    explicit NarrowCurve(const ContrastCurve& c) : curve(c) {}
    // 32-bit lanes gathered and narrowed, in the order widen() undoes.
    void lanes(u32v a, u32v b, i16v& blue, i16v& green, i16v& red) const {
        blue = narrow(gather(curve.values, channel(a, 0)), gather(curve.values, channel(b, 0)));
        green = narrow(gather(curve.values, channel(a, 1)), gather(curve.values, channel(b, 1)));
        red = narrow(gather(curve.values, channel(a, 2)), gather(curve.values, channel(b, 2)));
    }
    void toPixels(i16v blue, i16v green, i16v red, u32v& a, u32v& b) const {
        i32v b0, b1, g0, g1, r0, r1;
        widen(clamp255(blue), b0, b1);
        widen(clamp255(green), g0, g1);
        widen(clamp255(red), r0, r1);
        a = pixels(b0, g0, r0, a);
        b = pixels(b1, g1, r1, b);
    }

private:
    const ContrastCurve& curve;
#endif
};

// The same for 2 G vectors of pixels in 16-bit lanes, twice as many per operation, for curves
// within kNarrowCurveLimit.
template <int G>
[[gnu::always_inline]] inline void contrastNarrow(u32v* px, const NarrowCurve& curve) {
    i16v b[G], g[G], r[G];
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) curve.lanes(px[2 * k], px[2 * k + 1], b[k], g[k], r[k]);
    spillLanes(b, g, r);
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) curve.toPixels(b[k], g[k], r[k], px[2 * k], px[2 * k + 1]);
}

#if TL_VECTOR_BYTES == 64
// Contrast of the pixels at src into dst. Most pixels finish within one cycle of the spill rule,
// while a vector's cycles are those of its slowest lane. So each pair of vectors runs one cycle
// and is stored; a chunk at a time, the pixels still open are then packed densely, run through
// the whole rule again from their source bytes, several chains side by side, and put back over
// what the first cycle stored. The pixels before the first vector boundary of dst and the last
// few run the whole rule through vectors on the stack.
//
// Whether a lane is open is tested in full where much of the curve lies out of range; otherwise
// any channel out of range marks it (lanes already finished at one end of the range then take
// the longer way, to the same bytes), which is cheaper where such lanes are few.
template <bool FullTest>
void contrastChunks(const uint8_t* src, uint8_t* dst, int32_t n, const NarrowCurve& curve) {
    constexpr int32_t kPair = 2 * kLanes, kChunk = 64, kChains = 4, kGroup = kChains * kPair;
    auto few = [&](int32_t at, int32_t count) {
        u32v px[2] = {};
        std::memcpy(px, src + 4 * ptrdiff_t(at), size_t(count) * 4);
        contrastNarrow<1>(px, curve);
        std::memcpy(dst + 4 * ptrdiff_t(at), px, size_t(count) * 4);
    };
    const int32_t lead =
        std::min(n, int32_t((-reinterpret_cast<uintptr_t>(dst) & (kBytes - 1)) / 4));
    if (lead > 0) few(0, lead);
    const __m512i top = _mm512_set1_epi16(255);
    // Room past the last pixel set aside for whole vectors stored there and for a last group.
    alignas(kBytes) uint32_t held[kChunk * kPair + kGroup];
    uint32_t open[kChunk];
    int32_t i = lead;
    while (i + kPair <= n) {
        const int32_t pairs = std::min(kChunk, (n - i) / kPair);
        const uint8_t* s = src + 4 * ptrdiff_t(i);
        uint8_t* d = dst + 4 * ptrdiff_t(i);
        bool any = false;
        for (int32_t k = 0; k < pairs; ++k) {
            // Well ahead of the loads and stores; a prefetch past the run is harmless.
            __builtin_prefetch(s + k * 2 * kBytes + 4096, 0, 3);
            __builtin_prefetch(s + k * 2 * kBytes + 4096 + 64, 0, 3);
            __builtin_prefetch(d + k * 2 * kBytes + 4096, 1, 3);
            __builtin_prefetch(d + k * 2 * kBytes + 4096 + 64, 1, 3);
            const u32v a = load<u32v>(s + k * 2 * kBytes), b = load<u32v>(s + (2 * k + 1) * kBytes);
            i16v blue, green, red;
            curve.lanes(a, b, blue, green, red);
            spillCycle(blue, green, red);
            u32v outA = a, outB = b;
            curve.toPixels(blue, green, red, outA, outB);
            store(d + k * 2 * kBytes, outA);
            store(d + (2 * k + 1) * kBytes, outB);
            open[k] = FullTest ? _mm512_movepi16_mask(__m512i(openLanes(blue, green, red)))
                               : _mm512_cmpgt_epu16_mask(__m512i(blue | green | red), top);
            any = any || open[k];
        }
        if (any) {
            // The second vector's place from the first's own count, so that its store does not
            // wait for the running count.
            int32_t count = 0;
            for (int32_t k = 0; k < pairs; ++k) {
                const __m512i a = _mm512_maskz_compress_epi32(
                    __mmask16(open[k]), _mm512_loadu_si512(s + k * 2 * kBytes));
                const __m512i b = _mm512_maskz_compress_epi32(
                    __mmask16(open[k] >> kLanes), _mm512_loadu_si512(s + (2 * k + 1) * kBytes));
                _mm512_storeu_si512(held + count, a);
                _mm512_storeu_si512(held + count + __builtin_popcount(open[k] & 0xFFFF), b);
                count += __builtin_popcount(open[k]);
            }
            // Pixels of 0 fill the last group: any curve settles them at once.
            std::memset(held + count, 0, size_t(kGroup) * 4);
            for (int32_t k = 0; k < count; k += kGroup) {
                u32v px[2 * kChains];
                for (int v = 0; v < 2 * kChains; ++v) px[v] = load<u32v>(held + k + v * kLanes);
                contrastNarrow<kChains>(px, curve);
                for (int v = 0; v < 2 * kChains; ++v) store(held + k + v * kLanes, px[v]);
            }
            int32_t next = 0;
            for (int32_t k = 0; k < pairs; ++k) {
                uint8_t* at = d + k * 2 * kBytes;
                const __m512i a = _mm512_mask_expand_epi32(
                    _mm512_load_si512(at), __mmask16(open[k]), _mm512_loadu_si512(held + next));
                const __m512i b = _mm512_mask_expand_epi32(
                    _mm512_load_si512(at + kBytes), __mmask16(open[k] >> kLanes),
                    _mm512_loadu_si512(held + next + __builtin_popcount(open[k] & 0xFFFF)));
                _mm512_store_si512(at, a);
                _mm512_store_si512(at + kBytes, b);
                next += __builtin_popcount(open[k]);
            }
        }
        i += pairs * kPair;
    }
    for (; i < n; i += kPair) few(i, std::min(kPair, n - i));
}

void contrastNarrowRun(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve) {
    const NarrowCurve narrowCurve(curve);
    if (curve.steep)
        contrastChunks<true>(src, dst, n, narrowCurve);
    else
        contrastChunks<false>(src, dst, n, narrowCurve);
}
#else
// Without compressing stores the pixels run in place, two chains side by side.
void contrastNarrowRun(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve) {
    const NarrowCurve narrowCurve(curve);
    std::memcpy(dst, src, size_t(n) * 4);
    eachGroup<4>(dst, n, [&](u32v(&px)[4]) { contrastNarrow<2>(px, narrowCurve); });
}
#endif

void contrast(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve) {
    if (curve.narrow) {
        contrastNarrowRun(src, dst, n, curve);
        return;
    }
    // Curves this steep are rare: two pairs of 32-bit chains side by side, in place.
    std::memcpy(dst, src, size_t(n) * 4);
    eachGroup<4>(dst, n, [&](u32v(&px)[4]) {
        contrastWide<2>(px, curve);
        contrastWide<2>(px + 2, curve);
    });
}

} // namespace point

const PointKernels kPointKernels = {.lookup = point::kLookup,
                                    .levels = point::levels,
                                    .remap = point::remap,
                                    .threshold = point::threshold,
                                    .greySum = point::greySum,
                                    .weightedGrey = point::kWeightedGrey,
                                    .weightedLevels = point::kWeightedLevels,
                                    .contrast = point::contrast};
