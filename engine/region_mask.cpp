/*
 * Resolves a region handle into a mask clipped to the picture.
 */
#include "engine/region_mask.h"

namespace tl {

RegionMask::RegionMask(HRGN handle, const Rect& clip) {
    const Region* r = regionOf(handle);
    if (!r) return;
    Region clipped = Region::combine(*r, Region::fromRect(clip), RegionOp::And);
    box_ = clipped.bounds();
    // An empty intersection counts as a rectangle, so contains() refuses every point through the
    // empty box alone.
    isRect_ = clipped.isRect() || clipped.empty();
    if (!isRect_) region_ = std::move(clipped);
}

} // namespace tl
