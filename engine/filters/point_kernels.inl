// The tone kernels of one vector path (see point_kernels.h); compiled once per path through
// vector_targets.inl.

namespace point {

inline u32v pattern(const uint8_t (&bytes)[4]) {
    return u32v{} + (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                     uint32_t(bytes[3]) << 24);
}

void lookup(uint8_t* p, int32_t n, const uint8_t* table) {
#if TL_VECTOR_BYTES == 64
    // Four registers hold the table; two 128-entry lookups and bit 7 of the index pick.
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64),
                  t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    eachPixels(p, n, [&](u32v px) {
        const __m512i idx = __m512i(px);
        const __m512i lo = _mm512_permutex2var_epi8(t0, idx, t1);
        const __m512i hi = _mm512_permutex2var_epi8(t2, idx, t3);
        const u32v looked = u32v(_mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi));
        return (looked & 0x00FFFFFFu) | (px & 0xFF000000u);
    });
#else
    // No byte table in registers at this width: a byte at a time.
    for (int32_t i = 0; i < n; ++i, p += 4) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    }
#endif
}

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

uint64_t greySum(const uint8_t* p, int32_t n) {
    // Each lane adds at most 255 per vector of a row of at most 2^18 pixels: no wrap.
    u32v acc{};
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        acc += u32v(thirdOfByteSum(channelSum(load<u32v>(p + 4 * i))));
    uint64_t sum = 0;
    for (int k = 0; k < kLanes; ++k) sum += acc[k];
    for (; i < n; ++i) sum += uint32_t((p[4 * i] + p[4 * i + 1] + p[4 * i + 2]) / 3);
    return sum;
}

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

// Curve limits for 16-bit lanes: 3 L + 255 stays within 32767 (32-bit lanes take
// kSpillCurveLimit the same way).
constexpr int32_t kNarrowLimit = 8191;
static_assert(3 * kNarrowLimit + 255 <= 32767);
static_assert(3 * int64_t(kSpillCurveLimit) + 255 <= INT32_MAX);

// Contrast on G vectors of pixels in 32-bit lanes.
template <int G> [[gnu::always_inline]] inline void contrastWide(u32v* px, const int32_t* curve) {
    i32v b[G], g[G], r[G];
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        b[k] = gather(curve, channel(px[k], 0));
        g[k] = gather(curve, channel(px[k], 1));
        r[k] = gather(curve, channel(px[k], 2));
    }
    spillLanes(b, g, r);
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k)
        px[k] = pixels(clamp255(b[k]), clamp255(g[k]), clamp255(r[k]), px[k]);
}

// The same for 2 G vectors of pixels in 16-bit lanes, twice as many per operation, for curves
// within kNarrowLimit.
template <int G> [[gnu::always_inline]] inline void contrastNarrow(u32v* px, const int32_t* curve) {
    i16v b[G], g[G], r[G];
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        const u32v lo = px[2 * k], hi = px[2 * k + 1];
        b[k] = narrow(gather(curve, channel(lo, 0)), gather(curve, channel(hi, 0)));
        g[k] = narrow(gather(curve, channel(lo, 1)), gather(curve, channel(hi, 1)));
        r[k] = narrow(gather(curve, channel(lo, 2)), gather(curve, channel(hi, 2)));
    }
    spillLanes(b, g, r);
#pragma GCC unroll 4
    for (int k = 0; k < G; ++k) {
        i32v b0, b1, g0, g1, r0, r1;
        widen(clamp255(b[k]), b0, b1);
        widen(clamp255(g[k]), g0, g1);
        widen(clamp255(r[k]), r0, r1);
        px[2 * k] = pixels(b0, g0, r0, px[2 * k]);
        px[2 * k + 1] = pixels(b1, g1, r1, px[2 * k + 1]);
    }
}

void contrast(uint8_t* p, int32_t n, const int32_t* curve) {
    bool narrowCurve = true;
    for (int i = 0; i < 256; ++i) narrowCurve = narrowCurve && std::abs(curve[i]) <= kNarrowLimit;
    // Two chains of 16-bit lanes, or two pairs of 32-bit ones, side by side.
    if (narrowCurve) {
        eachGroup<4>(p, n, [&](u32v(&px)[4]) { contrastNarrow<2>(px, curve); });
        return;
    }
    eachGroup<4>(p, n, [&](u32v(&px)[4]) {
        contrastWide<2>(px, curve);
        contrastWide<2>(px + 2, curve);
    });
}

} // namespace point

const PointKernels kPointKernels = {point::lookup,    point::levels,  point::remap,
                                    point::threshold, point::greySum, point::contrast};
