/*
 * cGradient is a drawing surface over a DeviceContext. Init either attaches to a caller's context
 * or builds a black RGB32 image with a context of its own, then copies colours, background mode
 * and font from an optional parent context. The drawing methods forward to the tl:: primitives and
 * fill in defaults: a right or bottom below left or top means the full width or height, a zero
 * blit size means the surface size, and a null destination means the parent context. Pens, brushes
 * and fonts the surface creates stay selected, and the first object each one displaced is
 * remembered so Destroy can put it back before releasing them.
 */
#include "ui/gradient_surface.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"
#include "platform/qt/edge.h"
#include "platform/qt/frame_control.h"
#include "platform/qt/metafile.h"
#include "platform/qt/raster.h"
#include "platform/qt/text_out.h"
#include "ui/colour_models.h"

#include <QGuiApplication>
#include <QPainter>

namespace tl {
namespace {

// Point and pixel conversions assume 96 dots per inch, so 12 points is 16 pixels.
constexpr int kDpi = 96;

Bitmap32 copyOf(const DeviceContext& dc, int32_t w, int32_t h) {
    // A new bitmap starts black; the surface's pixels are copied over the part they cover.
    Bitmap32 out(w, h);
    if (out.empty() || !dc.image || dc.image->isNull()) return out;
    const QImage& img = *dc.image;
    // Only the overlap is copied. For a 100×50 bitmap over an 80×60 image, columns 80–99 stay
    // black.
    const int32_t cw = std::min(w, int32_t(img.width())), ch = std::min(h, int32_t(img.height()));
    for (int32_t y = 0; y < ch; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* dst = out.row(y);
        for (int32_t x = 0; x < cw; ++x, dst += 4) {
            // The bytes are stored blue, green, red, with the fourth byte zero.
            dst[0] = uint8_t(qBlue(src[x]));
            dst[1] = uint8_t(qGreen(src[x]));
            dst[2] = uint8_t(qRed(src[x]));
            dst[3] = 0;
        }
    }
    return out;
}

// A pixel count outside the int32 range gives 0.
int32_t pixelsOf(double himetric) {
    return toInt32(HimetricToPixels(himetric)).value_or(0);
}

} // namespace

// Returns the first of black, 0x0000FF and 0xFF0000 that equals neither colour. With shadow 0 and
// highlight 0x0000FF, the result is 0xFF0000.
COLORREF disabledMarkerColor(COLORREF shadow, COLORREF highlight) {
    for (const COLORREF c : {COLORREF(0x000000), COLORREF(0x0000FF), COLORREF(0xFF0000)})
        if (c != shadow && c != highlight) return c;
    return 0xFF0000;
}

cGradient::~cGradient() {
    Destroy();
}

int32_t cGradient::FontHeight() const {
    if (!dc_) return 0;
    return GetTextMetrics(dc_->font).height;
}

std::optional<FontObject> cGradient::Font() const {
    if (!dc_ || !dc_->font) return std::nullopt;
    const TextMetrics tm = GetTextMetrics(dc_->font);
    FontObject f;
    f.name = QString::fromLatin1(dc_->font->logFont.faceName.substr(0, 78).c_str());
    // A weight of 400 or more counts as bold here; the explicit weight set below overrides it.
    f.setBold(tm.weight >= 400);
    f.charset = tm.charset;
    f.italic = tm.italic;
    f.strikethrough = tm.struckOut;
    f.underline = tm.underlined;
    f.weight = int16_t(tm.weight); // set after Bold, so the weight decides
    // Points are (height − internal leading) × 72 / vertical DPI. With height 16, leading 3 and
    // DPI 96, that is 13 × 72 / 96 = 9.75 points.
    f.setSize(double(tm.height - tm.internalLeading) * 72.0 / tm.digitizedAspectY);
    return f;
}

void cGradient::setFont(const FontObject& font) {
    if (!dc_) return;
    LogFont lf;
    // The face-name field holds 31 characters and its terminating zero; longer names are cut.
    lf.faceName = font.name.toLatin1().left(31).toStdString();
    lf.charset = uint8_t(font.charset & 0xFF);
    lf.italic = font.italic;
    lf.underline = font.underline;
    lf.strikeOut = font.strikethrough;
    lf.weight = font.weight;
    // The pixel height is stored negated: 9 points gives −12.
    lf.height = -toInt32(font.size() * kDpi / 72.0).value_or(0);
    // A font from an earlier setFont is deselected by reselecting the displaced font before it is
    // released. displacedFont_ therefore keeps the font selected before the surface's first
    // setFont.
    if (createdFont_) {
        dc_->selectFont(displacedFont_);
        displacedFont_.reset();
        createdFont_.reset();
    }
    createdFont_ = CreateFontIndirect(lf);
    displacedFont_ = dc_->selectFont(createdFont_);
}

COLORREF cGradient::ForeColor() const {
    return dc_ ? dc_->textColor : 0;
}
void cGradient::setForeColor(uint32_t color) {
    if (dc_) dc_->textColor = translateColorOrBlack(TranslateColor(color));
}
COLORREF cGradient::BackColor() const {
    return dc_ ? dc_->bkColor : 0;
}
void cGradient::setBackColor(uint32_t color) {
    if (dc_) dc_->bkColor = translateColorOrBlack(TranslateColor(color));
}
int32_t cGradient::BackStyle() const {
    return dc_ ? dc_->bkMode : 0;
}
void cGradient::setBackStyle(int32_t mode) {
    // Any mode other than TRANSPARENT or OPAQUE is ignored, and the old mode is kept.
    if (dc_ && (mode == TRANSPARENT || mode == OPAQUE)) dc_->bkMode = mode;
}
int32_t cGradient::DrawMode() const {
    return dc_ ? dc_->rop2 : 0;
}
void cGradient::setDrawMode(int32_t rop2) {
    // A raster operation outside R2_BLACK..R2_WHITE is ignored.
    if (dc_ && rop2 >= R2_BLACK && rop2 <= R2_WHITE) dc_->rop2 = rop2;
}

// The pattern brush is made once and kept until Destroy. If it cannot be made, the stock dark grey
// brush is used instead.
HBRUSH cGradient::DotBrush() {
    if (!dc_) return {};
    if (!dotBrush_) {
        // A one-pixel checkerboard: rows alternate 10101010 and 01010101.
        PatternBrush pattern;
        for (int i = 0; i < 8; ++i) pattern.rows[std::size_t(i)] = (i % 2 == 0) ? 0xAA : 0x55;
        dotBrush_ = CreatePatternBrush(pattern);
        if (!dotBrush_) dotBrush_ = GetStockBrush(DKGRAY_BRUSH);
    }
    return dotBrush_;
}

void cGradient::setBrush(HBRUSH h) {
    if (!dc_) return;
    // The brush already selected stays as it is: deleting it would leave nothing selected.
    if (h && h == brush_ && dc_->brush == h) return;
    // Trace: setBrush(A) over the original brush O remembers O and keeps A. setBrush(B) deselects
    // A, which equals brush_ and is released. setBrush({}) reselects O, releases B and leaves
    // brush_ empty.
    HBRUSH previous;
    if (h) {
        previous = dc_->selectBrush(h);
        if (!displacedBrush_) displacedBrush_ = previous;
    } else if (displacedBrush_) {
        previous = dc_->selectBrush(displacedBrush_);
        displacedBrush_.reset();
    }
    // The surface owns the brushes handed to it; dropping the last reference deletes one.
    if (previous && previous == brush_ && previous != dotBrush_) brush_.reset();
    brush_ = std::move(h);
}

void cGradient::setPen(HPEN h) {
    if (!dc_) return;
    if (h && h == pen_ && dc_->pen == h) return;
    HPEN previous;
    if (h) {
        previous = dc_->selectPen(h);
        if (!displacedPen_) displacedPen_ = previous;
    } else if (displacedPen_) {
        previous = dc_->selectPen(displacedPen_);
        displacedPen_.reset();
    }
    // This mirrors setBrush. Pens have no cached pen to exclude.
    if (previous && previous == pen_) pen_.reset();
    pen_ = std::move(h);
}

PicturePtr cGradient::IMAGE() const {
    if (!dc_) return {};
    // Takes a width_×height_ snapshot as a bitmap picture; any part the image does not cover is
    // black.
    return BitmapToPicture(copyOf(*dc_, width_, height_));
}

FontObject cGradient::SystemIconFont() const {
    // Without an application object, a default QFont is used.
    const QFont app = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
    const int32_t px = app.pixelSize() > 0 ? app.pixelSize()
                                           : toInt32(app.pointSizeF() * kDpi / 72.0).value_or(12);
    const int32_t height = -px;
    FontObject f;
    f.name = app.family();
    f.setBold(app.weight() >= 400);
    f.charset = 0;
    f.italic = app.italic();
    f.strikethrough = app.strikeOut();
    f.underline = app.underline();
    f.weight = int16_t(app.weight());
    // This converts back to points: 9 points gives 12 px, then height −12, then 12 × 72 / 96 = 9
    // points.
    f.setSize(double(height) * -72.0 / kDpi);
    return f;
}

DeviceContext* cGradient::Init(int32_t pixelWidth, int32_t pixelHeight, DeviceContext* parentDC,
                               DeviceContext* memoryDC) {
    // Initialising again first releases everything from the previous Init and restores that
    // context's selections.
    if (dc_) Destroy();
    width_ = pixelWidth;
    height_ = pixelHeight;
    referenceDC_ = parentDC;
    // An attached context is drawn into directly; Destroy later lets go of it without deleting it.
    if (memoryDC) {
        dc_ = memoryDC;
    } else {
        // A new compatible bitmap is black; a size the image cannot have gives an empty one.
        ownedBitmap_ = std::make_unique<QImage>();
        if (pixelWidth > 0 && pixelHeight > 0 && pixelWidth <= 32767 && pixelHeight <= 32767) {
            *ownedBitmap_ = QImage(pixelWidth, pixelHeight, QImage::Format_RGB32);
            if (!ownedBitmap_->isNull()) ownedBitmap_->fill(0xFF000000u);
        }
        // The context is built on ownedBitmap_, which must outlive it; Destroy releases the
        // context first.
        ownDC_ = std::make_unique<DeviceContext>(ownedBitmap_.get());
        dc_ = ownDC_.get();
    }
    if (parentDC) {
        dc_->bkColor = parentDC->bkColor;
        dc_->textColor = parentDC->textColor;
        dc_->bkMode = parentDC->bkMode;
        const TextMetrics tm = GetTextMetrics(parentDC->font);
        FontObject f;
        f.setBold(tm.weight > 400);
        f.charset = tm.charset;
        f.italic = tm.italic;
        f.name = parentDC->font
                     ? QString::fromLatin1(parentDC->font->logFont.faceName.substr(0, 78).c_str())
                     : QString();
        f.strikethrough = tm.struckOut;
        f.underline = tm.underlined;
        f.weight = int16_t(tm.weight);
        // Unlike Font, this size keeps the internal leading: height 16 at DPI 96 gives 12 points.
        f.setSize(double(tm.height) / tm.digitizedAspectY * 72.0);
        // setFont creates a new font and selects it into this context, so the parent's own font
        // object is never selected here.
        setFont(f);
    }
    return dc_;
}

void cGradient::Destroy() {
    if (!dc_) return;
    // Displaced objects go back before the created ones are released, so nothing is released while
    // still selected.
    if (displacedPen_) dc_->selectPen(std::exchange(displacedPen_, {}));
    if (displacedBrush_) dc_->selectBrush(std::exchange(displacedBrush_, {}));
    if (displacedFont_) dc_->selectFont(std::exchange(displacedFont_, {}));
    pen_.reset();
    brush_.reset();
    dotBrush_.reset();
    createdFont_.reset();
    // An attached surface lets go of its caller's device context too, so nothing later draws
    // through a context that may be gone.
    dc_ = nullptr;
    ownDC_.reset();
    ownedBitmap_.reset();
}

// Example: (0, 0, −1, −1) on a 100×50 surface gives (0, 0, 100, 50).
Rect cGradient::withDefaults(int32_t l, int32_t t, int32_t r, int32_t b) const {
    return {l, t, r < l ? width_ : r, b < t ? height_ : b};
}

// A colour other than kNoColor makes a new solid brush; otherwise the handle passed in is used.
// When the result is empty, callers draw nothing.
HBRUSH cGradient::brushFor(uint32_t color, const HBRUSH& handle) const {
    if (color != kNoColor) return CreateSolidBrush(TranslateColor(color));
    return handle;
}

void cGradient::Cls(uint32_t clrFill, const HBRUSH& hbrFill) {
    FillRect(0, 0, width_, height_, clrFill, hbrFill);
}

void cGradient::FillRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                         uint32_t clrFill, const HBRUSH& hbrFill) {
    if (!dc_) return;
    const HBRUSH b = brushFor(clrFill, hbrFill);
    if (b) tl::FillRect(*dc_, withDefaults(leftX, topY, rightX, bottomY), *b);
}

void cGradient::DrawEdge(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                         uint32_t edge, uint32_t flags) {
    if (!dc_ || !dc_->image || dc_->image->isNull()) return;
    Rect rc = withDefaults(leftX, topY, rightX, bottomY);
    QPainter p(dc_->image);
    const Rect b = dc_->drawBounds();
    // Drawing goes through a QPainter on the image, clipped to the context's drawBounds.
    p.setClipRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
    tl::DrawEdge(p, rc, edge, flags);
}

void cGradient::DrawFrameControl(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                                 uint32_t type, uint32_t style) {
    if (!dc_) return;
    tl::DrawFrameControl(*dc_, withDefaults(leftX, topY, rightX, bottomY), type, style);
}

void cGradient::FrameRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                          uint32_t clrFill, const HBRUSH& hbrFill) {
    if (!dc_) return;
    const HBRUSH b = brushFor(clrFill, hbrFill);
    // FrameRect takes the corners as given, with no full-size defaults.
    if (b) tl::FrameRect(*dc_, {leftX, topY, rightX, bottomY}, *b);
}

void cGradient::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t clrLine,
                         HPEN hpnLine) {
    if (!dc_) return;
    // A colour overrides the pen handle. The pen stays selected afterwards and is owned by the
    // surface.
    if (clrLine != kNoColor) hpnLine = tl::CreatePen(PS_SOLID, 1, TranslateColor(clrLine));
    setPen(std::move(hpnLine));
    // A negative x1 skips the move, so the line starts wherever the previous one ended.
    if (x1 >= 0) MoveTo(*dc_, x1, y1);
    LineTo(*dc_, x2, y2);
}

void cGradient::BitBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                       int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t dwRop) {
    if (!dc_) return;
    // A null destination falls back to the parent context given to Init; if there is none, nothing
    // is drawn.
    DeviceContext* dest = hdcDest ? hdcDest : referenceDC_;
    if (!dest) return;
    tl::BitBlt(*dest, xDest, yDest, nWidth ? nWidth : width_, nHeight ? nHeight : height_,
               dc_->image, xSrc, ySrc, dwRop);
}

void cGradient::StretchBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                           int32_t nHeight, int32_t xSrc, int32_t ySrc, int32_t nSrcWidth,
                           int32_t nSrcHeight, uint32_t dwRop) {
    if (!dc_) return;
    DeviceContext* dest = hdcDest ? hdcDest : referenceDC_;
    if (!dest) return;
    tl::StretchBlt(*dest, xDest, yDest, nWidth ? nWidth : width_, nHeight ? nHeight : height_,
                   dc_->image, xSrc, ySrc, nSrcWidth ? nSrcWidth : width_,
                   nSrcHeight ? nSrcHeight : height_, dwRop);
}

void cGradient::TransBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                         int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t clrMask) {
    if (!dc_ || !dc_->image) return;
    DeviceContext* dest = hdcDest ? hdcDest : referenceDC_;
    if (!dest) return;
    // Source pixels of the translated key colour are left out of the copy.
    const COLORREF key = translateColorOrBlack(TranslateColor(clrMask));
    TransparentBlt(*dest, xDest, yDest, nWidth ? nWidth : width_, nHeight ? nHeight : height_,
                   *dc_->image, xSrc, ySrc, key);
}

void cGradient::DisabledBlt(DeviceContext* hdcDest, int32_t xDest, int32_t yDest, int32_t nWidth,
                            int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t clrMask,
                            uint32_t clrHighlight, uint32_t clrShadow) {
    if (!dc_ || !dc_->image) return;
    DeviceContext* dest = hdcDest ? hdcDest : referenceDC_;
    if (!dest) return;
    drawDisabledImage(*dest, xDest, yDest, nWidth ? nWidth : width_, nHeight ? nHeight : height_,
                      *dc_->image, xSrc, ySrc, clrMask, clrHighlight, clrShadow);
}

void cGradient::drawDisabledImage(DeviceContext& dest, int32_t xDest, int32_t yDest, int32_t w,
                                  int32_t h, const QImage& src, int32_t xSrc, int32_t ySrc,
                                  uint32_t clrMask, uint32_t clrHighlight,
                                  uint32_t clrShadow) const {
    // Sizes outside 1..32767 draw nothing.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return;
    const COLORREF shadow = translateColorOrBlack(clrShadow);
    const COLORREF highlight = translateColorOrBlack(clrHighlight);
    const COLORREF key = translateColorOrBlack(clrMask);
    // The source on white with the key colour see-through: key pixels count as light.
    QImage shapes(w, h, QImage::Format_RGB32);
    if (shapes.isNull()) return;
    // A white key would vanish on a white background. In that case the background is black and the
    // source is copied whole, so its white key pixels still count as light.
    shapes.fill(key == 0xFFFFFF ? 0xFF000000u : 0xFFFFFFFFu);
    {
        DeviceContext sdc(&shapes);
        if (key == 0xFFFFFF)
            tl::BitBlt(sdc, 0, 0, w, h, &src, xSrc, ySrc, SRCCOPY);
        else
            TransparentBlt(sdc, 0, 0, w, h, src, xSrc, ySrc, key);
    }
    // Dark pixels are those nearer black than white; they are embossed.
    std::vector<uint8_t> dark(std::size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shapes.constScanLine(y));
        for (int32_t x = 0; x < w; ++x)
            dark[std::size_t(y) * w + x] = qRed(row[x]) + qGreen(row[x]) + qBlue(row[x]) < 383;
    }
    QImage output(w, h, QImage::Format_RGB32);
    output.fill(0xFF000000u);
    {
        DeviceContext odc(&output);
        // The output starts as the destination area, so light pixels leave what was already drawn
        // there.
        tl::BitBlt(odc, 0, 0, w, h, dest.image, xDest, yDest, SRCCOPY);
    }
    const QRgb hi = bgrToQRgb(highlight), sh = bgrToQRgb(shadow);
    // Each dark pixel first puts the highlight one pixel down and right; the loops stop one short
    // so that offset stays inside. Shadows then overwrite the dark pixels themselves. A dark pixel
    // at (2, 3) is shadow, and (3, 4) is highlight unless it is dark too.
    for (int32_t y = 0; y + 1 < h; ++y)
        for (int32_t x = 0; x + 1 < w; ++x)
            if (dark[std::size_t(y) * w + x])
                reinterpret_cast<QRgb*>(output.scanLine(y + 1))[x + 1] = hi;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (dark[std::size_t(y) * w + x]) reinterpret_cast<QRgb*>(output.scanLine(y))[x] = sh;
    tl::BitBlt(dest, xDest, yDest, w, h, &output, 0, 0, SRCCOPY);
}

int32_t cGradient::DrawText(const QString& text, int32_t& leftX, int32_t& topY, int32_t& rightX,
                            int32_t& bottomY, uint32_t dtFlags) {
    if (!dc_) return 0;
    Rect rc{leftX, topY, rightX, bottomY};
    // The rectangle goes in and out: whatever DrawTextEx leaves in it is written back to the four
    // arguments, and its result is returned.
    const int32_t h = DrawTextEx(*dc_, text, rc, dtFlags);
    leftX = rc.left;
    topY = rc.top;
    rightX = rc.right;
    bottomY = rc.bottom;
    return h;
}

void cGradient::ExtTextOut(const QString& text, int32_t leftX, int32_t topY, int32_t rightX,
                           int32_t bottomY, int32_t xOffset, int32_t yOffset, uint32_t etoFlags) {
    if (!dc_) return;
    tl::ExtTextOut(*dc_, xOffset, yOffset, etoFlags, {leftX, topY, rightX, bottomY}, text);
}

void cGradient::PaintPicture(const PicturePtr& pic, int32_t xDest, int32_t yDest, int32_t nWidth,
                             int32_t nHeight, int32_t xSrc, int32_t ySrc, uint32_t dwRop,
                             uint32_t clrMask) {
    if (!pic || pic->empty()) return;
    // The picture's himetric size gives its pixel size, which is used when no surface exists yet
    // and when a size is zero.
    const int32_t pw = pixelsOf(himetricWidth(*pic)), ph = pixelsOf(himetricHeight(*pic));
    // Without a context, the surface makes its own black bitmap at the picture's size.
    if (!dc_) Init(pw, ph);
    if (nWidth == 0) nWidth = pw;
    if (nHeight == 0) nHeight = ph;
    // kNoColor stays kNoColor, which selects the plain BitBlt with dwRop for bitmaps.
    const uint32_t key = TranslateColor(clrMask);
    switch (pic->kind) {
    case PictureKind::Icon:
        // Icons ignore both the raster operation and the mask colour.
        DrawIcon(*dc_, xDest, yDest, pic->bitmap, nWidth, nHeight);
        break;
    case PictureKind::Bitmap: {
        const QImage src = toQImage(pic->bitmap);
        if (key != kNoColor)
            TransparentBlt(*dc_, xDest, yDest, nWidth, nHeight, src, xSrc, ySrc, key);
        else
            tl::BitBlt(*dc_, xDest, yDest, nWidth, nHeight, &src, xSrc, ySrc, dwRop);
        break;
    }
    case PictureKind::Metafile:
    case PictureKind::EnhMetafile: {
        if (!dc_->image || dc_->image->isNull()) break;
        QPainter p(dc_->image);
        const Rect b = dc_->drawBounds();
        p.setClipRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
        // Metafiles are scaled into the destination rectangle, clipped to the draw bounds; any
        // other picture kind draws nothing.
        playMetafile(p, *pic, QRectF(xDest, yDest, nWidth, nHeight));
        break;
    }
    default:
        break;
    }
}

void cGradient::PaintDisabledPicture(const PicturePtr& pic, int32_t xDest, int32_t yDest,
                                     int32_t nWidth, int32_t nHeight, int32_t xSrc, int32_t ySrc,
                                     uint32_t clrMask, uint32_t clrHighlight, uint32_t clrShadow) {
    if (!pic || pic->empty()) return;
    const int32_t pw = pixelsOf(himetricWidth(*pic)), ph = pixelsOf(himetricHeight(*pic));
    if (!dc_) Init(pw, ph);
    if (nWidth == 0) nWidth = pw;
    if (nHeight == 0) nHeight = ph;
    // The picture is first painted plainly onto a temporary surface filled with the mask colour,
    // and then embossed from there with that colour as the key. With kNoColor as the mask, nothing
    // is filled and the temporary surface stays black.
    cGradient temp;
    temp.Init(nWidth, nHeight);
    temp.Cls(clrMask, {});
    // xSrc and ySrc apply only here, so the embossing reads the temporary surface from (0, 0).
    temp.PaintPicture(pic, 0, 0, nWidth, nHeight, xSrc, ySrc, SRCCOPY, kNoColor);
    if (temp.hdc() && temp.hdc()->image)
        drawDisabledImage(*dc_, xDest, yDest, nWidth, nHeight, *temp.hdc()->image, 0, 0, clrMask,
                          clrHighlight, clrShadow);
}

PicturePtr cGradient::ExtractIcon(uint32_t clrMask) const {
    if (!dc_) return {};
    Bitmap32 icon = copyOf(*dc_, width_, height_);
    // Pixels equal to clrMask become black with the mask byte set; all others keep a fourth byte
    // of 0. With clrMask 0x0000FF, pure red pixels become the mask.
    for (int32_t y = 0; y < icon.height; ++y) {
        uint8_t* px = icon.row(y);
        for (int32_t x = 0; x < icon.width; ++x, px += 4) {
            const uint32_t c = px[0] << 16 | px[1] << 8 | px[2]; // back to 0x00BBGGRR
            // The mask colour is compared as given: only a plain colour can match a pixel.
            if (c == clrMask) {
                px[0] = px[1] = px[2] = 0;
                px[3] = kIconMaskSet;
            }
        }
    }
    return IconToPicture(std::move(icon));
}

PicturePtr cGradient::BitmapToPicture(Bitmap32 bmp) {
    return makeBitmapPicture(std::move(bmp));
}

PicturePtr cGradient::IconToPicture(Bitmap32 icon) {
    return makeIconPicture(std::move(icon));
}

uint32_t cGradient::TranslateColor(uint32_t color) const {
    // kNoColor passes through unchanged; every other value goes through translateColorOrBlack.
    if (color == kNoColor) return kNoColor;
    return translateColorOrBlack(color);
}

int32_t cGradient::TextWidth(const QString& text) const {
    if (!dc_) return 0;
    return GetTextExtent(*dc_, text).width();
}

int32_t cGradient::TextHeight(const QString& text) const {
    if (!dc_) return 0;
    return GetTextExtent(*dc_, text).height();
}

// Example: (10, 20, 0, 5) becomes (0, 5, 10, 20).
void cGradient::NormalizeRect(int32_t& leftX, int32_t& topY, int32_t& rightX, int32_t& bottomY) {
    if (bottomY < topY) std::swap(topY, bottomY);
    if (rightX < leftX) std::swap(leftX, rightX);
}

void cGradient::SetClipRect(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY) {
    if (!dc_) return;
    // A negative left clears the clip; any other rectangle is normalised and then set.
    if (leftX < 0) {
        dc_->clip.reset();
        return;
    }
    NormalizeRect(leftX, topY, rightX, bottomY);
    dc_->clip = Rect{leftX, topY, rightX, bottomY};
}

void cGradient::SetDIBits(int32_t xDest, int32_t yDest, int32_t nWidth, int32_t nHeight,
                          const std::vector<uint8_t>& bits, uint32_t dwRop) {
    if (!dc_) return;
    // The whole buffer is passed along with its byte count.
    SetDIBits24(*dc_, xDest, yDest, nWidth, nHeight, bits.data(), bits.size(), dwRop);
}

HBRUSH cGradient::CreateBrush(uint32_t clrFill, int32_t lStyle, int32_t lHatch) const {
    // The brush is only created, not selected or kept. Rectangle hands such a brush to setBrush,
    // which takes ownership of it.
    return CreateBrushIndirect(lStyle, TranslateColor(clrFill), lHatch);
}

HPEN cGradient::CreatePen(uint32_t clrOutline, int32_t lStyle, int32_t lWidth) const {
    return tl::CreatePen(lStyle, lWidth, TranslateColor(clrOutline));
}

void cGradient::Rectangle(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                          uint32_t clrFill, const HBRUSH& hbrFill, uint32_t clrOutline,
                          const HPEN& hpnOutline) {
    if (!dc_) return;
    // The colours override the handles. An empty brush or pen leaves the one already selected in
    // place, and the chosen ones stay selected afterwards.
    HBRUSH b = brushFor(clrFill, hbrFill);
    HPEN p = clrOutline != kNoColor ? tl::CreatePen(PS_SOLID, 1, TranslateColor(clrOutline))
                                    : hpnOutline;
    if (b) setBrush(std::move(b));
    if (p) setPen(std::move(p));
    const Rect r = withDefaults(leftX, topY, rightX, bottomY);
    tl::Rectangle(*dc_, r.left, r.top, r.right, r.bottom);
}

void cGradient::DrawEllipse(int32_t leftX, int32_t topY, int32_t rightX, int32_t bottomY,
                            uint32_t clrOutline, const HPEN& hpnOutline) {
    if (!dc_) return;
    HPEN p = clrOutline != kNoColor ? tl::CreatePen(PS_SOLID, 1, TranslateColor(clrOutline))
                                    : hpnOutline;
    if (p) setPen(std::move(p));
    const Rect r = withDefaults(leftX, topY, rightX, bottomY);
    // Only the outline is drawn; no brush is involved.
    EllipseOutline(*dc_, r.left, r.top, r.right, r.bottom);
}

void cGradient::SetPixel(int32_t x, int32_t y, uint32_t color) {
    if (dc_) tl::SetPixel(*dc_, x, y, translateColorOrBlack(color));
}

COLORREF cGradient::GetPixel(int32_t x, int32_t y) const {
    // Without a context, 0xFFFFFFFF is returned, which is above the 0x00BBGGRR range of a plain
    // colour.
    return dc_ ? tl::GetPixel(*dc_, x, y) : 0xFFFFFFFFu;
}

} // namespace tl
