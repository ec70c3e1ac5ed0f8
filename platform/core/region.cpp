/*
 * Keeps a region as bands sorted top to bottom, each with a sorted list of span edges alternating
 * left and right. Every builder goes through appendBand, which drops empty bands and merges equal
 * touching ones. Boolean operations cut both regions into slabs at every band edge and combine
 * each slab's spans with an edge walk. Rectangle lists take a one-pass path when already banded;
 * otherwise they go through a row sweep limited by a visit budget.
 */
#include "platform/core/region.h"

#include <algorithm>

namespace tl {
namespace {

// An offset that would take a region beyond this is refused, so its coordinates, their
// differences and any later offset stay well inside 32 bits.
constexpr int64_t kCoordLimit = int64_t(1) << 27;

const std::vector<int32_t> kNoSpans;

// Whether a point is in the result, given whether it lies in each operand.
bool opResult(RegionOp op, bool a, bool b) {
    switch (op) {
    case RegionOp::And:
        return a && b;
    case RegionOp::Or:
        return a || b;
    case RegionOp::Xor:
        return a != b;
    case RegionOp::Diff:
        return a && !b;
    case RegionOp::Copy:
        return a;
    }
    return false;
}

// One-dimensional boolean operation on two span lists; touching results are merged.
std::vector<int32_t> combineSpans(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                                  RegionOp op) {
    std::vector<int32_t> out;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    // Merges both sorted edge lists, flipping each list's inside flag and emitting an edge only
    // where the result flips: a={0,10}, b={5,15} with And gives {5,10}.
    while (i < a.size() || j < b.size()) {
        int32_t x;
        if (j >= b.size() || (i < a.size() && a[i] <= b[j]))
            x = a[i];
        else
            x = b[j];
        // Equal edges are consumed together, so a touching pair such as 5,5 flips twice and emits
        // nothing.
        while (i < a.size() && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < b.size() && b[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool now = opResult(op, inA, inB);
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
    return out;
}

// Drops empty spans and zero-height bands, and extends the previous band when it ends here and
// holds the same spans.
void appendBand(std::vector<RegionBand>& bands, int32_t top, int32_t bottom,
                std::vector<int32_t>&& spans) {
    if (spans.empty() || top >= bottom) return;
    if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
        bands.back().bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, std::move(spans)});
}

// The cursor k only moves forward, so callers must ask for nondecreasing y; rows in a gap get no
// spans.
const std::vector<int32_t>& spansAt(const std::vector<RegionBand>& bands, size_t& k, int32_t y) {
    while (k < bands.size() && bands[k].bottom <= y) ++k;
    if (k < bands.size() && bands[k].top <= y) return bands[k].spans;
    return kNoSpans;
}

// Left above right and top above bottom, whichever way round the corners were given.
Rect normalized(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

} // namespace

Region Region::fromRect(const Rect& r0) {
    const Rect r = normalized(r0);
    Region g;
    if (!IsRectEmpty(r)) g.bands_.push_back({r.top, r.bottom, {r.left, r.right}});
    return g;
}

std::optional<Region> Region::fromRects(const std::vector<Rect>& rects, size_t maxVisits) {
    if (auto banded = fromBandedRects(rects)) return banded;
    return fromAnyRects(rects, maxVisits);
}

// Accepts rectangles grouped by equal top and bottom, with bands going down and spans going right;
// anything else gives none. For example, (0,0,10,5) then (10,0,20,5) make one band {0,20}.
std::optional<Region> Region::fromBandedRects(const std::vector<Rect>& rects) {
    Region g;
    bool open = false;
    int32_t top = 0, bottom = 0;
    std::vector<int32_t> spans;
    for (const Rect& r0 : rects) {
        const Rect r = normalized(r0);
        if (IsRectEmpty(r)) continue;
        if (open && r.top == top && r.bottom == bottom) {
            if (r.left < spans.back()) return std::nullopt; // overlapping, or out of x order
            if (r.left == spans.back())
                spans.back() = r.right; // touching spans are one
            else
                spans.insert(spans.end(), {r.left, r.right});
            continue;
        }
        // A rectangle with the same top but another bottom also lands here and is refused by the
        // overlap check.
        if (open) {
            if (r.top < bottom) return std::nullopt; // a band that overlaps the one before
            appendBand(g.bands_, top, bottom, std::move(spans));
        }
        open = true;
        top = r.top;
        bottom = r.bottom;
        spans = {r.left, r.right};
    }
    if (open) appendBand(g.bands_, top, bottom, std::move(spans));
    return g;
}

std::optional<Region> Region::fromAnyRects(const std::vector<Rect>& rects, size_t maxVisits) {
    // Sweep down the rows: between two consecutive edges the active rectangles make one band.
    std::vector<Rect> live;
    std::vector<int32_t> ys;
    for (const Rect& r0 : rects) {
        const Rect r = normalized(r0);
        if (IsRectEmpty(r)) continue;
        live.push_back(r);
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(live.begin(), live.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });

    Region g;
    std::vector<Rect> active;
    std::vector<std::pair<int32_t, int32_t>> xs;
    size_t next = 0, visits = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        std::erase_if(active, [y0](const Rect& r) { return r.bottom <= y0; });
        while (next < live.size() && live[next].top <= y0) active.push_back(live[next++]);
        // The sum of active rectangles over all slabs is the sweep's cost: n tall overlapping
        // rectangles with distinct tops cost about n squared.
        visits += active.size();
        if (visits > maxVisits) return std::nullopt;
        xs.clear();
        for (const Rect& r : active) xs.emplace_back(r.left, r.right);
        // Sorting by left lets overlapping or touching intervals merge in one pass:
        // (0,5),(3,8),(8,10) become {0,10}.
        std::sort(xs.begin(), xs.end());
        std::vector<int32_t> spans;
        for (const auto& [a, b] : xs) {
            if (!spans.empty() && a <= spans.back())
                spans.back() = std::max(spans.back(), b);
            else
                spans.insert(spans.end(), {a, b});
        }
        appendBand(g.bands_, y0, y1, std::move(spans));
    }
    return g;
}

Rect Region::bounds() const {
    // Top and bottom come from the first and last bands; left and right need every band.
    // appendBand guarantees that every band has spans.
    if (bands_.empty()) return {};
    Rect r{bands_.front().spans.front(), bands_.front().top, bands_.front().spans.back(),
           bands_.back().bottom};
    for (const RegionBand& b : bands_) {
        r.left = std::min(r.left, b.spans.front());
        r.right = std::max(r.right, b.spans.back());
    }
    return r;
}

const RegionBand* Region::bandAt(int32_t y) const {
    // This finds the first band whose bottom is below y; y lies in it only if its top is at or
    // above y.
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](int32_t v, const RegionBand& b) { return v < b.bottom; });
    if (it == bands_.end() || it->top > y) return nullptr;
    return &*it;
}

bool Region::contains(int32_t x, int32_t y) const {
    const RegionBand* b = bandAt(y);
    if (!b) return false;
    // The number of span edges at or before x is odd exactly inside a span.
    auto it = std::upper_bound(b->spans.begin(), b->spans.end(), x);
    // With spans {0,10,20,30}, x=5 gives index 1, which is inside; x=10 gives index 2, which is
    // outside because right edges are excluded.
    return ((it - b->spans.begin()) & 1) != 0;
}

std::vector<Rect> Region::rects() const {
    // Emits one rectangle per span pair in the banded order that fromBandedRects accepts in one
    // pass.
    std::vector<Rect> out;
    for (const RegionBand& b : bands_)
        for (size_t i = 0; i + 1 < b.spans.size(); i += 2)
            out.push_back({b.spans[i], b.top, b.spans[i + 1], b.bottom});
    return out;
}

Region Region::combine(const Region& a, const Region& b, RegionOp op) {
    if (op == RegionOp::Copy) return a;
    // Within each slab, both operands' spans stay fixed; y0 only increases, so the cursors ka and
    // kb only move forward.
    std::vector<int32_t> ys;
    for (const Region* g : {&a, &b})
        for (const RegionBand& band : g->bands_) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    size_t ka = 0, kb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        appendBand(out.bands_, y0, y1,
                   combineSpans(spansAt(a.bands_, ka, y0), spansAt(b.bands_, kb, y0), op));
    }
    return out;
}

bool Region::offset(int32_t dx, int32_t dy) {
    // All shifted edges are checked in 64 bits before any band moves, so a refused offset leaves
    // the region unchanged.
    if (bands_.empty()) return true;
    const Rect r = bounds();
    auto inRange = [](int64_t v) { return v >= -kCoordLimit && v <= kCoordLimit; };
    if (!inRange(int64_t(r.left) + dx) || !inRange(int64_t(r.right) + dx) ||
        !inRange(int64_t(r.top) + dy) || !inRange(int64_t(r.bottom) + dy))
        return false;
    for (RegionBand& b : bands_) {
        b.top += dy;
        b.bottom += dy;
        for (int32_t& x : b.spans) x += dx;
    }
    return true;
}

} // namespace tl
