// Each file's budget, from what its header declares: a small file of an unknown picture gets
// 1 s and 256 MiB for each started MiB; a known picture gets room for its size, never less than
// that; nothing gets more than the decoder's limits. Figures worked by hand.
#include "engine/image_io/decoder/decode_budget.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

HeaderBound bound(int64_t width, int64_t height, int32_t bpp, uint64_t fileSize) {
    HeaderBound b;
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bpp;
    b.fileSize = fileSize;
    b.bounded = width > 0;
    return b;
}

TEST(DecodeBudget, FollowsTheHeader) {
    const struct {
        const char* name;
        HeaderBound header;
        uint64_t memory;
        uint32_t seconds;
    } cases[] = {
        {"unknown picture, 1 MiB", bound(0, 0, 0, kMiB), 256 * kMiB, 1},
        {"unknown picture, a byte over 1 MiB", bound(0, 0, 0, kMiB + 1), 512 * kMiB, 2},
        {"unknown picture, empty file", bound(0, 0, 0, 0), 256 * kMiB, 1},
        // 64 MiB + 12,000,000 x 4 x 3 = 211,108,864 bytes, under the least; 1 + ceil(12e6 / 2^23).
        {"12 MP photograph", bound(4000, 3000, 24, 3 * kMiB), 256 * kMiB, 3},
        // 64 MiB + 50,000,000 x 4 x 3; 1 + ceil(50e6 / 2^23) = 1 + 6, and 40 MiB / 32 MiB = 1.
        {"50 MP photograph", bound(8000, 6250, 24, 40 * kMiB), 67108864 + 600000000, 8},
        // 64 MiB + 12e6 x 8 x 3 = 355,108,864; 1 + 2 + 0.
        {"12 MP of 16-bit colour", bound(4000, 3000, 64, 20 * kMiB), 355108864, 3},
        // No depth declared: 16 bytes a pixel. 64 MiB + 1e6 x 16 x 3 = 115,108,864 -> the least.
        {"1 MP of unknown depth", bound(1000, 1000, 0, 1000), 256 * kMiB, 2},
        // The cap: 2^28 pixels of 16 bytes, far past the most memory; 1 + 32 + 0.
        {"the cap's picture", bound(16384, 16384, 0, kMiB), uint64_t(5) << 30, 33},
        // A declared size the cap refuses is not a picture: the file's size decides.
        {"past the cap", bound(int64_t(1) << 29, 1, 24, 100), 256 * kMiB, 1},
    };
    for (const auto& c : cases) {
        const DecodeBudget b = BudgetFor(c.header);
        EXPECT_EQ(b.memoryBytes, c.memory) << c.name;
        EXPECT_EQ(b.cpuSeconds, c.seconds * kBudgetSlowdown) << c.name;
    }
}

TEST(DecodeBudget, ReasonsNameTheBudget) {
    const DecodeBudget b{300 * kMiB, 4};
    EXPECT_EQ(OverTimeReason(b), "[LoadImageFile] The decoder went over this file's budget of " +
                                     std::to_string(4) + " s of processor time and was stopped");
    EXPECT_EQ(OverMemoryReason(b), "[LoadImageFile] The decoder went over this file's budget of "
                                   "300 MB of memory and was stopped");
}

} // namespace
} // namespace tl
