#pragma once
// `FitPreview`: where the scaled preview (`PPreview`) stands in its pane (`Preview`). The pane
// is measured in twips (15 to a pixel): the picture is fitted, never enlarged, into the pane
// less 150 twips each way (FitInside) and centred, so at least 75 twips show on each side.
#include <cstdint>

namespace tl {

struct PreviewPlacement {
    bool visible = false;                             // false: the scaled preview is hidden
    int32_t left = 0, top = 0, width = 0, height = 0; // pixels, in the pane

    friend bool operator==(const PreviewPlacement&, const PreviewPlacement&) = default;
};

// The pane's and the full-size copy's sizes in pixels give the preview's place and size in
// pixels (twips become pixels rounded half to even). Hidden when there is no picture or when
// the pane is too small for the margin (the fitted size is then not positive).
PreviewPlacement FitPreview(int32_t paneWidth, int32_t paneHeight, int32_t pictureWidth,
                            int32_t pictureHeight);

} // namespace tl
