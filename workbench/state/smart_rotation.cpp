/*
 * Rotates the working picture without clipping its corners. rotationGeometry sizes a square canvas
 * from the picture's diagonal, places the picture at its centre and finds the centred rectangle of
 * the turned picture's bounding box. RotatePicture takes the source out of PreviewBits, tiles it
 * onto that blank canvas in the engine, turns it, and crops it to that rectangle.
 */
#include "workbench/state/smart_rotation.h"

#include "platform/core/numeric.h"

#include <cmath>

namespace tl {
namespace {

constexpr double kDegreesToRadians = 0.0174533;

} // namespace

// Example: 300 x 400 at 0 degrees gives D 500, x0 100, y0 50 and a cut from (100, 50) to (400,
// 450).
std::optional<RotationGeometry> rotationGeometry(int32_t w, int32_t h, int32_t degrees) {
    RotationGeometry g;
    const double angle = double(degrees) * kDegreesToRadians;
    g.c = toSingle(std::fabs(std::cos(angle)));
    g.s = toSingle(std::fabs(std::sin(angle)));
    const auto newW = toInt32(double(w) * double(g.c) + double(h) * double(g.s));
    const auto newH = toInt32(double(w) * double(g.s) + double(h) * double(g.c));
    const auto D = toInt32(std::sqrt(double(int64_t(w) * w + int64_t(h) * h)));
    // None when a size does not convert or the D x D canvas cannot be held; RotatePicture then
    // reports kRotationTooLarge.
    if (!newW || !newH || !D || *D < 1 || !PixelArray::fits(*D, *D)) return std::nullopt;
    g.newW = *newW;
    g.newH = *newH;
    g.D = *D;
    g.x0 = (g.D - w) / 2;
    g.y0 = (g.D - h) / 2;
    g.cut.left = (g.D - g.newW) / 2;
    g.cut.top = (g.D - g.newH) / 2;
    g.cut.right = g.cut.left + g.newW;
    g.cut.bottom = g.cut.top + g.newH;
    return g;
}

StepResult RotatePicture(WorkingPicture& picture, const ParameterFields& fields,
                         EngineAfter after) {
    if (picture.PreviewBits.isNull()) return StepResult::NotApplied("there is no picture");
    const int32_t A = fields.Params[0];
    const auto g = rotationGeometry(picture.PreviewBits.width(), picture.PreviewBits.height(), A);
    if (!g) return StepResult::NotApplied(kRotationTooLarge);
    // The picture to turn; PreviewBits is replaced by the canvas next.
    const PixelArray source = std::move(picture.PreviewBits);
    cBitFilter& engine = picture.cFilter;
    // The engine gets a blank D x D canvas, or an empty array when the working box refuses that
    // size.
    engine.setBits(picture.SetWorkingBox(g->D, g->D) ? PixelArray(g->D, g->D) : PixelArray());
    picture.resetRegion(g->D, g->D);
    // The source goes on the canvas at (x0, y0), centred.
    engine.setBits(engine.TileMask(source, g->x0, g->y0, false, 0, -1));
    // The turned canvas has the engine picture's size, so the cut is clipped to the same
    // rectangle whether the engine holds it or the pasted canvas.
    const PixelArray turned = RotatePreview(engine, A, fields.OptionFlag);
    engine.BitsCrop(turned, g->cut.left, g->cut.top, g->cut.right, g->cut.bottom);
    // Read back from the engine, since the clipped crop may be smaller than the cut.
    const int32_t W2 = engine.BitsWidth(), H2 = engine.BitsHeight();
    picture.SetWorkingBox(W2, H2);
    picture.PreviewBits = engine.takeBits();
    // With HoldsResult the engine gets the result back for later steps.
    if (after == EngineAfter::HoldsResult) engine.setBits(picture.PreviewBits);
    picture.resetRegion(W2, H2);
    return {};
}

} // namespace tl
