#pragma once
// Rotate Intelligently: the preview turns the picture on its own canvas (corners that leave it
// are lost); a step pastes the picture into the middle of a black square whose side is its
// diagonal, turns it there and cuts out the rotated picture's bounding box, so nothing is lost.
#include "platform/core/rect.h"
#include "workbench/state/parameters.h"
#include "workbench/state/step_result.h"
#include "workbench/state/working_picture.h"

#include <cstdint>
#include <optional>

namespace tl {

// The sizes of a rotation step on a w x h picture by `degrees`.
struct RotationGeometry {
    float c = 0, s = 0; // |cos| and |sin| of degrees x 0.0174533, in single precision
    int32_t newW = 0;   // the bounding box of the rotated picture
    int32_t newH = 0;
    int32_t D = 0;          // the side of the square canvas: the diagonal, rounded
    int32_t x0 = 0, y0 = 0; // where the picture is pasted on the canvas
    Rect cut{};             // the bounding box centred on the canvas (right, bottom exclusive)
};

// None when the canvas would be empty or larger than the engine can hold (the diagonal is
// formed in 64 bits, so no size overflows on the way).
std::optional<RotationGeometry> rotationGeometry(int32_t w, int32_t h, int32_t degrees);

// Why a rotation step cannot be applied when rotationGeometry has none.
inline constexpr const char* kRotationTooLarge = "the rotated picture would be too large";

// RotatePreview: the engine picture turned by the rotation panel's angle on its own canvas,
// smooth with antialiasing, else nearest-neighbour with black where nothing maps.
template <class Engine> PixelArray RotatePreview(Engine& engine, int32_t degrees, bool antialias) {
    return antialias ? engine.RotateSmooth(degrees) : engine.ROTATE(degrees, true);
}

// The rotation panel's "+" and "-" buttons: the angle turned by `step` degrees (negative for
// "-"), brought back within -180 to 180 by a whole turn, so 150 + 45 gives -165 and 90 + 90
// gives 180.
constexpr int32_t turnedAngle(int32_t degrees, int32_t step) {
    const int64_t a = int64_t(degrees) + step;
    if (a > 180) return int32_t((a + 180) % 360 - 180);
    if (a < -180) return int32_t(180 - (180 - a) % 360);
    return int32_t(a);
}

// RotatePicture: the step's angle Params(0), smooth when OptionFlag. PreviewBits and the
// engine (unless `after` releases it) end holding the cut picture and the engine's mask its
// rectangle. A canvas that cannot be held leaves the picture as it was (not applied,
// kRotationTooLarge).
StepResult RotatePicture(WorkingPicture& picture, const ParameterFields& fields,
                         EngineAfter after = EngineAfter::HoldsResult);

} // namespace tl
