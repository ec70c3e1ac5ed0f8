#pragma once
// The built-in sample picture of step 2: a 200 x 174 landscape made by this code (sky, sun,
// clouds, hills, a tree, a house, a pond, a path and a flower meadow), with soft gradients,
// texture, saturated and near-grey areas and sharp edges, so every function shows its effect.
// Only exact arithmetic and square roots are used, so every build makes the same bytes.
#include "platform/core/bitmap.h"

#include <cstdint>

namespace tl {

constexpr int32_t kSampleWidth = 200;
constexpr int32_t kSampleHeight = 174;

// 32 bits a pixel, top-down, blue-green-red, fourth byte 0.
Bitmap32 SamplePicture();

} // namespace tl
