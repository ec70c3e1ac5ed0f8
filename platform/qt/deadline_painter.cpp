/*
 * Bounds a painter's work by time. A paint engine passes every state change on to an inner painter
 * it opens on the image, but passes a drawing call on only while the deadline has not passed; once
 * one call finds it passed, it drops every call that follows. The device owns that single engine,
 * hands it to any painter that asks, and reports the image's metrics, so a painter opened on the
 * device sees the image's size and resolution. The image must outlive the device and the engine,
 * which hold it by reference.
 */
#include "platform/qt/deadline_painter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace tl {

// Passes the painter's state and drawing calls on to a painter over the image. The engine
// claims every feature, so the painter hands it primitives untransformed with the transform as
// state, as it does for a recording device.
class DeadlinePaintEngine : public QPaintEngine {
public:
    DeadlinePaintEngine(QImage& image, std::chrono::steady_clock::time_point deadline)
        : QPaintEngine(QPaintEngine::AllFeatures), image_(image), deadline_(deadline) {}

    bool expired() const { return expired_; }

    // The device passed in is ignored: the inner painter is opened on the image itself, and its
    // result is what begin reports. end closes it again.
    bool begin(QPaintDevice*) override { return inner_.begin(&image_); }
    bool end() override { return inner_.end(); }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are copied, so the inner painter keeps any state that has not
    // changed since the last call.
    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyPen) inner_.setPen(s.pen());
        if (f & DirtyBrush) inner_.setBrush(s.brush());
        if (f & DirtyBrushOrigin) inner_.setBrushOrigin(s.brushOrigin());
        if (f & DirtyFont) inner_.setFont(s.font());
        if (f & DirtyBackground) inner_.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode) inner_.setBackgroundMode(s.backgroundMode());
        // The transform before the clip: a clip is given in the coordinates of its own time.
        if (f & DirtyTransform) inner_.setTransform(s.transform());
        if (f & DirtyClipRegion) inner_.setClipRegion(s.clipRegion(), s.clipOperation());
        if (f & DirtyClipPath) inner_.setClipPath(s.clipPath(), s.clipOperation());
        if (f & DirtyClipEnabled) inner_.setClipping(s.isClipEnabled());
        // setRenderHints with true only adds hints, so every hint now on is cleared first and then
        // the new set is applied. Without the clearing, a hint switched off on the outer painter
        // would stay on inside.
        if (f & DirtyHints) {
            inner_.setRenderHints(inner_.renderHints(), false);
            inner_.setRenderHints(s.renderHints(), true);
        }
        if (f & DirtyCompositionMode) inner_.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity) inner_.setOpacity(s.opacity());
    }

    void drawRects(const QRect* r, int n) override {
        if (inTime()) inner_.drawRects(r, n);
    }
    void drawRects(const QRectF* r, int n) override {
        if (inTime()) inner_.drawRects(r, n);
    }
    void drawLines(const QLine* l, int n) override {
        if (inTime()) inner_.drawLines(l, n);
    }
    void drawLines(const QLineF* l, int n) override {
        if (inTime()) inner_.drawLines(l, n);
    }
    void drawEllipse(const QRectF& r) override {
        if (inTime()) inner_.drawEllipse(r);
    }
    void drawEllipse(const QRect& r) override {
        if (inTime()) inner_.drawEllipse(r);
    }
    void drawPath(const QPainterPath& path) override {
        if (inTime()) inner_.drawPath(path);
    }
    void drawPoints(const QPointF* p, int n) override {
        if (inTime()) inner_.drawPoints(p, n);
    }
    void drawPoints(const QPoint* p, int n) override {
        if (inTime()) inner_.drawPoints(p, n);
    }
    void drawPolygon(const QPointF* p, int n, PolygonDrawMode mode) override {
        if (!inTime()) return;
        // Polyline mode draws the points as an open line. Winding mode fills by winding, and every
        // other mode, convex included, fills odd-even.
        if (mode == PolylineMode)
            inner_.drawPolyline(p, n);
        else
            inner_.drawPolygon(p, n, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawPolygon(const QPoint* p, int n, PolygonDrawMode mode) override {
        if (!inTime()) return;
        if (mode == PolylineMode)
            inner_.drawPolyline(p, n);
        else
            inner_.drawPolygon(p, n, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        if (inTime()) inner_.drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override {
        if (inTime()) inner_.drawTiledPixmap(r, pm, s);
    }
    void drawImage(const QRectF& r, const QImage& im, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override {
        if (inTime()) inner_.drawImage(r, im, sr, flags);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        if (inTime()) inner_.drawTextItem(p, item);
    }

private:
    // The flag sticks. Calls before the deadline pass; the first call at or after it is dropped
    // and sets the flag; later calls return without reading the clock again.
    bool inTime() {
        if (!expired_ && std::chrono::steady_clock::now() >= deadline_) expired_ = true;
        return !expired_;
    }

    QImage& image_;
    const std::chrono::steady_clock::time_point deadline_;
    QPainter inner_;
    bool expired_ = false;
};

DeadlinePaintDevice::DeadlinePaintDevice(QImage& image,
                                         std::chrono::steady_clock::time_point deadline)
    : image_(image), engine_(std::make_unique<DeadlinePaintEngine>(image, deadline)) {}

// Defined here, where DeadlinePaintEngine is a complete type, so the unique_ptr can delete it.
DeadlinePaintDevice::~DeadlinePaintDevice() = default;

bool DeadlinePaintDevice::expired() const {
    return engine_->expired();
}

QPaintEngine* DeadlinePaintDevice::paintEngine() const {
    return engine_.get();
}

// Each metric comes straight from the image; a metric not listed gives 0.
int DeadlinePaintDevice::metric(PaintDeviceMetric metric) const {
    const QImage& i = image_;
    switch (metric) {
    case PdmWidth:
        return i.width();
    case PdmHeight:
        return i.height();
    case PdmWidthMM:
        return i.widthMM();
    case PdmHeightMM:
        return i.heightMM();
    case PdmNumColors:
        return i.colorCount();
    case PdmDepth:
        return i.depth();
    case PdmDpiX:
        return i.logicalDpiX();
    case PdmDpiY:
        return i.logicalDpiY();
    case PdmPhysicalDpiX:
        return i.physicalDpiX();
    case PdmPhysicalDpiY:
        return i.physicalDpiY();
    // The plain ratio is truncated, so 1.5 reports 1. The scaled metric multiplies by Qt's fixed
    // scale first, and so keeps the fraction.
    case PdmDevicePixelRatio:
        return int(i.devicePixelRatio());
    case PdmDevicePixelRatioScaled:
        return int(i.devicePixelRatio() * QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

} // namespace tl
