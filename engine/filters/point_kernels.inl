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
[[gnu::always_inline]] inline void spillLanes(V (&b)[G], V (&g)[G], V (&r)[G], int done = 0) {
    while (done < contrast::kMaxCycles) {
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
          backA(backIndex(0)), backB(backIndex(16)),
          pick{pickIndex(0), pickIndex(1), pickIndex(2)},
          centre(_mm512_set1_epi16(int16_t(c.line ? c.line->centre : 0))),
          multiplier(_mm512_set1_epi16(int16_t(c.line ? c.line->multiplier : 0))),
          shift(_mm_cvtsi32_si128(c.line ? c.line->shift : 0)) {}
    // The same lanes, where the curve is a line (see ContrastLine): each channel picked into the
    // low bytes of the words and put through the line, with no tables.
    void lineLanes(u32v a, u32v b, i16v& blue, i16v& green, i16v& red) const {
        auto through = [&](const __m512i& index) {
            constexpr __mmask64 lowBytes = 0x5555555555555555ull;
            const __m512i v = _mm512_maskz_permutex2var_epi8(lowBytes, __m512i(a), index, __m512i(b));
            const __m512i d = _mm512_sll_epi16(_mm512_sub_epi16(v, centre), shift);
            return i16v(_mm512_add_epi16(_mm512_mulhrs_epi16(d, multiplier), centre));
        };
        blue = through(pick[0]);
        green = through(pick[1]);
        red = through(pick[2]);
    }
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
    // Byte 2 w: channel c of pixel w.
    static __m512i pickIndex(int c) {
        alignas(64) uint8_t idx[64] = {};
        for (int w = 0; w < 32; ++w) idx[2 * w] = uint8_t(4 * w + c);
        return _mm512_load_si512(idx);
    }
    ByteTable low, high;
    __m512i blueGreen, redOnly, backA, backB;
    __m512i pick[3], centre, multiplier;
    __m128i shift;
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
// The end of the spill rule for a lane with one channel out of range, found without running it.
//
// Say Y lies out of range by an excess of E (either sign) and the other two, P and Q, lie within
// 0..255. Y's turn hands h = E \ 2 to both and leaves Y at the bound. Should P cross the bound by
// e, P and Y take turns from there: P hands e \ 2 to Y and Q, Y then holds that excess and hands
// e \ 4 on, and so on until it is 0, while Q takes every share: e \ 2 + e \ 4 + ..., which is e
// less the number of ones in e's binary form (with e's sign). The same holds with P and Q
// swapped. Once a second channel ends on Y's side of the bound, all three lie on that side for
// good and end at the bound. So P ends at clamp(P + h + S(Q's crossing)) and Q at
// clamp(Q + h + S(P's crossing)), which covers every case at once, as a channel that crossed
// only moves further out.
//
// After a cycle of the rule red lies within 0..255, so only blue and green can be out. Every
// lane is given that end by arithmetic alone, which leaves lanes already finished as the clamp
// would: with both out on one side and red at their bound, all three are finished too. The lanes
// returned not 0 have both out otherwise and need the rule itself. Sums that could pass 16 bits
// in such lanes saturate, keeping their sign.
[[gnu::always_inline]] inline __m512i settleOneOut(i16v& blue, i16v& green, i16v& red) {
    const __m512i b = __m512i(blue), g = __m512i(green), r = __m512i(red);
    const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi16(255);
    auto clamp = [&](__m512i v) { return _mm512_min_epi16(_mm512_max_epi16(v, zero), top); };
    // The crossing of the other two for a shift: each is 0 or lies past the bound.
    auto crossing = [&](__m512i v) { return _mm512_sub_epi16(v, clamp(v)); };
    // S with the sign of e.
    auto halvings = [&](__m512i e) {
        const __m512i ones = _mm512_popcnt_epi16(_mm512_abs_epi16(e));
        const __m512i sign = _mm512_srai_epi16(e, 15);
        return _mm512_sub_epi16(e, _mm512_sub_epi16(_mm512_xor_si512(ones, sign), sign));
    };
    const __m512i cb = clamp(b), cg = clamp(g);
    const __m512i overB = _mm512_sub_epi16(b, cb), overG = _mm512_sub_epi16(g, cg);
    // Y's excess (blue's or green's) and h, truncated toward 0.
    const __m512i excess = _mm512_adds_epi16(overB, overG);
    const __m512i h =
        _mm512_srai_epi16(_mm512_sub_epi16(excess, _mm512_srai_epi16(excess, 15)), 1);
    // Y at its bound takes h too: it only points further out, and the clamp undoes it.
    const __m512i b1 = _mm512_add_epi16(cb, h), g1 = _mm512_add_epi16(cg, h);
    const __m512i r1 = _mm512_add_epi16(r, h);
    const __m512i pairCrossing = _mm512_sub_epi16(_mm512_add_epi16(crossing(b1), crossing(g1)), h);
    const __m512i redCrossing = crossing(r1);
    const __m512i toPair = halvings(redCrossing);
    blue = i16v(_mm512_adds_epi16(b1, toPair));
    green = i16v(_mm512_adds_epi16(g1, toPair));
    red = i16v(_mm512_adds_epi16(r1, halvings(pairCrossing)));

    // Blue and green both out, on opposite sides or with red off their bound. Each condition is
    // a lane not 0; the least of two, as unsigned words, is not 0 where both are not.
    const __m512i bothOut = _mm512_min_epu16(_mm512_abs_epi16(overB), _mm512_abs_epi16(overG));
    const __m512i bound = __m512i(~u16v(_mm512_srai_epi16(excess, 15)) & u16v(top));
    const __m512i redAt = _mm512_xor_si512(r, bound); // 0 where red is at that bound
    const __m512i opposite = _mm512_srai_epi16(_mm512_xor_si512(overB, overG), 15);
    return _mm512_min_epu16(bothOut, _mm512_or_si512(redAt, opposite));
}

// Cycles every lane runs before settleOneOut(): after one, every lane is in its shape or
// finished, but for rare lanes under the steepest curves.
constexpr int kCyclesBeforeSettling = 1;
static_assert(kCyclesBeforeSettling <= contrast::kMaxCycles);

// Contrast of a run of pixels, G pairs of vectors at a time: the steps of one pair form a long
// chain, and only the chains of several side by side keep the processor busy. A pair with a lane
// that may be open in another shape is stored as settled for now and set aside with its state
// after the first cycles; a few such pairs then run the whole rule on together, every lane, and
// are stored again. Line picks how the curve is applied (see NarrowCurve); Streamed stores past
// the caches, to a dst aligned to whole vectors.
template <bool Line, bool Streamed> class ContrastRun {
public:
    explicit ContrastRun(const NarrowCurve& c) : curve_(c) {}
    ContrastRun(const ContrastRun&) = delete;
    ContrastRun& operator=(const ContrastRun&) = delete;
    // The pairs still set aside are stored before the run ends.
    ~ContrastRun() {
        if (waiting_ > 0) runAside();
    }

    template <int G> [[gnu::always_inline]] void pairs(const uint8_t* src, uint8_t* dst) {
        u32v px[2 * G];
        i16v blue[G], green[G], red[G];
#pragma GCC unroll 4
        for (int k = 0; k < G; ++k) {
            px[2 * k] = load<u32v>(src + 2 * k * kBytes);
            px[2 * k + 1] = load<u32v>(src + (2 * k + 1) * kBytes);
            if constexpr (Line)
                curve_.lineLanes(px[2 * k], px[2 * k + 1], blue[k], green[k], red[k]);
            else
                curve_.lanes(px[2 * k], px[2 * k + 1], blue[k], green[k], red[k]);
        }
        for (int c = 0; c < kCyclesBeforeSettling; ++c) {
#pragma GCC unroll 4
            for (int k = 0; k < G; ++k) spillCycle(blue[k], green[k], red[k]);
        }
        uint32_t unsettled = 0; // bit k: pair k
#pragma GCC unroll 4
        for (int k = 0; k < G; ++k) {
            i16v b = blue[k], g = green[k], r = red[k];
            const __m512i wrong = settleOneOut(b, g, r);
            unsettled |= uint32_t(_mm512_test_epi16_mask(wrong, wrong) != 0) << k;
            u32v outA = px[2 * k], outB = px[2 * k + 1];
            curve_.toPixels(b, g, r, outA, outB);
            storeAligned<Streamed>(dst + 2 * k * kBytes, outA);
            storeAligned<Streamed>(dst + (2 * k + 1) * kBytes, outB);
        }
        if (unsettled) [[unlikely]] {
            for (int k = 0; k < G; ++k)
                if (unsettled >> k & 1)
                    setAside({blue[k], green[k], red[k], px[2 * k], px[2 * k + 1],
                              dst + 2 * k * kBytes});
        }
    }

private:
    struct Pair {
        i16v blue, green, red; // after the first cycles
        u32v a, b;             // the source pixels, for their fourth bytes
        uint8_t* dst;
    };
    static constexpr int kBatch = 4;

    [[gnu::noinline]] void setAside(const Pair& p) {
        aside_[waiting_++] = p;
        if (waiting_ == kBatch) runAside();
    }

    [[gnu::noinline]] void runAside() {
        // Lanes of 0 fill the places left: they are finished.
        i16v b[kBatch] = {}, g[kBatch] = {}, r[kBatch] = {};
        for (int k = 0; k < waiting_; ++k) {
            b[k] = aside_[k].blue;
            g[k] = aside_[k].green;
            r[k] = aside_[k].red;
        }
        spillLanes(b, g, r, kCyclesBeforeSettling);
        // The pairs' first stores may still be on their way past the caches.
        if constexpr (Streamed) _mm_sfence();
        for (int k = 0; k < waiting_; ++k) {
            u32v outA = aside_[k].a, outB = aside_[k].b;
            curve_.toPixels(b[k], g[k], r[k], outA, outB);
            store(aside_[k].dst, outA);
            store(aside_[k].dst + kBytes, outB);
        }
        waiting_ = 0;
    }

    const NarrowCurve& curve_;
    Pair aside_[kBatch] = {};
    int waiting_ = 0;
};

template <bool Line, bool Streamed>
void contrastRun(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve) {
    // Five pairs side by side measured fastest; fewer leave the processor waiting, more spill
    // registers.
    constexpr int kGroup = 5;
    constexpr int32_t kStep = 2 * kGroup * kLanes;
    const NarrowCurve narrowCurve(curve);
    // A few pixels run the whole rule through vectors on the stack.
    auto few = [&](int32_t at, int32_t count) {
        for (int32_t end = at + count; at < end; at += 2 * kLanes) {
            const int32_t part = std::min(2 * kLanes, end - at);
            u32v px[2] = {};
            std::memcpy(px, src + 4 * ptrdiff_t(at), size_t(part) * 4);
            contrastNarrow<1>(px, narrowCurve);
            std::memcpy(dst + 4 * ptrdiff_t(at), px, size_t(part) * 4);
        }
    };
    // Streamed stores go to whole vectors: the pixels before the first boundary go alone.
    const int32_t lead =
        Streamed ? std::min(n, int32_t((-reinterpret_cast<uintptr_t>(dst) & (kBytes - 1)) / 4)) : 0;
    few(0, lead);
    int32_t i = lead;
    {
        ContrastRun<Line, Streamed> run(narrowCurve);
        for (; i + kStep <= n; i += kStep) {
            // Well ahead of the loads and stores; a prefetch past the run is harmless.
            const uint8_t* s = src + 4 * ptrdiff_t(i);
            uint8_t* d = dst + 4 * ptrdiff_t(i);
            __builtin_prefetch(s + 4096, 0, 3);
            __builtin_prefetch(s + 4096 + 64, 0, 3);
            if constexpr (!Streamed) {
                __builtin_prefetch(d + 4096, 1, 3);
                __builtin_prefetch(d + 4096 + 64, 1, 3);
            }
            run.template pairs<kGroup>(s, d);
        }
    }
    if constexpr (Streamed) _mm_sfence();
    few(i, n - i);
}

void contrastNarrowRun(const uint8_t* src, uint8_t* dst, int32_t n, const ContrastCurve& curve) {
    if (curve.line)
        curve.streamed ? contrastRun<true, true>(src, dst, n, curve)
                       : contrastRun<true, false>(src, dst, n, curve);
    else
        curve.streamed ? contrastRun<false, true>(src, dst, n, curve)
                       : contrastRun<false, false>(src, dst, n, curve);
}
#else
// Without a count of bits in words the pixels run the whole rule in place, two chains side by
// side.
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
