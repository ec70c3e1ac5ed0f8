// The vector types and small operations of one path, for the kernel bodies beside it. Included
// once per path by vector_targets.inl, inside that path's namespace and in a region compiled for
// it, so it has no include guard; what it needs is included before.
//
// Kernels hold one pixel per 32-bit lane: blue in bits 0-7, green 8-15, red 16-23, the fourth
// byte 24-31, as the pixels lie in memory.

constexpr int kBytes = TL_VECTOR_BYTES;
constexpr int kLanes = kBytes / 4;

typedef uint8_t u8v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef uint32_t u32v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef int32_t i32v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef float f32v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef double f64v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef uint64_t u64v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef int16_t i16v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef uint16_t u16v __attribute__((vector_size(TL_VECTOR_BYTES)));
typedef int32_t i32h __attribute__((vector_size(TL_VECTOR_BYTES / 2)));

template <class V> inline V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> inline void store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
// A whole vector to a place aligned to its size; past the caches when Streamed (a result too large
// to stay in them, which would only push out what is read next).
template <bool Streamed> inline void storeAligned(void* p, u32v v) {
    if constexpr (!Streamed) {
        store(p, v);
    } else {
#if TL_VECTOR_BYTES == 64
        _mm512_stream_si512(reinterpret_cast<__m512i*>(p), __m512i(v));
#elif TL_VECTOR_BYTES == 32
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), __m256i(v));
#else
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), __m128i(v));
#endif
    }
}

// Channel c (0 blue, 1 green, 2 red) of every pixel.
inline i32v channel(u32v px, int c) {
    return i32v((px >> (8 * c)) & 255u);
}
// Pixels from blue, green and red values of 0 to 255 and the fourth bytes of `fourth`.
inline u32v pixels(i32v b, i32v g, i32v r, u32v fourth) {
    return u32v(b) | (u32v(g) << 8) | (u32v(r) << 16) | (fourth & 0xFF000000u);
}
template <class V> inline V clamp255(V v) {
    v = v < 0 ? 0 : v;
    return v > 255 ? 255 : v;
}
// True when any lane of a comparison's mask is set.
template <class V> inline bool any(V m) {
    const i32v mask = i32v(m);
#if TL_VECTOR_BYTES == 64
    return _mm512_test_epi32_mask(__m512i(mask), __m512i(mask)) != 0;
#elif TL_VECTOR_BYTES == 32
    return !_mm256_testz_si256(__m256i(mask), __m256i(mask));
#else
    return _mm_movemask_epi8(__m128i(mask)) != 0;
#endif
}

namespace halves {
template <size_t... I> inline i32h low(i32v v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, I...);
}
template <size_t... I> inline i32h high(i32v v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (I + kLanes / 2)...);
}
template <size_t... I> inline i32v join(i32h a, i32h b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, I...);
}
} // namespace halves

// The lanes as doubles, in two halves, and back (each double a whole number in range).
inline f64v lowDoubles(i32v v) {
    return __builtin_convertvector(halves::low(v, std::make_index_sequence<kLanes / 2>()), f64v);
}
inline f64v highDoubles(i32v v) {
    return __builtin_convertvector(halves::high(v, std::make_index_sequence<kLanes / 2>()), f64v);
}
inline i32v fromDoubles(f64v lo, f64v hi) {
    return halves::join(__builtin_convertvector(lo, i32h), __builtin_convertvector(hi, i32h),
                        std::make_index_sequence<kLanes>());
}
inline f64v absolute(f64v x) {
    return f64v(u64v(x) & 0x7FFFFFFFFFFFFFFFull);
}
// x >= 0 and below 2^51 rounded half to even in the default rounding mode, as the scalar
// conversions round: adding 1.5 * 2^52 leaves no fraction bits.
inline f64v nearestNonNegative(f64v x) {
    return (x + 6755399441055744.0) - 6755399441055744.0;
}

// s \ 3 for every s from 0 to 765 (three bytes added), as a multiplication.
inline i32v thirdOfByteSum(i32v s) {
    return (s * 43691) >> 17;
}
constexpr bool thirdExact() {
    for (int32_t s = 0; s <= 765; ++s)
        if ((s * 43691) >> 17 != s / 3) return false;
    return true;
}
static_assert(thirdExact(), "43691 / 2^17 must reproduce s \\ 3 over the sums of three bytes");

// Bytes added and taken away with saturation at 255 and 0.
inline u8v addSaturated(u8v a, u8v b) {
#if TL_VECTOR_BYTES == 64
    return u8v(_mm512_adds_epu8(__m512i(a), __m512i(b)));
#elif TL_VECTOR_BYTES == 32
    return u8v(_mm256_adds_epu8(__m256i(a), __m256i(b)));
#else
    return u8v(_mm_adds_epu8(__m128i(a), __m128i(b)));
#endif
}
inline u8v subSaturated(u8v a, u8v b) {
#if TL_VECTOR_BYTES == 64
    return u8v(_mm512_subs_epu8(__m512i(a), __m512i(b)));
#elif TL_VECTOR_BYTES == 32
    return u8v(_mm256_subs_epu8(__m256i(a), __m256i(b)));
#else
    return u8v(_mm_subs_epu8(__m128i(a), __m128i(b)));
#endif
}

// table[idx] for every lane.
inline i32v gather(const int32_t* table, i32v idx) {
#if TL_VECTOR_BYTES == 64
    // The masked forms: the plain ones start from an undefined register.
    return i32v(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), __mmask16(0xFFFF), __m512i(idx),
                                            table, 4));
#elif TL_VECTOR_BYTES == 32
    return i32v(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, __m256i(idx),
                                            _mm256_set1_epi32(-1), 4));
#else
    return i32v{table[idx[0]], table[idx[1]], table[idx[2]], table[idx[3]]};
#endif
}

// Lanes of two vectors as 16-bit lanes (each value within -32768..32767), in an order that
// widen() undoes.
inline i16v narrow(i32v a, i32v b) {
#if TL_VECTOR_BYTES == 64
    return i16v(_mm512_packs_epi32(__m512i(a), __m512i(b)));
#elif TL_VECTOR_BYTES == 32
    return i16v(_mm256_packs_epi32(__m256i(a), __m256i(b)));
#else
    return i16v(_mm_packs_epi32(__m128i(a), __m128i(b)));
#endif
}
inline void widen(i16v v, i32v& a, i32v& b) {
#if TL_VECTOR_BYTES == 64
    a = i32v(_mm512_unpacklo_epi16(__m512i(v), __m512i(v))) >> 16;
    b = i32v(_mm512_unpackhi_epi16(__m512i(v), __m512i(v))) >> 16;
#elif TL_VECTOR_BYTES == 32
    a = i32v(_mm256_unpacklo_epi16(__m256i(v), __m256i(v))) >> 16;
    b = i32v(_mm256_unpackhi_epi16(__m256i(v), __m256i(v))) >> 16;
#else
    a = i32v(_mm_unpacklo_epi16(__m128i(v), __m128i(v))) >> 16;
    b = i32v(_mm_unpackhi_epi16(__m128i(v), __m128i(v))) >> 16;
#endif
}

// Runs run(i) over pixels i .. i + width - 1 of a run of n >= width pixels at p, covering every
// pixel once or more: the first steps straddle the vector boundary nearest the start, so the
// others store whole vectors that never straddle two cache lines, and the last step ends at the
// run's end. For kernels whose results depend only on the source, where doing a pixel twice
// gives the same bytes.
template <class Run>
inline void coverAligned(const uint8_t* p, int32_t n, int32_t width, const Run& run) {
    int32_t i = int32_t((-reinterpret_cast<uintptr_t>(p) & (kBytes - 1)) / 4);
    if (i > 0) run(0);
    for (; i + width <= n; i += width) run(i);
    if (i < n) run(n - width);
}

// f on the n (fewer than a group's) pixels at p, through vectors on the stack, so that f never
// reads or writes past them.
template <int G, class F> inline void eachFew(uint8_t* p, int32_t n, const F& f) {
    u32v px[G] = {};
    std::memcpy(px, p, size_t(n) * 4);
    f(px);
    std::memcpy(p, px, size_t(n) * 4);
}

// Runs f on the pixels p[0..n) in place, G vectors at a time (f changes an array of G). The
// pixels before the first vector boundary and the last few pass through vectors on the stack:
// whole vectors then never straddle two cache lines, and f never reads or writes past the run.
template <int G, class F> inline void eachGroup(uint8_t* p, int32_t n, const F& f) {
    constexpr int32_t step = G * kLanes;
    const int32_t lead = std::min(n, int32_t((-reinterpret_cast<uintptr_t>(p) & (kBytes - 1)) / 4));
    if (lead > 0) eachFew<G>(p, lead, f);
    int32_t i = lead;
    for (; i + step <= n; i += step) {
        // A vector at a time: a copy of the whole array would move in 16-byte pieces.
        u32v px[G];
        for (int k = 0; k < G; ++k) px[k] = load<u32v>(p + 4 * (i + k * kLanes));
        f(px);
        for (int k = 0; k < G; ++k) store(p + 4 * (i + k * kLanes), px[k]);
    }
    if (i < n) eachFew<G>(p + 4 * i, n - i, f);
}
// The same one vector at a time, f returning the new pixels.
template <class F> inline void eachPixels(uint8_t* p, int32_t n, const F& f) {
    eachGroup<1>(p, n, [&](u32v(&px)[1]) { px[0] = f(px[0]); });
}
