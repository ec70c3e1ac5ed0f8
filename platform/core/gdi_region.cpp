#include "platform/core/gdi_region.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tl {
namespace {

// A fraction of a second of sweeping rectangles that are not in band order.
constexpr size_t kMaxSweepVisits = size_t(1) << 22;

// Batch workers make and drop regions side by side: the table's entries are added, found and
// removed under its lock. A region itself is only ever used by the thread that holds its handle,
// and the map moves no entry when others come and go, so a found region is read without it.
struct RegionTable {
    std::mutex lock;
    std::unordered_map<HRGN, Region> regions;
    HRGN next = 1;
};

RegionTable& table() {
    static RegionTable t;
    return t;
}

Region* find(HRGN h) {
    RegionTable& t = table();
    const std::lock_guard guard(t.lock);
    auto it = t.regions.find(h);
    return it == t.regions.end() ? nullptr : &it->second;
}

int kindOf(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.isRect() ? SIMPLEREGION : COMPLEXREGION;
}

void putWord(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t getWord(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

} // namespace

HRGN createRegion(Region r) {
    RegionTable& t = table();
    const std::lock_guard guard(t.lock);
    HRGN h = t.next++;
    if (t.next == 0) t.next = 1;
    t.regions.emplace(h, std::move(r));
    return h;
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return createRegion(Region::fromRect({left, top, right, bottom}));
}

bool DeleteObject(HRGN h) {
    RegionTable& t = table();
    const std::lock_guard guard(t.lock);
    return t.regions.erase(h) != 0;
}

const Region* regionOf(HRGN h) {
    return h ? find(h) : nullptr;
}

size_t liveRegionCount() {
    RegionTable& t = table();
    const std::lock_guard guard(t.lock);
    return t.regions.size();
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, RegionOp op) {
    Region* d = find(dest);
    const Region* a = find(src1);
    const Region* b = op == RegionOp::Copy ? a : find(src2);
    if (!d || !a || !b) return ERROR_REGION;
    Region result = Region::combine(*a, *b, op);
    *d = std::move(result);
    return kindOf(*d);
}

int OffsetRgn(HRGN h, int32_t dx, int32_t dy) {
    Region* r = find(h);
    if (!r || !r->offset(dx, dy)) return ERROR_REGION;
    return kindOf(*r);
}

int GetRgnBox(HRGN h, Rect& box) {
    const Region* r = regionOf(h);
    if (!r) return ERROR_REGION;
    box = r->bounds();
    return kindOf(*r);
}

bool PtInRegion(HRGN h, int32_t x, int32_t y) {
    const Region* r = regionOf(h);
    return r && r->contains(x, y);
}

uint32_t GetRegionData(HRGN h, uint32_t size, uint8_t* buffer) {
    const Region* r = regionOf(h);
    if (!r) return 0;
    const std::vector<Rect> rects = r->rects();
    const uint64_t needed = kRgnDataHeaderSize + uint64_t(rects.size()) * 16;
    if (needed > UINT32_MAX) return 0;
    if (!buffer) return uint32_t(needed);
    if (size < needed) return 0;
    const Rect box = r->bounds();
    putWord(buffer + 0, int32_t(kRgnDataHeaderSize));
    putWord(buffer + 4, int32_t(kRdhRectangles));
    putWord(buffer + 8, int32_t(rects.size()));
    putWord(buffer + 12, int32_t(rects.size() * 16));
    putWord(buffer + 16, box.left);
    putWord(buffer + 20, box.top);
    putWord(buffer + 24, box.right);
    putWord(buffer + 28, box.bottom);
    uint8_t* p = buffer + kRgnDataHeaderSize;
    for (const Rect& rc : rects) {
        putWord(p, rc.left);
        putWord(p + 4, rc.top);
        putWord(p + 8, rc.right);
        putWord(p + 12, rc.bottom);
        p += 16;
    }
    return uint32_t(needed);
}

HRGN ExtCreateRegion(uint32_t size, const uint8_t* data) {
    if (!data || size < kRgnDataHeaderSize) return 0;
    if (uint32_t(getWord(data)) != kRgnDataHeaderSize ||
        uint32_t(getWord(data + 4)) != kRdhRectangles)
        return 0;
    const int32_t count = getWord(data + 8);
    if (count < 0 || uint64_t(count) * 16 > size - kRgnDataHeaderSize) return 0;
    std::vector<Rect> rects;
    rects.reserve(size_t(count));
    const uint8_t* p = data + kRgnDataHeaderSize;
    for (int32_t i = 0; i < count; ++i, p += 16)
        rects.push_back({getWord(p), getWord(p + 4), getWord(p + 8), getWord(p + 12)});
    // Blocks as GetRegionData makes them are banded and cost one pass; a block of rectangles in
    // any other order is refused when uniting them would take more than a moment.
    std::optional<Region> region = Region::fromRects(rects, kMaxSweepVisits);
    return region ? createRegion(std::move(*region)) : 0;
}

} // namespace tl
