/*
 * Fills the working picture's buffers and hands them to the engine. SetPicture, TakePicture and
 * TakeRows copy rows into a bordered PreviewBits through borderedFromRows, then took() records the
 * size, keeps or clears OriginalBits and resets the region to the picture. CreateBlank and
 * SetWorkingBox check and record the working box size. handToEngine, handRegionToEngine and
 * resetRegion pass PreviewBits and the region's main rectangle to cFilter.
 */
#include "workbench/state/working_picture.h"

namespace tl {

WorkingPicture::WorkingPicture() : PreviewRegion(std::make_unique<cBitRegion>()) {}

BITMAPINFOHEADER WorkingPicture::PreviewHeader() const {
    BITMAPINFOHEADER h{};
    // The 4 extra pixels are the border. Example: a 100 x 50 picture gives 104 and -54; the
    // negative height marks the rows as top-down.
    h.biWidth = PreviewBits.width() + 4;
    h.biHeight = -(PreviewBits.height() + 4);
    return h;
}

bool WorkingPicture::SetPicture(int32_t W, int32_t H, const Bitmap32& image) {
    return take(W, H, image, true);
}

bool WorkingPicture::TakePicture(const Bitmap32& image) {
    return take(image.width, image.height, image, false);
}

bool WorkingPicture::take(int32_t W, int32_t H, const Bitmap32& image, bool keepOriginal) {
    // A width or height of 0 is accepted and takes an empty picture.
    if (W < 0 || H < 0 || !PixelArray::fits(W, H)) return false;
    if (image.width == W && image.height == H && image.holdsItsPixels()) {
        // A box showing exactly its image: the rows go straight in, with no staging copy, so
        // a batch of same-size pictures touches no fresh memory here.
        PreviewBits = borderedFromRows(image.pixels.data(), W, H);
    } else {
        BITMAPBITS rec;
        InitBitsHeader(rec, W, H);
        // Nothing read leaves the buffer zero: a black picture of the box's size.
        if (H > 0) GetDIBits(image, 0, H, rec.Bits.data(), rec.Header);
        PreviewBits = borderedFromRows(rec.Bits.data(), W, H);
    }
    took(W, H, keepOriginal);
    return true;
}

bool WorkingPicture::TakeRows(const uint8_t* rows, int32_t W, int32_t H) {
    if (!rows || W < 0 || H < 0 || !PixelArray::fits(W, H)) return false;
    PreviewBits = borderedFromRows(rows, W, H);
    took(W, H, false);
    return true;
}

void WorkingPicture::took(int32_t W, int32_t H, bool keepOriginal) {
    PictureWidth = W;
    PictureHeight = H;
    if (keepOriginal)
        OriginalBits = PreviewBits;
    else
        OriginalBits = PixelArray();
    // PreviewRegion may be null here, so it is created before Init.
    if (!PreviewRegion) PreviewRegion = std::make_unique<cBitRegion>();
    PreviewRegion->Init(0, 0, W, H);
}

bool WorkingPicture::CreateBlank(int32_t dstWidth, int32_t dstHeight) {
    if (!SetWorkingBox(dstWidth, dstHeight)) return false;
    // The size is checked first, so an invalid size leaves PreviewBits unchanged.
    PreviewBits = PixelArray(dstWidth, dstHeight);
    return true;
}

bool WorkingPicture::SetWorkingBox(int32_t dstWidth, int32_t dstHeight) {
    // Unlike take, a width or height of 0 is refused here.
    if (dstWidth < 1 || dstHeight < 1 || !PixelArray::fits(dstWidth, dstHeight)) return false;
    workingBox_ = {dstWidth, dstHeight};
    return true;
}

void WorkingPicture::handToEngine() {
    cFilter.setBits(PreviewBits);
    handRegionToEngine();
}

void WorkingPicture::handRegionToEngine() {
    if (PreviewRegion) cFilter.BitsRegion(PreviewRegion->RegionMain());
}

void WorkingPicture::resetRegion(int32_t W, int32_t H) {
    if (!PreviewRegion) PreviewRegion = std::make_unique<cBitRegion>();
    PreviewRegion->Init(0, 0, W, H);
    handRegionToEngine();
}

} // namespace tl
