#pragma once
// Small portable vectors (GCC and Clang vector extensions) for the neighbourhood filters'
// inner loops: eight 16-bit lanes, loaded from and stored to unaligned memory.
#include <cstdint>
#include <cstring>

namespace tl::simd {

using u8x8 = uint8_t __attribute__((vector_size(8)));
using u16x8 = uint16_t __attribute__((vector_size(16)));
using i16x8 = int16_t __attribute__((vector_size(16)));
using u32x8 = uint32_t __attribute__((vector_size(32)));
using u8x16 = uint8_t __attribute__((vector_size(16)));

template <class V> inline V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> inline void store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// Eight bytes widened to 16-bit lanes.
inline u16x8 widen(const uint8_t* p) {
    return __builtin_convertvector(load<u8x8>(p), u16x8);
}
// Eight 16-bit lanes (each below 256) narrowed to bytes.
inline u8x8 narrow(u16x8 v) {
    return __builtin_convertvector(v, u8x8);
}

inline u16x8 absDiff(u16x8 a, u16x8 b) {
    const i16x8 d = i16x8(a - b);
    const i16x8 m = d >> 15;
    return u16x8((d ^ m) - m);
}

// Lanes of a where the mask is set, of b elsewhere.
inline u16x8 select(i16x8 mask, u16x8 a, u16x8 b) {
    const u16x8 m = u16x8(mask);
    return (a & m) | (b & ~m);
}

// Lanes clamped to 0..255.
inline i16x8 clamp255(i16x8 v) {
    const i16x8 zero = {}, top = zero + 255;
    v = i16x8(select(v < zero, u16x8(zero), u16x8(v)));
    return i16x8(select(v > top, u16x8(top), u16x8(v)));
}

// Bytes of a where the mask is set, of b elsewhere.
inline u8x16 select(u8x16 mask, u8x16 a, u8x16 b) {
    return (a & mask) | (b & ~mask);
}
inline u8x16 max(u8x16 a, u8x16 b) {
    return select(u8x16(a > b), a, b);
}
inline u8x16 min(u8x16 a, u8x16 b) {
    return select(u8x16(a < b), a, b);
}

// v \ 9 for every lane up to 2295 (a 3 x 3 block of bytes), without a division.
inline u16x8 div9(u16x8 v) {
    return __builtin_convertvector((__builtin_convertvector(v, u32x8) * 7282u) >> 16, u16x8);
}
constexpr bool div9Exact() {
    for (uint32_t s = 0; s <= 2295; ++s)
        if ((s * 7282u) >> 16 != s / 9) return false;
    return true;
}
static_assert(div9Exact(), "7282 / 65536 must reproduce v \\ 9 over the block range");

} // namespace tl::simd
