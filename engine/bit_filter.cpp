/*
 * Keeps the engine's picture fields in step with its array, and turns the region into loop bounds
 * and throttled progress events. adoptBits is the single place that sets Bits_, LastX, LastY and
 * ImageRect together; setBits and takeBits both go through it.
 */
#include "engine/bit_filter.h"

namespace tl {

void cBitFilter::adoptBits(PixelArray&& px) {
    Bits_ = std::move(px);
    // A 2048 x 1536 array gives LastX 2047, LastY 1535 and ImageRect 0,0,2048,1536.
    LastX = Bits_.isNull() ? 0 : Bits_.width() - 1;
    LastY = Bits_.isNull() ? 0 : Bits_.height() - 1;
    SetRect(ImageRect, 0, 0, LastX + 1, LastY + 1);
    // A null array would otherwise get a 1 x 1 rect from SetRect.
    if (Bits_.isNull()) ImageRect = {};
}

void cBitFilter::setBits(const PixelArray& srcBits) { adoptBits(PixelArray(srcBits)); }

void cBitFilter::setBits(PixelArray&& srcBits) { adoptBits(std::move(srcBits)); }

PixelArray cBitFilter::takeBits() {
    PixelArray bits = std::move(Bits_);
    adoptBits(PixelArray());
    return bits;
}

void cBitFilter::SetRegionBounds(int32_t margin) {
    Rect r{};
    GetRgnBox(RegionHandle, r);
    // A region reaching past the picture must never take the loops outside the array.
    Rect clipped{};
    IntersectRect(clipped, r, ImageRect);
    const int64_t m = margin;
    auto narrow = [](int64_t v) { return saturate32(v); };
    // Right and bottom are exclusive, so for 0..2048 with margin 1 the box is 1..2046. Working in
    // int64 then saturating keeps large margins from overflowing.
    Box.xFirst = narrow(clipped.left + m);
    Box.xLast = narrow(clipped.right - m - 1);
    Box.yFirst = narrow(clipped.top + m);
    Box.yLast = narrow(clipped.bottom - m - 1);
}

bool cBitFilter::progressDue() {
    const uint32_t t = timeGetTime();
    // Subtracting first keeps the test right when the tick counter wraps around.
    if (static_cast<int32_t>(t - LastProgressTick) > 10) {
        LastProgressTick = timeGetTime();
        return true;
    }
    return false;
}

void cBitFilter::rowProgress(int32_t y, int32_t span) {
    if (!progressDue()) return;
    if (auto p = divTrunc(int64_t(y) * 100, span)) raiseProgress(*p);
}

} // namespace tl
