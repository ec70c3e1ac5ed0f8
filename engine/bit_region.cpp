/*
 * Holds a selection as a region and keeps three forms of it in step: the SelectionRegion handle,
 * its region-data words in RegionData, and a zoom-scaled copy in ScaledRegion that is used for
 * drawing. Edits (Invert, Crop, Offset, loads and copies) change SelectionRegion first, then
 * RegionData and ScaledRegion are rebuilt from it. MainRegion, set by Init, is the rectangle that
 * Invert and Crop combine against. Region words are held and saved as little-endian 32-bit values.
 */
#include "engine/bit_region.h"

#include "platform/core/file_io.h"
#include "platform/core/numeric.h"

namespace tl {
namespace {

constexpr uint8_t kBaseRows[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
// Region files larger than this are not region files.
constexpr size_t kMaxRegionFileBytes = size_t(64) << 20;

// The lowest byte comes first. For example the word 32 becomes 20 00 00 00.
std::vector<uint8_t> toBytes(const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t u = static_cast<uint32_t>(words[i]);
        bytes[i * 4] = uint8_t(u);
        bytes[i * 4 + 1] = uint8_t(u >> 8);
        bytes[i * 4 + 2] = uint8_t(u >> 16);
        bytes[i * 4 + 3] = uint8_t(u >> 24);
    }
    return bytes;
}

std::vector<int32_t> dataOf(HRGN h) {
    // The first call, with no buffer, returns the size needed. A failed or short second call gives
    // an empty vector.
    const uint32_t n = GetRegionData(h, 0, nullptr);
    if (n == 0) return {};
    std::vector<uint8_t> bytes(n);
    if (GetRegionData(h, n, bytes.data()) != n) return {};
    std::vector<int32_t> words(n / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<int32_t>(uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 |
                                        uint32_t(bytes[i * 4 + 2]) << 16 |
                                        uint32_t(bytes[i * 4 + 3]) << 24);
    return words;
}

HRGN regionFromWords(const std::vector<int32_t>& words) {
    const std::vector<uint8_t> bytes = toBytes(words);
    return ExtCreateRegion(uint32_t(bytes.size()), bytes.data());
}

Rect boxOf(HRGN h) {
    Rect r{};
    GetRgnBox(h, r);
    return r;
}

} // namespace

bool isValidRegionBlock(const std::vector<int32_t>& w) {
    // The block must be a 32-byte, type-1 header in the GDI region-data layout, followed by four
    // words per rectangle. Its count and byte size must agree: one rectangle means 12 words, with
    // w[2] = 1 and w[3] = 16.
    if (w.size() < 8 || w[0] != 32 || w[1] != 1) return false;
    const int64_t count = w[2];
    if (count < 0 || uint64_t(count) != (w.size() - 8) / 4 || (w.size() - 8) % 4 != 0) return false;
    if (int64_t(w[3]) != count * 16) return false;
    // Every rectangle must be non-empty, with left < right and top < bottom.
    for (size_t i = 8; i + 3 < w.size(); i += 4)
        if (w[i] >= w[i + 2] || w[i + 1] >= w[i + 3]) return false;
    return true;
}

cBitRegion::cBitRegion() {
    // Brush k takes the base rows rotated by k (row i is kBaseRows[(i + k) % 8]). This gives the
    // eight phases that RotateBrush steps through.
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 8; ++i)
            MarchingAntsBrushes[size_t(k)].rows[size_t(i)] = kBaseRows[(i + k) % 8];
    // Starting at 1 means RebuildScaledRegion copies the selection without scaling until a zoom is
    // set.
    ZoomFactor_ = 1.0f;
}

cBitRegion::~cBitRegion() {
    Clear();
}

void cBitRegion::Init(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Clear();
    MainRegion = CreateRectRgn(X1, Y1, X2, Y2);
}

void cBitRegion::Invert() {
    const Rect s = boxOf(SelectionRegion);
    // With an empty selection, Invert selects the whole MainRegion box. Otherwise the selection is
    // XORed with MainRegion.
    if (IsRectEmpty(s)) {
        const Rect m = boxOf(MainRegion);
        // The new region is made before the old handle is deleted.
        const HRGN fresh = CreateRectRgn(m.left, m.top, m.right, m.bottom);
        if (SelectionRegion) DeleteObject(SelectionRegion);
        SelectionRegion = fresh;
    } else {
        CombineRgn(SelectionRegion, MainRegion, SelectionRegion, RegionOp::Xor);
    }
    StoreRegionData();
    RebuildScaledRegion(ZoomFactor_);
}

void cBitRegion::Crop() {
    // Keeps only the part of the selection that lies inside MainRegion.
    CombineRgn(SelectionRegion, MainRegion, SelectionRegion, RegionOp::And);
    StoreRegionData();
    RebuildScaledRegion(ZoomFactor_);
}

void cBitRegion::Offset(int32_t dX, int32_t dy) {
    OffsetRgn(SelectionRegion, dX, dy);
    StoreRegionData();
    RebuildScaledRegion(ZoomFactor_);
}

void cBitRegion::Clear() {
    for (HRGN* h : {&MainRegion, &SelectionRegion, &ScaledRegion})
        if (*h) {
            // Zeroing each handle after deleting it lets Clear run again (from Init, then the
            // destructor) without deleting twice.
            DeleteObject(*h);
            *h = 0;
        }
    RegionData.clear();
    ScaledRegionData.clear();
}

void cBitRegion::DrawToDC(PixelSurface& hdc, int32_t xOffset, int32_t yOffset) {
    // The region is shifted to the draw position, framed, and shifted back, so ScaledRegion keeps
    // its origin between draws. If the first shift fails, nothing is drawn.
    if (OffsetRgn(ScaledRegion, xOffset, yOffset) == ERROR_REGION) return;
    // The & 7 keeps the index within the eight brushes.
    FrameRgn(hdc, ScaledRegion, MarchingAntsBrushes[size_t(BrushPhase) & 7], 1, 1);
    OffsetRgn(ScaledRegion, -xOffset, -yOffset);
}

void cBitRegion::RotateBrush() {
    BrushPhase = BrushPhase + 1;
    if (BrushPhase >= 8) BrushPhase = 0;
}

bool cBitRegion::BoundRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const {
    const Rect r = boxOf(SelectionRegion);
    // An empty box returns false and leaves the out-parameters untouched.
    if (IsRectEmpty(r)) return false;
    X1 = r.left;
    Y1 = r.top;
    X2 = r.right;
    Y2 = r.bottom;
    return true;
}

bool cBitRegion::IsEmptyRegion() const {
    return IsRectEmpty(boxOf(SelectionRegion));
}

void cBitRegion::StoreRegionData() {
    if (!SelectionRegion) return;
    RegionData = dataOf(SelectionRegion);
    RebuildScaledRegion(ZoomFactor_);
}

void cBitRegion::CopyRegion(HRGN h) {
    // A null handle, or one that regionOf does not know, leaves the selection as it was.
    if (!h || !regionOf(h)) return;
    takeSelectionFrom(dataOf(h));
}

// The new region is built before the old one is released, so a failed build keeps the old
// selection and its words. On success the given words become RegionData without being read back.
bool cBitRegion::takeSelectionFrom(std::vector<int32_t> words) {
    const HRGN fresh = regionFromWords(words);
    if (!fresh) return false;
    if (SelectionRegion) DeleteObject(SelectionRegion);
    SelectionRegion = fresh;
    RegionData = std::move(words);
    return true;
}

void cBitRegion::RebuildScaledRegion(float zoom) {
    if (!SelectionRegion) return;
    ScaledRegionData = RegionData;
    // A zoom of 1, zero, a negative value or NaN (which fails > 0) counts as unscaled.
    const bool unscaled = zoom == 1.0f || !(zoom > 0.0f);
    if (!unscaled)
        for (size_t i = 4; i < ScaledRegionData.size(); ++i)
            if (auto v = toInt32(double(ScaledRegionData[i]) * double(zoom)))
                ScaledRegionData[i] = *v;
    if (ScaledRegion) {
        DeleteObject(ScaledRegion);
        ScaledRegion = 0;
    }
    // Unscaled, the words are the selection's own: its region is copied, not built again.
    const tl::Region* selection = regionOf(SelectionRegion);
    ScaledRegion =
        unscaled && selection ? createRegion(*selection) : regionFromWords(ScaledRegionData);
}

void cBitRegion::setZoomFactor(float Factor) {
    // Negative factors and NaN become 0.01. Zero is kept, and RebuildScaledRegion treats it as
    // unscaled.
    ZoomFactor_ = Factor >= 0.0f ? Factor : 0.01f;
    if (Factor != Factor) ZoomFactor_ = 0.01f; // NaN is not a zoom
    RebuildScaledRegion(ZoomFactor_);
}

void cBitRegion::setRegion(HRGN lRgn) {
    CopyRegion(lRgn);
    RebuildScaledRegion(ZoomFactor_);
}

bool cBitRegion::LoadFromFile(const std::string& FileName) {
    // Only a regular file, and never more of it than a region file can hold.
    const ReadResult file = readRegularFile(FileName, kMaxRegionFileBytes);
    return file.ok && LoadFromData(file.bytes.data(), file.bytes.size());
}

bool cBitRegion::LoadFromData(const uint8_t* bytes, size_t size) {
    // The file must be exactly one region block: a tail or a short block is refused.
    if (!bytes || size % 4 != 0 || size > kMaxRegionFileBytes) return false;
    std::vector<int32_t> words(size / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<int32_t>(uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 |
                                        uint32_t(bytes[i * 4 + 2]) << 16 |
                                        uint32_t(bytes[i * 4 + 3]) << 24);
    // The words must pass the layout check before any region is built from them.
    if (!isValidRegionBlock(words)) return false;
    if (!takeSelectionFrom(std::move(words))) return false;
    RebuildScaledRegion(ZoomFactor_);
    return true;
}

bool cBitRegion::SaveToFile(const std::string& FileName) const {
    // With no selection data nothing is written, the existing file is left alone, and the save
    // counts as done.
    if (RegionData.empty()) return true;
    // Staged beside the target, synced, and only then put in place: an interrupted save or a
    // full disk leaves the old file as it was, and nothing at any other name is touched.
    return replaceFile(FileName, toBytes(RegionData)).written();
}

} // namespace tl
