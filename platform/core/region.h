#pragma once
// Regions as rectangles in top-to-bottom bands, each band a sorted list of disjoint,
// non-touching x spans, vertically equal neighbours merged. One shape therefore always comes out
// as the same rectangles in the same order, however it was built, and its region file as the
// same bytes.
#include "platform/core/rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tl {

struct RegionBand {
    int32_t top = 0, bottom = 0; // rows top .. bottom-1
    std::vector<int32_t> spans;  // x0, x1 pairs: columns x0 .. x1-1
    friend bool operator==(const RegionBand&, const RegionBand&) = default;
};

enum class RegionOp { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

class Region {
public:
    Region() = default;
    static Region fromRect(const Rect& r);
    // The union of the given rectangles; empty rectangles are ignored. Rectangles listed in band
    // order, as region data blocks list them (bands top to bottom that do not overlap, each band's
    // rectangles left to right sharing its top and bottom), are taken in one linear pass. Any
    // others are swept band by band, which costs up to the square of their count: nothing comes
    // back when the sweep would visit more than maxVisits rectangles.
    static std::optional<Region> fromRects(const std::vector<Rect>& rects,
                                           size_t maxVisits = SIZE_MAX);

    bool empty() const { return bands_.empty(); }
    Rect bounds() const;
    bool isRect() const { return bands_.size() == 1 && bands_[0].spans.size() == 2; }
    bool contains(int32_t x, int32_t y) const;
    std::vector<Rect> rects() const;
    const std::vector<RegionBand>& bands() const { return bands_; }
    // The band holding row y, or nullptr.
    const RegionBand* bandAt(int32_t y) const;

    static Region combine(const Region& a, const Region& b, RegionOp op);
    // False (and unchanged) when the move would leave the coordinate space.
    bool offset(int32_t dx, int32_t dy);

    friend bool operator==(const Region&, const Region&) = default;

private:
    static std::optional<Region> fromBandedRects(const std::vector<Rect>& rects);
    static std::optional<Region> fromAnyRects(const std::vector<Rect>& rects, size_t maxVisits);

    std::vector<RegionBand> bands_;
};

} // namespace tl
