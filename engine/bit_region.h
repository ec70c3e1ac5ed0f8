#pragma once
// cBitRegion: owns the regions that mask the engine's image functions (a main rectangle, a
// selection, and the selection scaled for display), the selection's region data as 32-bit
// words, and the eight pattern brushes that draw its outline as marching ants.
#include "platform/core/gdi_region.h"
#include "platform/core/surface.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tl {

class cBitRegion {
public:
    cBitRegion();
    ~cBitRegion();
    cBitRegion(const cBitRegion&) = delete;
    cBitRegion& operator=(const cBitRegion&) = delete;

    void Init(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Invert();
    void Crop();
    void Offset(int32_t dX, int32_t dy);
    void Clear();
    void DrawToDC(PixelSurface& hdc, int32_t xOffset = 0, int32_t yOffset = 0);
    void RotateBrush();
    bool BoundRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) const;
    bool IsEmptyRegion() const;
    // False when the file cannot be read or holds no valid region block; the selection and its
    // data then stay as they were.
    bool LoadFromFile(const std::string& FileName);
    // The same for the bytes of a region file already in memory.
    bool LoadFromData(const uint8_t* bytes, size_t size);
    // False when the file cannot be written; an existing file is then left as it was.
    bool SaveToFile(const std::string& FileName) const;
    std::vector<int32_t> GetData() const { return RegionData; }
    int32_t GetDataCount() const { return int32_t(RegionData.size()); }
    void setZoomFactor(float Factor);
    float zoomFactor() const { return ZoomFactor_; }
    HRGN Region() const { return SelectionRegion; }
    void setRegion(HRGN lRgn);
    HRGN RegionScaled() const { return ScaledRegion; }
    HRGN RegionMain() const { return MainRegion; }

    int32_t brushPhase() const { return BrushPhase; }
    const PatternBrush& brush(int i) const { return MarchingAntsBrushes[size_t(i) & 7]; }

private:
    void StoreRegionData();
    void CopyRegion(HRGN h);
    void RebuildScaledRegion(float zoom);
    // Makes the words the selection; false (nothing changed) when they are not a region block.
    bool takeSelectionFrom(std::vector<int32_t> words);

    HRGN MainRegion = 0;
    HRGN SelectionRegion = 0;
    HRGN ScaledRegion = 0;
    float ZoomFactor_ = 1.0f;
    std::vector<int32_t> RegionData;
    std::vector<int32_t> ScaledRegionData;
    std::array<PatternBrush, 8> MarchingAntsBrushes{};
    int32_t BrushPhase = 0;
};

// True when the words are a well-formed region block: header size 32, rectangle type, a count
// and buffer size that agree with the number of words, and rectangles with left < right and
// top < bottom.
bool isValidRegionBlock(const std::vector<int32_t>& words);

} // namespace tl
