/*
 * Builds an empty filter and checks it reports a width of 1.
 */
#include "engine/bit_filter.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { tl::cBitFilter f; EXPECT_EQ(f.BitsWidth(), 1); }
