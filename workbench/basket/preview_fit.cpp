/*
 * Converts the pane and picture sizes to twips and lets `FitInside` shrink the picture into the
 * pane less the margin. It then converts the fitted size back to pixels and centres it. Any
 * non-positive result returns the hidden default placement.
 */
#include "workbench/basket/preview_fit.h"

#include "engine/image_io/file_helpers.h"
#include "platform/core/numeric.h"

namespace tl {

namespace {

constexpr int64_t kTwipsPerPixel = 15;
constexpr int64_t kMarginTwips = 150;

// A value that `toInt32` cannot give becomes 0, which later hides the preview.
int32_t toPixels(double twips) {
    return toInt32(twips / double(kTwipsPerPixel)).value_or(0);
}

} // namespace

PreviewPlacement FitPreview(int32_t paneWidth, int32_t paneHeight, int32_t pictureWidth,
                            int32_t pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return {};
    const int64_t paneW = int64_t(paneWidth) * kTwipsPerPixel;
    const int64_t paneH = int64_t(paneHeight) * kTwipsPerPixel;
    int32_t width = 0, height = 0;
    // The sizes are widened before multiplying and clamped to 32 bits. A 400-pixel pane is 6000
    // twips, leaving 5850 for the picture.
    FitInside(saturate32(int64_t(pictureWidth) * kTwipsPerPixel),
              saturate32(int64_t(pictureHeight) * kTwipsPerPixel), saturate32(paneW - kMarginTwips),
              saturate32(paneH - kMarginTwips), width, height);
    if (width <= 0 || height <= 0) return {};
    PreviewPlacement out;
    out.width = toPixels(width);
    out.height = toPixels(height);
    // A fitted size that rounds to under one pixel hides the preview.
    if (out.width <= 0 || out.height <= 0) return {};
    out.visible = true;
    // The picture is centred in the whole pane: a fitted width of 5850 in 6000 twips gives 75
    // twips, which is 5 pixels.
    out.left = toPixels(double(paneW - width) / 2.0);
    out.top = toPixels(double(paneH - height) / 2.0);
    return out;
}

} // namespace tl
