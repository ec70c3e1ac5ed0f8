#pragma once
// The kernel table: fourteen square convolution kernels with their divisors and colour offsets,
// stored as text the way the program has always kept them, and read into a KernelDef on demand.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tl {

// An integer matrix indexed (row, column) from 0; convolution kernels are square.
struct IntMatrix {
    int32_t rows = 0, cols = 0;
    std::vector<int32_t> values; // row by row

    IntMatrix() = default;
    IntMatrix(int32_t r, int32_t c, std::vector<int32_t> v)
        : rows(r), cols(c), values(std::move(v)) {}
    // An n x n matrix from its values row by row.
    static IntMatrix square(int32_t n, std::initializer_list<int32_t> v) {
        return IntMatrix(n, n, std::vector<int32_t>(v));
    }
    // True when every (row, column) the dimensions promise has a value.
    bool consistent() const {
        return rows >= 0 && cols >= 0 && values.size() == size_t(rows) * size_t(cols);
    }
    int32_t operator()(int32_t r, int32_t c) const { return values[size_t(r) * cols + c]; }
};

struct KernelDef {
    IntMatrix Kernel; // N + 1 rows and columns
    int32_t Divisor = 0;
    int32_t OffsetR = 0;
    int32_t OffsetG = 0;
    int32_t OffsetB = 0;
};

constexpr int32_t kKernelCount = 14;

// Kernel number 0 to 13; any other number has no kernel.
std::optional<KernelDef> GetKernel(int32_t number);

} // namespace tl
