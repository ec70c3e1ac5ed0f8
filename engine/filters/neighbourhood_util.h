#pragma once
// Shared parts of the neighbourhood filters: range checks for the arithmetic whose results are
// defined in 32 bits, and a table that turns a weighted sum into the stored byte.
#include "engine/bit_filter.h"
#include "platform/core/numeric.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tl::neighbourhood {

// Sum of the eight neighbours of channel c around s.
inline int32_t sum8(const uint8_t* s, ptrdiff_t stride, int c) {
    const uint8_t* up = s - stride;
    const uint8_t* dn = s + stride;
    return int32_t(up[c - 4]) + up[c] + up[c + 4] + s[c - 4] + s[c + 4] + dn[c - 4] + dn[c] +
           dn[c + 4];
}

inline bool fits32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Follows a 32-bit computation done in 64 bits: any step outside 32 bits marks it failed.
struct Checked32 {
    bool ok = true;
    int64_t operator()(int64_t v) {
        if (!fits32(v)) ok = false;
        return v;
    }
};

enum class Store { Clamp, Low8 };

inline uint8_t storeByte(int64_t v, Store s) {
    return s == Store::Clamp ? clampByte(v) : static_cast<uint8_t>(v & 255);
}

// n / den + offset (truncating toward zero), stored as `store` says, for every n in lo..hi.
// Small ranges are answered from a table built once per call; large ones divide per call.
// The caller guarantees den != 0 and that n / den + offset stays within 32 bits.
class Quotients {
public:
    Quotients(int64_t lo, int64_t hi, int64_t den, int64_t offset, Store store)
        : lo_(lo), den_(den), offset_(offset), store_(store) {
        const int64_t size = hi - lo + 1;
        if (size > 0 && size <= kMaxTable) {
            table_.resize(size_t(size));
            for (int64_t n = lo; n <= hi; ++n)
                table_[size_t(n - lo)] = storeByte(n / den + offset, store);
        }
    }
    // The table and its first numerator, for loops that know every n lies in lo..hi.
    bool tabled() const { return !table_.empty(); }
    const uint8_t* table() const { return table_.data(); }
    int64_t lo() const { return lo_; }

    uint8_t operator()(int32_t n) const {
        if (!table_.empty()) return table_[size_t(int64_t(n) - lo_)];
        return storeByte(int64_t(n) / den_ + offset_, store_);
    }

private:
    // Larger tables cost more to fill than a preview-sized picture saves.
    static constexpr int64_t kMaxTable = int64_t(1) << 16;
    int64_t lo_, den_, offset_;
    Store store_;
    std::vector<uint8_t> table_;
};

} // namespace tl::neighbourhood
