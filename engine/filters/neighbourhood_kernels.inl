// The neighbourhood kernels of one vector path (see neighbourhood_kernels.h); compiled once per
// path through vector_targets.inl.

namespace neighbourhood {

// The plain rule for one pixel, for runs shorter than a vector.
inline void tapPixel(const uint8_t* src, uint8_t* dst, const TapPlan& plan) {
    for (int c = 0; c < 3; ++c) {
        int32_t sum = 0;
        for (const Tap& t : plan.taps) sum += int32_t(src[t.offset + c]) * t.weight;
        const int32_t v = sum / plan.divisor + plan.offset[c];
        dst[c] = plan.low8 ? uint8_t(v & 255) : uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Sums of the three channels in 16-bit pieces, for taps whose every sum stays within 16 bits:
// blue and red in the two halves of one lane, green in bits 8..23 of another, where whatever the
// fourth byte adds lies above it. Everything adds and multiplies modulo a power of two, which
// is exact for the sums that fit, however far the pieces between wrap.
struct PairSums {
    u16v br{};
    u32v gx{};
    void add(u32v px) {
        br += u16v(px & 0x00FF00FFu);
        gx += px & 0xFF00FF00u;
    }
    void add(const PairSums& part, int32_t w) {
        br += part.br * uint16_t(w);
        gx += part.gx * uint32_t(w);
    }
    void subtract(const PairSums& part) {
        br -= part.br;
        gx -= part.gx;
    }
    i32v blue() const { return i32v(u32v(br) << 16) >> 16; }
    i32v green() const { return i32v(gx << 8) >> 16; }
    i32v red() const { return i32v(br) >> 16; }
};

// Sums of the three channels in 32-bit lanes each.
struct ChannelSums {
    i32v b{}, g{}, r{};
    void add(u32v px) {
        b += channel(px, 0);
        g += channel(px, 1);
        r += channel(px, 2);
    }
    void add(const ChannelSums& part, int32_t w) {
        b += part.b * w;
        g += part.g * w;
        r += part.r * w;
    }
    void subtract(const ChannelSums& part) {
        b -= part.b;
        g -= part.g;
        r -= part.r;
    }
    i32v blue() const { return b; }
    i32v green() const { return g; }
    i32v red() const { return r; }
};

// Adds a group's sum with its weight.
template <class Sums>
[[gnu::always_inline]] inline void addWeighted(Sums& sums, const Sums& part, int32_t weight) {
    if (weight == 1)
        sums.add(part, 1);
    else if (weight == -1)
        sums.subtract(part);
    else
        sums.add(part, weight);
}

// Two vectors of pixels side by side: the taps' offsets are read once for both.
template <class Sums>
[[gnu::always_inline]] inline void tapSums(const uint8_t* s, const TapPlan& plan, Sums& first,
                                           Sums& second) {
    const Tap* taps = plan.taps.data();
    for (const TapPlan::Group& group : plan.groups) {
        Sums a, b;
        for (int32_t k = group.first; k < group.last; ++k) {
            const uint8_t* p = s + taps[k].offset;
            a.add(load<u32v>(p));
            b.add(load<u32v>(p + kBytes));
        }
        addWeighted(first, a, group.weight);
        addWeighted(second, b, group.weight);
    }
}

template <class Sums>
[[gnu::always_inline]] inline void tapRuns(const uint8_t* src, uint8_t* dst, int32_t n,
                                           const TapPlan& plan) {
    const f32v divisor = f32v{} + float(plan.divisor);
    const i32v offB = i32v{} + plan.offset[0], offG = i32v{} + plan.offset[1],
               offR = i32v{} + plan.offset[2];
    const bool low8 = plan.low8;
    auto quotient = [&](i32v sum, i32v offset) {
        // Exact: sums within 2^23 and divisors within 2^24 are whole floats, and their quotient
        // is never rounded across a whole number. A larger divisor rounds to one still beyond
        // every sum, so the quotient is 0 either way.
        const i32v q = __builtin_convertvector(__builtin_convertvector(sum, f32v) / divisor, i32v);
        const i32v v = q + offset;
        return low8 ? i32v(v & 255) : clamp255(v);
    };
    // The results for the sums from s on, into d.
    auto finish = [&](const Sums& sums, const uint8_t* s, uint8_t* d) {
        store(d, pixels(quotient(sums.blue(), offB), quotient(sums.green(), offG),
                        quotient(sums.red(), offR), load<u32v>(s + plan.self)));
    };
    // Pixels i .. i + 2 kLanes - 1.
    auto run = [&](int32_t i) {
        Sums first, second;
        tapSums(src + 4 * i, plan, first, second);
        finish(first, src + 4 * i, dst + 4 * i);
        finish(second, src + 4 * i + kBytes, dst + 4 * i + kBytes);
    };
    coverAligned(dst, n, 2 * kLanes, run);
}

void taps(const uint8_t* src, uint8_t* dst, int32_t n, const TapPlan& plan) {
    if (n < 2 * kLanes) {
        for (int32_t i = 0; i < n; ++i) tapPixel(src + 4 * i, dst + 4 * i, plan);
        return;
    }
    if (plan.bound <= 32767)
        tapRuns<PairSums>(src, dst, n, plan);
    else
        tapRuns<ChannelSums>(src, dst, n, plan);
}

void relief(const uint8_t* src, uint8_t* dst, int32_t n, ptrdiff_t stride, const ReliefPlan& plan) {
    auto scalar = [&](int32_t i) {
        const uint8_t* s = src + 4 * i;
        const uint8_t* diag = s + stride + 4;
        int64_t sum = 0;
        for (int c = 0; c < 3; ++c) sum += plan.table[plan.sign * (int32_t(s[c]) - diag[c]) + 255];
        const int64_t g = sum / 3;
        uint8_t* d = dst + 4 * i;
        d[0] = d[1] = d[2] = uint8_t(g > 255 ? 255 : g);
    };
    if (n < kLanes) {
        for (int32_t i = 0; i < n; ++i) scalar(i);
        return;
    }
    const f64v depth = f64v{} + plan.depth;
    // EMBOSS takes C - C(1, 1), Engrave C(1, 1) - C.
    const ptrdiff_t from = plan.sign > 0 ? 0 : stride + 4, less = plan.sign > 0 ? stride + 4 : 0;
    // t for the differences of one channel, as doubles: the same operations in the same order
    // as the table, so the same roundings; t is a whole number below 2^31.
    auto t = [&](f64v d) { return nearestNonNegative(absolute(d * depth + 128.0)); };
    auto run = [&](int32_t i) {
        const uint8_t* s = src + 4 * i;
        const u32v a = load<u32v>(s + from), b = load<u32v>(s + less);
        f64v lo{}, hi{};
        for (int ch = 0; ch < 3; ++ch) {
            const i32v d = channel(a, ch) - channel(b, ch);
            lo += t(lowDoubles(d));
            hi += t(highDoubles(d));
        }
        // The whole numbers add exactly. Past 765 the grey is 255 whatever the sum.
        const i32v g =
            thirdOfByteSum(fromDoubles(lo < 765.0 ? lo : 765.0, hi < 765.0 ? hi : 765.0));
        uint8_t* d = dst + 4 * i;
        store(d, pixels(g, g, g, load<u32v>(s)));
    };
    coverAligned(dst, n, kLanes, run);
}

} // namespace neighbourhood

const NeighbourhoodKernels kNeighbourhoodKernels = {.taps = neighbourhood::taps,
                                                    .relief = neighbourhood::relief};
