// Feeds arbitrary bytes to the region-file loader, then uses the selection the way the
// program can: zoom, offset, crop, invert, save the data and draw the outline.
#include "engine/bit_region.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::cBitRegion r;
    r.Init(0, 0, 64, 48);
    if (r.LoadFromData(data, size)) {
        r.setZoomFactor(0.5f);
        r.Offset(3, -2);
        r.Crop();
        r.Invert();
        tl::PixelSurface dc(32, 32);
        r.DrawToDC(dc, 1, 1);
        int32_t a, b, c, d;
        r.BoundRect(a, b, c, d);
        (void)r.GetData();
    }
    return 0;
}
