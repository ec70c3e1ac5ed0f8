/*
 * Works out a Resize step's target size, refuses sizes below one pixel or too large for a
 * PixelArray, and otherwise has the engine resample or resize the preview, then moves the result
 * back into the working picture.
 */
#include "workbench/state/resize_picture.h"

#include "platform/core/numeric.h"

namespace tl {

// Example: 150 wide on 200 x 174 with OptionFlag keeps the proportions, so the height becomes 130.
BoxSize resizedSize(int32_t w, int32_t h, const ParameterFields& fields) {
    if (!fields.OptionFlag) return {fields.Params[0], fields.Params[1]};
    BoxSize size{fields.Params[0], h};
    if (w != 0)
        if (const auto kept = toInt32(double(fields.Params[0]) / double(w) * double(h)))
            size.height = *kept;
    return size;
}

std::optional<std::string> ResizeRefusal(int32_t w, int32_t h, const ParameterFields& fields) {
    const BoxSize size = resizedSize(w, h, fields);
    // Checked in order: width, then height, then whether the size fits.
    if (size.width < 1) return "the new width is " + std::to_string(size.width);
    if (size.height < 1) return "the new height is " + std::to_string(size.height);
    if (!PixelArray::fits(size.width, size.height))
        return "the new size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " is too large";
    return std::nullopt;
}

StepResult ResizePicture(WorkingPicture& picture, const ParameterFields& fields,
                         EngineAfter after) {
    if (picture.PreviewBits.isNull()) return StepResult::NotApplied("there is no picture");
    const int32_t w = picture.PreviewBits.width(), h = picture.PreviewBits.height();
    // Refused before the engine is touched, so the picture stays as it was.
    if (auto refusal = ResizeRefusal(w, h, fields))
        return StepResult::NotApplied(std::move(*refusal));
    const BoxSize size = resizedSize(w, h, fields);
    cBitFilter& engine = picture.cFilter;
    if (fields.Params[2] == 1)
        engine.BitsResample(picture.PreviewBits, size.width, size.height);
    else
        engine.BitsResize(picture.PreviewBits, size.width, size.height);
    picture.SetWorkingBox(size.width, size.height);
    // Ownership moves out of the engine; with HoldsResult it gets the result back, so it still
    // holds the picture that PreviewBits now holds.
    picture.PreviewBits = engine.takeBits();
    if (after == EngineAfter::HoldsResult) engine.setBits(picture.PreviewBits);
    picture.resetRegion(size.width, size.height);
    return {};
}

} // namespace tl
