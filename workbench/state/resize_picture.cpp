#include "workbench/state/resize_picture.h"

#include "platform/core/numeric.h"

namespace tl {

BoxSize resizedSize(int32_t w, int32_t h, const ParameterFields& fields) {
    if (!fields.OptionFlag) return {fields.Params[0], fields.Params[1]};
    BoxSize size{fields.Params[0], h};
    if (w != 0)
        if (const auto kept = toInt32(double(fields.Params[0]) / double(w) * double(h)))
            size.height = *kept;
    return size;
}

bool ResizePicture(WorkingPicture& picture, const ParameterFields& fields) {
    if (picture.PreviewBits.isNull()) return false;
    const BoxSize size =
        resizedSize(picture.PreviewBits.width(), picture.PreviewBits.height(), fields);
    if (size.width < 1 || size.height < 1 || !PixelArray::fits(size.width, size.height))
        return false;
    cBitFilter& engine = picture.cFilter;
    if (fields.Params[2] == 1)
        engine.BitsResample(picture.PreviewBits, size.width, size.height);
    else
        engine.BitsResize(picture.PreviewBits, size.width, size.height);
    picture.CreateBlank(size.width, size.height);
    picture.PreviewBits = engine.Bits();
    picture.resetRegion(size.width, size.height);
    return true;
}

} // namespace tl
