/*
 * Checks every entry GetKernel gives against a typed-in table of square matrices, divisors and
 * three channel offsets, then checks that numbers outside the table give no kernel at all.
 */
#include "engine/kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace tl {
namespace {

// One expected entry: `size` is both the row and column count, so `rows` must hold size × size
// values.
struct ExpectedKernel {
    int32_t size;
    std::vector<int32_t> rows; // row by row
    int32_t divisor, offR, offG, offB;
};

TEST(KernelTable, HoldsTheFourteenKernelsRowByRow) {
    const std::vector<ExpectedKernel> expected = {
        {3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, 0, 0},
        {5, std::vector<int32_t>(25, 1), 25, 0, 0, 0},
        {3, {0, 1, 0, 1, 3, 1, 0, 1, 0}, 7, 0, 0, 0},
        {3, {1, 3, 1, 3, 9, 3, 1, 3, 1}, 25, 0, 0, 0},
        {3, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0, 0, 0},
        {3, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0, 0, 0},
        {3, {-1, -1, 0, -1, 4, 1, 0, 1, 1}, 4, 0, 0, 0},
        {3, {-1, -1, 0, -1, 2, 1, 0, 1, 1}, 2, 0, 0, 0},
        {3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 255, 255, 255},
        {3, {-2, -2, -2, -2, 16, -2, -2, -2, -2}, 1, 255, 255, 255},
        {3, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 1, 255, 255, 255},
        {3, {0, -2, 0, -2, 8, -2, 0, -2, 0}, 1, 255, 255, 255},
        {3, {0, 0, 0, 0, 1, 0, 0, 0, -1}, 1, 128, 128, 128},
        {3, {0, 0, 0, 0, -1, 0, 0, 0, 1}, 1, 128, 128, 128},
    };
    // Asserting the count first keeps the loop from indexing `expected` past its end if
    // kKernelCount changes.
    ASSERT_EQ(expected.size(), size_t(kKernelCount));
    for (int32_t k = 0; k < kKernelCount; ++k) {
        SCOPED_TRACE(k);
        const auto def = GetKernel(k);
        ASSERT_TRUE(def.has_value());
        const ExpectedKernel& e = expected[size_t(k)];
        EXPECT_EQ(def->Kernel.rows, e.size);
        EXPECT_EQ(def->Kernel.cols, e.size);
        // Vectors compare element by element, so a transposed matrix fails here even when its
        // values match.
        EXPECT_EQ(def->Kernel.values, e.rows);
        EXPECT_EQ(def->Divisor, e.divisor);
        EXPECT_EQ(def->OffsetR, e.offR);
        EXPECT_EQ(def->OffsetG, e.offG);
        EXPECT_EQ(def->OffsetB, e.offB);
    }
}

TEST(KernelTable, NumbersOutsideTheTableHaveNoKernel) {
    // 14 is the first number past the last entry; the two extremes catch range checks that
    // overflow or test only one side.
    for (int32_t k : {-1, 14, 1000, INT32_MIN, INT32_MAX})
        EXPECT_FALSE(GetKernel(k).has_value()) << k;
}

} // namespace
} // namespace tl
