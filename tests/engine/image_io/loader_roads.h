#pragma once
// Loader tests that run on both roads: through the decoder program and in this process.
#include "engine/image_io/image_loader.h"

#include <gtest/gtest.h>
#include <string>

namespace tl::test {

// The parameter is true for the decoder program; LoadImageFile takes that road for the test.
class OnBothRoads : public ::testing::TestWithParam<bool> {
public:
    void SetUp() override { SetLoaderIsolation(GetParam()); }
    void TearDown() override { SetLoaderIsolation(true); }
};

inline std::string roadName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Decoder" : "InProcess";
}

} // namespace tl::test
