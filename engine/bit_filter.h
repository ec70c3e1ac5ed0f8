#pragma once
// cBitFilter: the filter engine. It holds one picture as a bordered pixel array and a region
// that masks and bounds its image functions. Every image function returns a new array and
// leaves Bits unchanged; only the buffer operations change Bits in place.
//
// Members are declared here by family; each family lives in engine/filters/<family>.cpp.
#include "engine/kernels.h"
#include "engine/pixel_array.h"
#include "engine/region_mask.h"
#include "platform/core/clock.h"
#include "platform/core/gdi_region.h"
#include "platform/core/numeric.h"
#include "platform/core/picture.h"
#include "platform/core/rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tl {

// Inclusive loop range derived from the region's bounding box and a margin.
struct ProcessingBox {
    int32_t xFirst = 0, xLast = 0, yFirst = 0, yLast = 0;
};

class cBitFilter {
public:
    cBitFilter() = default;
    ~cBitFilter() = default;
    cBitFilter(const cBitFilter&) = delete;
    cBitFilter& operator=(const cBitFilter&) = delete;

    // ---- frame ----
    int32_t BitsWidth() const { return LastX + 1; }
    int32_t BitsHeight() const { return LastY + 1; }
    PixelArray Bits() const { return Bits_; }
    void setBits(const PixelArray& srcBits);
    void setBits(PixelArray&& srcBits);
    // The input given up to the caller, the engine left with none: for a caller that holds the
    // only picture and hands it back before the next call.
    PixelArray takeBits();
    void BitsRegion(HRGN hrgn) { RegionHandle = hrgn; }

    // The one event: a percent, raised synchronously. May be empty.
    std::function<void(int32_t)> Progress;

    // Read-only views for tests and callers that only look.
    const PixelArray& bitsRef() const { return Bits_; }
    const Rect& imageRect() const { return ImageRect; }
    const ProcessingBox& processingBox() const { return Box; }
    HRGN regionHandle() const { return RegionHandle; }

    // ---- buffer operations (filters/buffer_ops.cpp) ----
    void BitsBlack();
    void BitsCrop(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void BitsCropMasked(const PixelArray& srcBits, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void BitsResample(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight);
    void BitsResize(const PixelArray& srcBits, int32_t NewWidth, int32_t NewHeight);
    void BitsRotate90(const PixelArray& srcBits);
    void BitsTakeFromPicture(const Picture& srcPicture, int32_t srcWidth, int32_t srcHeight);

    // ---- tone and channel operations (filters/tone.cpp) ----
    PixelArray BRIGHTNESS(int32_t Factor);
    PixelArray Contrast(int32_t Factor);
    PixelArray Equalize();
    PixelArray GammaCorrection(int32_t Factor);
    PixelArray GreyScale();
    PixelArray Invert();
    PixelArray KillChannel(bool rChannel, bool gChannel, bool bChannel);
    PixelArray NOISE(int32_t Factor, bool Equalized = false);
    PixelArray Reduction(int32_t Factor);
    PixelArray SATURATION(int32_t Factor);
    PixelArray Scanlines(int32_t Factor);
    PixelArray ShiftRGB(int32_t rFactor, int32_t gFactor, int32_t bFactor);
    PixelArray SwapRGB(int32_t rBank, int32_t gBank, int32_t bBank, bool rInv, bool gInv, bool bInv,
                       bool rKill, bool gKill, bool bKill);
    PixelArray Threshold(int32_t Factor);
    PixelArray SwapBanks(int32_t Modo);

    // ---- colour-keyed and HSL operations (filters/colour_keyed.cpp) ----
    PixelArray COLORIZE(float Hue, float SATURATION = 0.5f, float Luminosity = 1.0f);
    PixelArray ISOLATE(int32_t Color, int32_t EraseColor, int32_t Tolerance);
    PixelArray REPLACE(int32_t ColorFrom, int32_t ColorTo, int32_t Tolerance);
    PixelArray ReplaceHS(int32_t ColorFrom, int32_t ColorTo, int32_t HTolerance, int32_t STolerance,
                         int32_t Tolerance);
    PixelArray ReplaceL(int32_t ColorFrom, int32_t ColorTo, int32_t LTolerance, int32_t Tolerance);
    PixelArray RotateH(int32_t HOffset, int32_t SATURATION);
    PixelArray RotateL(int32_t lOffset, int32_t LStep);
    PixelArray Shift(int32_t ColorFrom, int32_t Inc, int32_t Tolerance);
    PixelArray StretchH(int32_t HOffset, int32_t SATURATION, int32_t HStep);

    // ---- colour presets (filters/presets.cpp) ----
    PixelArray OLDPHOTO();
    PixelArray SpecialColors(bool R, bool G, bool b);
    PixelArray ClassyColors(int16_t Effect);
    PixelArray THERMIQUE();
    PixelArray XBLACK();
    PixelArray PHOTOCOP();

    // ---- convolution (filters/convolution.cpp) ----
    PixelArray MaskFilter(const IntMatrix& mskBits, double Weight, int32_t rFactor = 0,
                          int32_t gFactor = 0, int32_t bFactor = 0, bool KeepMargins = false);
    PixelArray SHARPEN(int32_t Factor);
    PixelArray SOFTEN(int32_t Factor);
    PixelArray EDGEENHANCE(int32_t Factor);
    PixelArray Blurs(int32_t Factor);

    // ---- rank filters (filters/rank.cpp) ----
    PixelArray RankFilterN4(int32_t fltType);
    PixelArray RankFilterND(int32_t fltType);
    PixelArray DILATE();
    PixelArray ERODE();

private:
    // RankFilterN4 and RankFilterND: the pixel and four neighbours at byte offsets `taps`.
    PixelArray rankFive(int32_t fltType, const ptrdiff_t (&taps)[5]);

public:
    // ---- edge and relief operations (filters/edge.cpp) ----
    PixelArray CONTOUR(int32_t Factor, int32_t BackColor = 16777215);
    PixelArray SKETCH(int32_t Factor, bool BW = false, int32_t BackColor = 16777215);
    PixelArray EMBOSS(int32_t Factor);
    PixelArray Engrave(int32_t Factor);
    PixelArray RELIEF();

private:
    // EMBOSS (sign 1) and Engrave (sign -1).
    PixelArray reliefFilter(int32_t Factor, int sign);

public:
    // ---- block smoothing and dithering (filters/smoothing.cpp) ----
    PixelArray Dissolve();
    PixelArray PAINTING();
    PixelArray StuckiBW(int32_t PalWeight);

private:
    // Dissolve (4 blocks) and PAINTING (3 blocks).
    PixelArray blockSmooth(int blocks);

public:
    // ---- coordinate warps (filters/warps.cpp) ----
    PixelArray BEND(int32_t RadiusFactor, bool CleanBack = true);
    PixelArray DIFFUSE(int32_t wFactor, int32_t hFactor);
    PixelArray FOLD(int32_t wFactor, int32_t hFactor, bool CleanBack = true);
    // dRel is only read.
    PixelArray LENS(float xRel, float yRel, const float& dRel, int32_t Factor);
    PixelArray STRETCH(int32_t wFactor, int32_t hFactor, bool CleanBack = true);
    PixelArray TWIRL(int32_t Factor, int32_t OffsetDeg, bool CleanBack = true);
    PixelArray WAVES(int32_t fFactor, int32_t AFactor, int32_t Start = 0);

private:
    // The angle of the vector whose first component is a and second b, in
    // [-quarter turn, three quarter turns), as a single.
    static void PolarAngle(int32_t a, int32_t b, float& angle);

public:
    // ---- rotation and flip (filters/rotation.cpp) ----
    PixelArray ROTATE(int32_t Degrees, bool CleanBack = true);
    PixelArray RotateSmooth(int32_t Degrees);
    PixelArray Flip(bool fH = false, bool fV = false);

    // ---- glass distortion (filters/glass.cpp) ----
    PixelArray GLASS(const std::string& style, int16_t Intensity);

    // ---- generators (filters/generators.cpp) ----
    PixelArray GradientCircular(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Color1,
                                int32_t Color2, int32_t Pressure, int32_t Frequency);
    PixelArray GradientLinear(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Color1,
                              int32_t Color2, int32_t Pressure, int32_t Frequency);
    PixelArray Grid(int32_t HStep, int32_t VStep, bool ForceMargins, int32_t Color,
                    int32_t Opacity = 255);
    PixelArray Light(float xRel, float yRel, float dRel, int32_t iFactor, int32_t dFactor);
    PixelArray NewDoc(int32_t R, int32_t G, int32_t b);

    // ---- cells, tiles, compositing and grey statistics (filters/cells.cpp) ----
    PixelArray HALFTONE(int32_t Radius, int32_t Definition = 0, int32_t Intensity = 0);
    PixelArray PIXELIZE(int32_t PixSize);
    PixelArray TILE(int32_t Factor);
    PixelArray TileMask(const PixelArray& mskBits, int32_t xOffset = 0, int32_t yOffset = 0,
                        bool Tiled = false, int32_t Transparency = 50, int32_t MaskColor = -1);
    PixelArray Texturize(const PixelArray& mskBits);
    int32_t GetLMax();
    int32_t GetLMin();
    int32_t GetLMed();

private:
    friend struct BitFilterTestPeer; // lets the frame's tests drive the loops directly

    // ---- the loops every image function runs ----

    // Sets Box from the region's bounding box (clipped to the picture) and a margin.
    void SetRegionBounds(int32_t margin);
    // The current region, clipped to the picture, resolved for one call.
    RegionMask currentMask() const { return RegionMask(RegionHandle, ImageRect); }

    void raiseProgress(int32_t percent) {
        if (Progress) Progress(percent);
    }
    // The throttle: true (and the tick renewed) when more than 10 ms passed since the last
    // row event.
    bool progressDue();
    // The progress rule after row y: y * 100 \ LastY, when due and LastY is not 0.
    void rowProgress(int32_t y) { rowProgress(y, LastY); }
    // The same throttle with another divisor: y * 100 \ span.
    void rowProgress(int32_t y, int32_t span);

    // The standard filter loop (margin m): result = copy of Bits; fn(x, y, src, dst) for every
    // pixel of the box that the region holds, src pointing into Bits and dst into the result;
    // the progress rule after each row; Progress(100) at the end.
    template <class Fn> PixelArray standardLoop(int32_t margin, Fn&& fn);
    // The same handing over whole runs: fn(y, x0, x1, out) for each run of pixels x0..x1 of
    // row y that the region holds.
    template <class Fn> PixelArray spanLoop(int32_t margin, Fn&& fn);

    // Visits the box as span(y, x0, x1) runs and applies the progress rule after each row.
    // OrderFree members, whose pixels do not depend on the visiting order, go through it in
    // tiles, so sources far apart in the picture (a turn) stay in cache; the progress rule
    // still runs once per row, in order, after each band of rows.
    template <bool OrderFree, class Span> void visitBox(const ProcessingBox& b, Span&& span) {
        constexpr int32_t kBand = OrderFree ? 32 : 1, kTile = 64;
        for (int32_t y0 = b.yFirst; y0 <= b.yLast; y0 += kBand) {
            const int32_t y1 = std::min(b.yLast, y0 + (kBand - 1));
            if constexpr (OrderFree) {
                for (int32_t x0 = b.xFirst; x0 <= b.xLast; x0 += kTile) {
                    const int32_t x1 = std::min(b.xLast, x0 + (kTile - 1));
                    for (int32_t y = y0; y <= y1; ++y) span(y, x0, x1);
                }
            } else {
                span(y0, b.xFirst, b.xLast);
            }
            for (int32_t y = y0; y <= y1; ++y) rowProgress(y);
        }
    }

    // The region test on the source pixel (warps, rotation, glass): fn(x, y, sx, sy) gives the
    // source position and returns false when none could be computed (a coordinate that does
    // not convert): such a pixel keeps its copy even under cleanBack, so no value is ever
    // carried over from another pixel or call. Where the region holds the source, blue, green
    // and red come from it; elsewhere cleanBack blackens them. Channel 3 is always kept.
    template <bool OrderFree = false, class Fn> PixelArray sourceLoop(bool cleanBack, Fn&& fn) {
        PixelArray out = Bits_;
        SetRegionBounds(0);
        const RegionMask mask = currentMask();
        const ProcessingBox b = Box;
        if (!Bits_.isNull()) {
            const uint8_t* src = Bits_.data();
            const ptrdiff_t stride = Bits_.stride();
            visitBox<OrderFree>(b, [&](int32_t y, int32_t x0, int32_t x1) {
                uint8_t* d = out.pixel(x0, y);
                for (int32_t x = x0; x <= x1; ++x, d += 4) {
                    int32_t sx = 0, sy = 0;
                    if (!fn(x, y, sx, sy)) continue;
                    if (mask.contains(sx, sy)) {
                        const uint8_t* s = src + ptrdiff_t(sy + 2) * stride + ptrdiff_t(sx + 2) * 4;
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    } else if (cleanBack) {
                        d[0] = d[1] = d[2] = 0;
                    }
                }
            });
        }
        raiseProgress(100);
        return out;
    }

    // Whole picture: fn(x, y, src, dst) for every picture pixel, no region; progress per row.
    template <class Fn> PixelArray wholeLoop(Fn&& fn);

    // A copy of Bits and Progress(100): the answer to arguments that cannot be applied.
    PixelArray unchanged() {
        raiseProgress(100);
        return Bits_;
    }

    // Sets the fields for a new array and takes it as Bits.
    void adoptBits(PixelArray&& px);

    PixelArray Bits_;
    int32_t LastX = 0;
    int32_t LastY = 0;
    Rect ImageRect{};
    HRGN RegionHandle = 0;
    ProcessingBox Box{};
    uint32_t LastProgressTick = 0;
};

// ---- loop templates ----

template <class Fn> PixelArray cBitFilter::spanLoop(int32_t margin, Fn&& fn) {
    PixelArray out = Bits_;
    SetRegionBounds(margin);
    const RegionMask mask = currentMask();
    const ProcessingBox b = Box;
    const bool any = !Bits_.isNull() && !mask.empty();
    // Rows the region misses still run, empty, so the progress rule behaves as the loop would.
    for (int32_t y = b.yFirst; y <= b.yLast; ++y) {
        if (any)
            mask.forSpans(y, b.xFirst, b.xLast,
                          [&](int32_t x0, int32_t x1) { fn(y, x0, x1, out); });
        rowProgress(y);
    }
    raiseProgress(100);
    return out;
}

template <class Fn> PixelArray cBitFilter::standardLoop(int32_t margin, Fn&& fn) {
    return spanLoop(margin, [&](int32_t y, int32_t x0, int32_t x1, PixelArray& out) {
        const uint8_t* s = Bits_.pixel(x0, y);
        uint8_t* d = out.pixel(x0, y);
        for (int32_t x = x0; x <= x1; ++x, s += 4, d += 4) fn(x, y, s, d);
    });
}
template <class Fn> PixelArray cBitFilter::wholeLoop(Fn&& fn) {
    PixelArray out = Bits_;
    if (!Bits_.isNull()) {
        const int32_t w = Bits_.width(), h = Bits_.height();
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = Bits_.pixel(0, y);
            uint8_t* d = out.pixel(0, y);
            for (int32_t x = 0; x < w; ++x, s += 4, d += 4) fn(x, y, s, d);
            rowProgress(y);
        }
    }
    raiseProgress(100);
    return out;
}

} // namespace tl
