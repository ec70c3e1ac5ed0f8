/*
 * Checks the rounding and conversion helpers. nearest rounds halves to even and is compared with
 * std::nearbyint under the default rounding mode. The checked conversions return an empty optional
 * for NaN, infinity or a rounded value out of range. The clamps, float narrowing and truncating
 * division are each held to their edges.
 */
#include "platform/core/numeric.h"

#include <gtest/gtest.h>
#include <limits>

namespace tl {
namespace {

TEST(Numeric, NearestRoundsHalfToEven) {
    // 2.4999 and 2.5001 show that only exact halves go to the even neighbour; -0.5 gives -0, whose
    // sign EXPECT_EQ cannot see.
    const struct {
        double in, out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, -0}, {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}};
    for (const auto& c : cases) EXPECT_EQ(nearest(c.in), c.out) << c.in;
}

// 0.25 is exact in binary, so the quarter-step loop hits every half exactly and gathers no error
// as it runs.
TEST(Numeric, NearestAgreesWithTheLibraryEverywhere) {
    // Quarter steps across the fast road's range and its edge, and signed zeros.
    for (double x = -2000.0; x <= 2000.0; x += 0.25) ASSERT_EQ(nearest(x), std::nearbyint(x)) << x;
    // 2251799813685247.5 is 2^51 - 0.5 and 4503599627370495.5 is 2^52 - 0.5; 0.49999999999999994
    // plus 0.5 rounds to 1.0 in double, yet it must still give 0.
    for (double x : {2251799813685247.5, 2251799813685248.0, 4503599627370495.5, 1e300, -0.4,
                     -0.0, 0.49999999999999994, -2251799813685247.5}) {
        EXPECT_EQ(nearest(x), std::nearbyint(x)) << x;
        // EXPECT_EQ counts -0.0 equal to 0.0, so only signbit shows that -0.4 and -0.0 come back
        // as negative zero.
        EXPECT_EQ(std::signbit(nearest(x)), std::signbit(std::nearbyint(x))) << x;
    }
    EXPECT_TRUE(std::isnan(nearest(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Numeric, CheckedConversionsFailOnNanInfinityAndRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2147483647.5 rounds to the even 2147483648 and -2147483648.6 to -2147483649, each one past
    // int32.
    for (double bad : {nan, inf, -inf, 2147483647.5, -2147483648.6, 3e9}) {
        EXPECT_FALSE(toInt32(bad).has_value()) << bad;
    }
    EXPECT_EQ(toInt32(2147483646.5), 2147483646); // rounds to even, in range
    EXPECT_EQ(toInt32(-2147483648.4), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_FALSE(toInt16(32767.5).has_value()); // 32768 after rounding
    EXPECT_EQ(toInt16(-32768.5), -32768);       // half to even keeps -32768
    EXPECT_EQ(toByte(254.5), 254);
    EXPECT_EQ(toByte(255.49), 255);
    EXPECT_FALSE(toByte(255.5).has_value());
    // -0.6 rounds to -1, below the byte range, while -0.5 rounds to -0 and passes as 0.
    EXPECT_FALSE(toByte(-0.6).has_value());
    EXPECT_EQ(toByte(-0.5), 0);
    EXPECT_FALSE(toByte(nan).has_value());
}

TEST(Numeric, TruncAndFloorDifferOnNegatives) {
    EXPECT_EQ(truncToInt32(-2.7), -2);
    EXPECT_EQ(floorToInt32(-2.2), -3);
    EXPECT_FALSE(floorToInt32(std::numeric_limits<double>::quiet_NaN()).has_value());
}

TEST(Numeric, ClampByteRoundsAndSaturates) {
    EXPECT_EQ(clampByte(-3.0), 0);
    EXPECT_EQ(clampByte(300.0), 255);
    // 100.5 lies exactly halfway, so it goes to the even 100.
    EXPECT_EQ(clampByte(100.5), 100);
    EXPECT_EQ(clampByte(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(clampByte(int64_t(-1)), 0);
    EXPECT_EQ(clampByte(int32_t(256)), 255);
}

TEST(Numeric, SingleStepRoundsToFloatAndOverflowsToInfinity) {
    // 0.1 in double is not the float 0.1f widened; the single step gives the float.
    EXPECT_EQ(double(toSingle(0.1)), double(0.1f));
    EXPECT_NE(double(toSingle(0.1)), 0.1);
    EXPECT_EQ(toSingle(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toSingle(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(toSingle(double(FLT_MAX)), FLT_MAX);
}

TEST(Numeric, DivTruncGoesTowardZeroAndRefusesZero) {
    EXPECT_EQ(divTrunc(-7, 4), -1);
    EXPECT_EQ(divTrunc(7, -4), -1);
    EXPECT_FALSE(divTrunc(1, 0).has_value());
    // 2^40 does not fit int32, so divTrunc refuses it while saturate32 clamps it to the maximum.
    EXPECT_FALSE(divTrunc(int64_t(1) << 40, 1).has_value());
    EXPECT_EQ(saturate32(int64_t(1) << 40), std::numeric_limits<int32_t>::max());
}

} // namespace
} // namespace tl
