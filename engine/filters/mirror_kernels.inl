// Flip's row kernel of one vector path (see mirror_kernels.h); compiled once per path through
// vector_targets.inl.

namespace mirror {

// The lanes in reverse order.
inline u32v reversedLanes(u32v v) {
#if TL_VECTOR_BYTES == 64
    // The masked form: the plain one starts from an undefined register.
    return u32v(_mm512_maskz_permutexvar_epi32(
        0xFFFF, _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        __m512i(v)));
#elif TL_VECTOR_BYTES == 32
    return u32v(_mm256_permutevar8x32_epi32(__m256i(v), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)));
#else
    return u32v(_mm_shuffle_epi32(__m128i(v), 0x1B));
#endif
}

// Blue, green and red of c, the fourth byte of f.
inline u32v merged(u32v c, u32v f) {
    return (c & 0x00FFFFFFu) | (f & 0xFF000000u);
}

inline void pixel(const uint8_t* colour, const uint8_t* fourth, uint8_t* dst) {
    uint32_t c, f;
    std::memcpy(&c, colour, 4);
    std::memcpy(&f, fourth, 4);
    c = (c & 0x00FFFFFFu) | (f & 0xFF000000u);
    std::memcpy(dst, &c, 4);
}

template <bool Reversed, bool Streamed>
void rowOf(const uint8_t* colour, const uint8_t* fourth, uint8_t* dst, int32_t n) {
    auto at = [](auto* p, int32_t x) { return p + 4 * ptrdiff_t(x); };
    auto one = [&](int32_t x) {
        pixel(at(colour, Reversed ? n - 1 - x : x), at(fourth, x), at(dst, x));
    };
    // Single pixels up to the first vector boundary of dst and after the last whole vector, so
    // that every vector is stored aligned.
    const int32_t lead =
        std::min(n, int32_t((-reinterpret_cast<uintptr_t>(dst) & (kBytes - 1)) / 4));
    int32_t x = 0;
    for (; x < lead; ++x) one(x);
    for (; x + kLanes <= n; x += kLanes) {
        const u32v c = Reversed ? reversedLanes(load<u32v>(at(colour, n - x - kLanes)))
                                : load<u32v>(at(colour, x));
        storeAligned<Streamed>(at(dst, x), merged(c, load<u32v>(at(fourth, x))));
    }
    for (; x < n; ++x) one(x);
}

void row(const uint8_t* colour, const uint8_t* fourth, uint8_t* dst, int32_t n, bool reversed,
         bool streamed) {
    if (reversed)
        streamed ? rowOf<true, true>(colour, fourth, dst, n)
                 : rowOf<true, false>(colour, fourth, dst, n);
    else
        streamed ? rowOf<false, true>(colour, fourth, dst, n)
                 : rowOf<false, false>(colour, fourth, dst, n);
}

} // namespace mirror

const MirrorRow kMirrorRow = mirror::row;
