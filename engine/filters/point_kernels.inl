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
    // then their sum in the low half, and s \ 3 as the high half of s * 21846.
    const u8v weights = u8v(u32v{} + 0x00010101u);
#if TL_VECTOR_BYTES == 64
    const u32v pairs = u32v(_mm512_maddubs_epi16(__m512i(px), __m512i(weights)));
    const u32v sums = pairs + (pairs >> 16);
    return u32v(_mm512_mulhi_epu16(__m512i(sums), _mm512_set1_epi16(21846))) & 0xFFFFu;
#else
    const u32v pairs = u32v(_mm256_maddubs_epi16(__m256i(px), __m256i(weights)));
    const u32v sums = pairs + (pairs >> 16);
    return u32v(_mm256_mulhi_epu16(__m256i(sums), _mm256_set1_epi16(21846))) & 0xFFFFu;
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
    for (; i + kLanes <= n; i += kLanes) acc += greyAverage(load<u32v>(p + 4 * i));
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
// halved toward zero, goes to the other two channels.
template <class V> inline void pass(V& from, V& to1, V& to2) {
    const V clamped = clamp255(from);
    const V half = (from - clamped) / 2;
    from = clamped;
    to1 += half;
    to2 += half;
}

// One cycle of the spill rule for every lane; lanes already within 0..255 come out unchanged.
// Lanes whose three values all lie at or below 0, or at or above 255, settle at once; they are
// rare, so those two steps run only where some lane needs them.
template <class V> inline void spillCycle(V& b, V& g, V& r) {
    const V low = (b <= 0) & (g <= 0) & (r <= 0);
    const V high = (b >= 255) & (g >= 255) & (r >= 255);
    if (any(low | high)) {
        const V settled = low | high, value = high & 255;
        b = settled ? value : b;
        g = settled ? value : g;
        r = settled ? value : r;
    }
    pass(b, g, r);
    pass(g, b, r);
    pass(r, g, b);
}

// The spill rule on G vectors of lanes side by side (one cycle of a vector is a long chain of
// dependent steps). Cycles go on while any lane is out of range; settled lanes pass through
// unchanged.
//
// No value ever leaves -3 L .. 3 L + 255 when the curve stays within L: the total distance of
// the three values from 0..255 never grows, since a clamp removes a channel's excess e and
// hands at most |e| / 2 to each of the other two.
template <class V, int G>
[[gnu::always_inline]] inline void spillLanes(V (&b)[G], V (&g)[G], V (&r)[G]) {
    for (int cycle = 0; cycle < contrast::kMaxCycles; ++cycle) {
        V out{};
#pragma GCC unroll 4
        for (int k = 0; k < G; ++k) {
            const V all = b[k] | g[k] | r[k];
            out |= (all < 0) | (all > 255);
        }
        if (!any(out)) return;
#pragma GCC unroll 4
        for (int k = 0; k < G; ++k) spillCycle(b[k], g[k], r[k]);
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
// lanes (each value 0 to 255); the lane order is whatever suits the path.
struct NarrowCurve {
#if TL_VECTOR_BYTES == 64
    explicit NarrowCurve(const ContrastCurve& c)
        : low(c.low), high(c.high), blueGreen(pairIndex(0, 1)), redOnly(pairIndex(2, 2)),
          firstA(backIndex(0, true)), secondA(backIndex(0, false)), firstB(backIndex(32, true)),
          secondB(backIndex(32, false)) {}
    // Lanes 0 to 15 for the pixels of a, 16 to 31 for those of b: the low and high bytes of each
    // value come from byte tables and are paired by byte permutes.
    void lanes(u32v a, u32v b, i16v& blue, i16v& green, i16v& red) const {
        const __m512i la = __m512i(low(u8v(a))), ha = __m512i(high(u8v(a))),
                      lb = __m512i(low(u8v(b))), hb = __m512i(high(u8v(b)));
        const __m512i bgA = _mm512_permutex2var_epi8(la, blueGreen, ha),
                      bgB = _mm512_permutex2var_epi8(lb, blueGreen, hb),
                      rA = _mm512_permutex2var_epi8(la, redOnly, ha),
                      rB = _mm512_permutex2var_epi8(lb, redOnly, hb);
        // The masked forms: the plain ones start from an undefined register.
        blue = i16v(_mm512_maskz_shuffle_i64x2(0xFF, bgA, bgB, 0x44));
        green = i16v(_mm512_maskz_shuffle_i64x2(0xFF, bgA, bgB, 0xEE));
        red = i16v(_mm512_maskz_shuffle_i64x2(0xFF, rA, rB, 0x44));
    }
    void toPixels(i16v blue, i16v green, i16v red, u32v& a, u32v& b) const {
        a = back(blue, green, red, a, firstA, secondA);
        b = back(blue, green, red, b, firstB, secondB);
    }

private:
    // Word j of the low 256 bits: channel c1 of pixel j (low byte from the first table, high
    // from the second); of the high 256 bits: channel c2.
    static __m512i pairIndex(int c1, int c2) {
        alignas(64) uint8_t idx[64];
        for (int j = 0; j < 16; ++j) {
            idx[2 * j] = uint8_t(4 * j + c1);
            idx[2 * j + 1] = uint8_t(64 + 4 * j + c1);
            idx[32 + 2 * j] = uint8_t(4 * j + c2);
            idx[32 + 2 * j + 1] = uint8_t(64 + 4 * j + c2);
        }
        return _mm512_load_si512(idx);
    }
    // Pixels from the words from byte `from` on: blue and green by the first permute, then red
    // by the second.
    static __m512i backIndex(int from, bool first) {
        alignas(64) uint8_t idx[64];
        for (int j = 0; j < 16; ++j) {
            const uint8_t word = uint8_t(from + 2 * j);
            idx[4 * j] = first ? word : uint8_t(4 * j);
            idx[4 * j + 1] = first ? uint8_t(64 + word) : uint8_t(4 * j + 1);
            idx[4 * j + 2] = first ? word : uint8_t(64 + word);
            idx[4 * j + 3] = first ? word : uint8_t(4 * j + 3);
        }
        return _mm512_load_si512(idx);
    }
    static u32v back(i16v blue, i16v green, i16v red, u32v px, __m512i first, __m512i second) {
        const __m512i bg = _mm512_permutex2var_epi8(__m512i(blue), first, __m512i(green));
        const u32v bgr = u32v(_mm512_permutex2var_epi8(bg, second, __m512i(red)));
        return (bgr & 0x00FFFFFFu) | (px & 0xFF000000u);
    }
    ByteTable low, high;
    __m512i blueGreen, redOnly, firstA, secondA, firstB, secondB;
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
        widen(blue, b0, b1);
        widen(green, g0, g1);
        widen(red, r0, r1);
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
    for (int k = 0; k < G; ++k)
        curve.toPixels(clamp255(b[k]), clamp255(g[k]), clamp255(r[k]), px[2 * k], px[2 * k + 1]);
}

void contrast(uint8_t* p, int32_t n, const ContrastCurve& curve) {
    // Two chains of 16-bit lanes, or two pairs of 32-bit ones, side by side.
    if (curve.narrow) {
        const NarrowCurve narrowCurve(curve);
        eachGroup<4>(p, n, [&](u32v(&px)[4]) { contrastNarrow<2>(px, narrowCurve); });
        return;
    }
    eachGroup<4>(p, n, [&](u32v(&px)[4]) {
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
