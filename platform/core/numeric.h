#pragma once
// The one place where the engine rounds and converts numbers.
// "Nearest" is half to even (the default rounding mode); conversions to integers and bytes
// fail on NaN, infinity and out-of-range values instead of invoking undefined behaviour.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tl {

// Half to even, the rounding of every conversion to a whole number in this program, so that
// results do not drift upwards at ties. Adding and taking away 1.5 * 2^52 rounds in the default
// rounding mode without a library call (the compiler may not fold it without fast-math); huge
// values, NaN and infinity take the library's road.
inline double nearest(double x) {
    const double a = std::fabs(x);
    if (!(a < 2251799813685248.0)) return std::nearbyint(x); // 2^51
    return std::copysign((a + 6755399441055744.0) - 6755399441055744.0, x);
}

namespace detail {
template <class T> inline std::optional<T> checkedWhole(double whole) {
    if (!(whole >= double(std::numeric_limits<T>::min()) &&
          whole <= double(std::numeric_limits<T>::max())))
        return std::nullopt; // NaN fails every comparison
    return static_cast<T>(whole);
}
} // namespace detail

// Rounded half to even, then range-checked. The conversion instruction rounds in the default
// mode and answers NaN and out-of-range values with INT32_MIN, which is told apart from a
// real INT32_MIN by a second look.
inline std::optional<int32_t> toInt32(double x) {
#if defined(__SSE2__)
    const int32_t v = _mm_cvtsd_si32(_mm_set_sd(x));
    if (v != std::numeric_limits<int32_t>::min() || nearest(x) == -2147483648.0) return v;
    return std::nullopt;
#else
    return detail::checkedWhole<int32_t>(nearest(x));
#endif
}
inline std::optional<int16_t> toInt16(double x) {
    return detail::checkedWhole<int16_t>(nearest(x));
}
inline std::optional<uint8_t> toByte(double x) {
#if defined(__SSE2__)
    const int32_t v = _mm_cvtsd_si32(_mm_set_sd(x));
    if (static_cast<uint32_t>(v) <= 255u) return static_cast<uint8_t>(v);
    return std::nullopt;
#else
    return detail::checkedWhole<uint8_t>(nearest(x));
#endif
}

// Truncated toward zero, then range-checked.
inline std::optional<int32_t> truncToInt32(double x) {
    return detail::checkedWhole<int32_t>(std::trunc(x));
}
// Floored, then range-checked.
inline std::optional<int32_t> floorToInt32(double x) {
    return detail::checkedWhole<int32_t>(std::floor(x));
}

// Rounded half to even and clamped to 0..255; NaN gives 0.
inline uint8_t clampByte(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 255.0) return 255;
    return static_cast<uint8_t>(nearest(x));
}
inline uint8_t clampByte(int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v);
}
inline uint8_t clampByte(int32_t v) {
    return clampByte(int64_t(v));
}

// Sums and products that saturate at the largest value instead of wrapping: a size built from a
// file's header that would need more than can exist needs more than any file has.
inline uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}
inline uint64_t saturatingMul(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

// Saturating narrowing of a 64-bit value.
inline int32_t saturate32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The "held in single precision" step: rounds to the nearest float. Values beyond the float
// range become infinity, as the hardware does (a plain cast there is undefined behaviour).
inline float toSingle(double x) {
    if (x > double(FLT_MAX)) {
        if (x < double(FLT_MAX) + std::ldexp(1.0, 103)) return FLT_MAX; // rounds down to max
        return std::numeric_limits<float>::infinity();
    }
    if (x < -double(FLT_MAX)) {
        if (x > -double(FLT_MAX) - std::ldexp(1.0, 103)) return -FLT_MAX;
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(x);
}

// Integer division truncating toward zero that reports a zero divisor or an overflow.
inline std::optional<int32_t> divTrunc(int64_t a, int64_t b) {
    if (b == 0) return std::nullopt;
    const int64_t q = a / b;
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(q);
}

} // namespace tl
