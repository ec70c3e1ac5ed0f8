#pragma once
// The working picture: the picture the preview and the steps work on, the picture as taken,
// its size, the one engine and the region that masks it. SetPicture and CreateBlank fill the
// buffers; neither touches the engine, which handToEngine() does.
#include "engine/bit_filter.h"
#include "engine/bit_region.h"
#include "engine/pixel_array.h"
#include "platform/core/bitmap.h"

#include <cstdint>
#include <memory>

namespace tl {

struct BoxSize {
    int32_t width = 0, height = 0;
    friend bool operator==(const BoxSize&, const BoxSize&) = default;
};

// What a step that gives the picture a new size leaves in the engine: its result, as PreviewBits
// holds it, or nothing, for a caller that hands the engine a picture itself next.
enum class EngineAfter { HoldsResult, Released };

class WorkingPicture {
public:
    WorkingPicture();
    WorkingPicture(const WorkingPicture&) = delete;
    WorkingPicture& operator=(const WorkingPicture&) = delete;

    // The current working result: the picture as taken, the last preview result, the last
    // applied step's result, or the batch picture being processed.
    PixelArray PreviewBits;
    // The picture as SetPicture took it, before any function.
    PixelArray OriginalBits;
    // The size of the picture SetPicture last took; steps that change the size leave it.
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    // The region object whose main region is the working picture's rectangle; created on
    // first use.
    std::unique_ptr<cBitRegion> PreviewRegion;
    cBitFilter cFilter;

    // The header that describes PreviewBits with its border as one top-down 32-bit bitmap;
    // it follows the array, so it can never disagree with it.
    BITMAPINFOHEADER PreviewHeader() const;

    // Takes a W x H picture box whose image is `image` (32 bits, top-down): its pixels go into
    // the picture area of a fresh zero-bordered PreviewBits (rows and columns the image lacks
    // stay black) and OriginalBits becomes a copy; the region becomes (0, 0, W, H). A size
    // the engine cannot hold (PixelArray::fits) changes nothing and returns false.
    bool SetPicture(int32_t W, int32_t H, const Bitmap32& image);
    // The same for a box showing exactly `image`.
    bool SetPicture(const Bitmap32& image) { return SetPicture(image.width, image.height, image); }
    // SetPicture for a picture whose steps never go back to it as taken (a batch picture):
    // OriginalBits is left empty, which spares a copy of the whole picture.
    bool TakePicture(const Bitmap32& image);
    // TakePicture for W x H pixels given as rows (top-down, 4 bytes a pixel, W * 4 a row).
    bool TakeRows(const uint8_t* rows, int32_t W, int32_t H);

    // A blank PreviewBits of the new size. Below 1 pixel, or beyond what the engine can hold,
    // nothing happens and it returns false.
    bool CreateBlank(int32_t dstWidth, int32_t dstHeight);
    // CreateBlank's size alone, for a caller that fills PreviewBits itself next.
    bool SetWorkingBox(int32_t dstWidth, int32_t dstHeight);
    // The size CreateBlank last gave the hidden working box iSrc (moved to (0, 0)).
    BoxSize WorkingBoxSize() const { return workingBox_; }

    // The engine's input becomes a copy of PreviewBits, masked by the region's main rectangle.
    void handToEngine();
    // Only the mask: the engine's region becomes the region's main rectangle.
    void handRegionToEngine();
    // PreviewRegion.Init(0, 0, W, H), creating it on first use, then the engine takes it.
    void resetRegion(int32_t W, int32_t H);

private:
    bool take(int32_t W, int32_t H, const Bitmap32& image, bool keepOriginal);
    // What taking a W x H picture into PreviewBits leaves around it: the size, the original,
    // the region.
    void took(int32_t W, int32_t H, bool keepOriginal);

    BoxSize workingBox_{};
};

} // namespace tl
