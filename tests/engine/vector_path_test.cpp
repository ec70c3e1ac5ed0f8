/*
 * Checks that forcing a vector path never selects more than the processor offers. offeredPaths
 * lists Scalar first and the offered path last, a forced Avx512 falls back to the offered path,
 * and each ScopedPath restores the previous path when it ends.
 */
#include "engine/filters/vector_path.h"

#include <gtest/gtest.h>

namespace tl::simd {
namespace {

TEST(VectorPath, ForcingNeverGoesBeyondWhatTheProcessorOffers) {
    const std::vector<VectorPath> paths = offeredPaths();
    ASSERT_GE(paths.size(), 2u); // scalar and SSE2 on every x86-64 processor
    EXPECT_EQ(paths.front(), VectorPath::Scalar);
    EXPECT_EQ(paths.back(), offeredPath());
    EXPECT_EQ(activePath(), offeredPath());
    {
        const ScopedPath scalar(VectorPath::Scalar);
        EXPECT_EQ(activePath(), VectorPath::Scalar);
        {
            const ScopedPath widest(VectorPath::Avx512);
            EXPECT_EQ(activePath(), offeredPath());
        }
        EXPECT_EQ(activePath(), VectorPath::Scalar);
    }
    EXPECT_EQ(activePath(), offeredPath());
}

} // namespace
} // namespace tl::simd
