#pragma once
// Region handles, as the engine and the workbench pass regions to each other. A handle is a small
// integer id in one store; ids are never reused, so a deleted handle stays invalid. An unknown or
// deleted handle is "no region": point tests are false and the box is empty.
#include "platform/core/region.h"

#include <cstdint>
#include <vector>

namespace tl {

using HRGN = uint32_t;

// Region kinds returned by the calls below.
constexpr int ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// The 32-byte header of a region data block.
constexpr uint32_t kRgnDataHeaderSize = 32;
constexpr uint32_t kRdhRectangles = 1;

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
bool DeleteObject(HRGN h);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, RegionOp op);
int OffsetRgn(HRGN h, int32_t dx, int32_t dy);
// Fills box with the bounding box; returns ERROR_REGION (box untouched) for an unknown handle.
int GetRgnBox(HRGN h, Rect& box);
bool PtInRegion(HRGN h, int32_t x, int32_t y);
// With no buffer: the size in bytes. With a buffer of at least that size: fills it and returns
// the size. Otherwise 0.
uint32_t GetRegionData(HRGN h, uint32_t size, uint8_t* buffer);
// Builds a region from a data block of `size` bytes; 0 when the block is not a region block, or
// when its rectangles are out of band order and too many to unite in a fraction of a second.
HRGN ExtCreateRegion(uint32_t size, const uint8_t* data);

// The region behind a handle, or nullptr. Valid until the handle is deleted or changed.
const Region* regionOf(HRGN h);
// Creates a handle holding a copy of the region.
HRGN createRegion(Region r);
// Number of live handles (for leak checks in tests).
size_t liveRegionCount();

} // namespace tl
