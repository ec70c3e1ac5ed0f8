#pragma once
// cGradient: a drawing surface over one device context. Either it owns an off-screen image of
// a given size, or it attaches to a device context whose image its caller owns. Fills, frames,
// lines and blits are pixel-exact; text, frame controls and ellipses go through Qt.
#include "platform/qt/device_context.h"
#include "platform/qt/font_object.h"
#include "platform/qt/picture_qt.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tl {

// "No colour": use the handle argument instead.
constexpr uint32_t kNoColor = 0xFFFFFFFFu;

// The colour the disabled-image emboss uses for "nothing here": the first of black, red and
// blue that is neither the shadow nor the highlight colour.
COLORREF disabledMarkerColor(COLORREF shadow, COLORREF highlight);

class cGradient {
public:
    cGradient() = default;
    ~cGradient();
    cGradient(const cGradient&) = delete;
    cGradient& operator=(const cGradient&) = delete;

    DeviceContext* hdc() const { return dc_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t FontHeight() const;
    std::optional<FontObject> Font() const;
    void setFont(const FontObject& font);
    COLORREF ForeColor() const;
    void setForeColor(uint32_t color);
    COLORREF BackColor() const;
    void setBackColor(uint32_t color);
    int32_t BackStyle() const;
    void setBackStyle(int32_t mode);
    HBRUSH DotBrush();
    HBRUSH Brush() const { return brush_; }
    void setBrush(HBRUSH h);
    HPEN Pen() const { return pen_; }
    void setPen(HPEN h);
    // A new bitmap picture holding a copy of the whole surface.
    PicturePtr IMAGE() const;
    bool IsMemoryDC() const { return ownedBitmap_ != nullptr; }
    int32_t DrawMode() const;
    void setDrawMode(int32_t rop2);
    FontObject SystemIconFont() const;

    // Creates an own surface of the given size, or attaches to memoryDC when it is given.
    DeviceContext* Init(int32_t pixelWidth, int32_t pixelHeight, DeviceContext* parentDC = nullptr,
                        DeviceContext* memoryDC = nullptr);
    void Destroy();
    bool IsCreated() const { return dc_ != nullptr; }

    // Rectangles exclude their right and bottom edges; a right edge left of the left one means
    // the surface's width, a bottom edge above the top one its height.
    void Cls(uint32_t clrFill = kNoColor, const HBRUSH& hbrFill = {});
    void FillRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                  uint32_t clrFill = kNoColor, const HBRUSH& hbrFill = {});
    void DrawEdge(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY, uint32_t edge,
                  uint32_t flags);
    void DrawFrameControl(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                          uint32_t type, uint32_t style);
    // Frames the rectangle exactly as given.
    void FrameRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                   uint32_t clrFill = kNoColor, const HBRUSH& hbrFill = {});
    // A negative x1 continues from the current position; the end point is left out.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t clrLine = kNoColor,
                  HPEN hpnLine = {});
    // A null destination means the reference device context; 0 sizes mean the surface's.
    void BitBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth = 0,
                int32_t nHeight = 0, int32_t xSrc = 0, int32_t ySrc = 0, uint32_t dwRop = SRCCOPY);
    void StretchBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                    int32_t nHeight, int32_t xSrc, int32_t ySrc, int32_t nSrcWidth,
                    int32_t nSrcHeight, uint32_t dwRop = SRCCOPY);
    void TransBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                  int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t clrMask);
    void DisabledBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                     int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t clrMask,
                     uint32_t clrHighlight, uint32_t clrShadow);
    // Draws (or with DT_CALCRECT measures) the text; the rectangle comes back as drawn.
    int32_t DrawText(const QString& text, int32_t& leftX, int32_t& topY, int32_t& rightX,
                     int32_t& bottomY, uint32_t dtFlags);
    void ExtTextOut(const QString& text, int32_t leftX, int32_t topY, int32_t rightX,
                    int32_t bottomY, int32_t xOffset, int32_t yOffset, uint32_t etoFlags);
    void PaintPicture(const PicturePtr& pic, int32_t xDest, int32_t yDest, int32_t nWidth = 0,
                      int32_t nHeight = 0, int32_t xSrc = 0, int32_t ySrc = 0,
                      uint32_t dwRop = SRCCOPY, uint32_t clrMask = kNoColor);
    void PaintDisabledPicture(const PicturePtr& pic, int32_t xDest, int32_t yDest, int32_t nWidth,
                              int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t clrMask,
                              uint32_t clrHighlight, uint32_t clrShadow);
    // An icon of the whole surface in which pixels of clrMask are transparent.
    PicturePtr ExtractIcon(uint32_t clrMask) const;
    static PicturePtr BitmapToPicture(Bitmap32 bmp);
    static PicturePtr IconToPicture(Bitmap32 icon);
    // -1 stays -1; a colour that cannot be translated is black.
    uint32_t TranslateColor(uint32_t color) const;
    int32_t TextWidth(const QString& text) const;
    int32_t TextHeight(const QString& text) const;
    static void NormalizeRect(int32_t& leftX, int32_t& topY, int32_t& rightX, int32_t& bottomY);
    // A negative left edge removes the clipping.
    void SetClipRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY);
    // A 24-bit bottom-up buffer with rows padded to 4 bytes; nothing is drawn unless the
    // buffer holds all nHeight rows.
    void SetDIBits(int32_t xDest, int32_t yDest, int32_t nWidth, int32_t nHeight,
                   const std::vector<uint8_t>& bits, uint32_t dwRop = SRCCOPY);
    HBRUSH CreateBrush(uint32_t clrFill, int32_t lStyle, int32_t lHatch) const;
    HPEN CreatePen(uint32_t clrOutline, int32_t lStyle, int32_t lWidth) const;
    void Rectangle(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                   uint32_t clrFill = kNoColor, const HBRUSH& hbrFill = {},
                   uint32_t clrOutline = kNoColor, const HPEN& hpnOutline = {});
    void DrawEllipse(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                     uint32_t clrOutline = kNoColor, const HPEN& hpnOutline = {});
    void SetPixel(int32_t x, int32_t y, uint32_t color);
    COLORREF GetPixel(int32_t x, int32_t y) const;

private:
    Rect withDefaults(int32_t l, int32_t t, int32_t r, int32_t b) const;
    HBRUSH brushFor(uint32_t color, const HBRUSH& handle) const;
    void drawDisabledImage(DeviceContext& dest, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                           const QImage& src, int32_t xSrc, int32_t ySrc, uint32_t clrMask,
                           uint32_t clrHighlight, uint32_t clrShadow) const;

    DeviceContext* dc_ = nullptr;
    std::unique_ptr<QImage> ownedBitmap_;
    std::unique_ptr<DeviceContext> ownDC_;
    int32_t width_ = 0, height_ = 0;
    DeviceContext* referenceDC_ = nullptr;
    HFONT createdFont_, displacedFont_;
    HBRUSH brush_, displacedBrush_, dotBrush_;
    HPEN pen_, displacedPen_;
};

} // namespace tl
