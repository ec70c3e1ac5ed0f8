#pragma once
// luxSlider: a whole number between Min and Max chosen by dragging a thumb picture along a
// rail, horizontally (Min at the left) or vertically (Min at the bottom). While the thumb is
// held, the shared value tip shows the value beside it. Worked with the mouse and through its
// properties; it reads no keys.
#include "platform/core/rect.h"
#include "platform/qt/property_store.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace tl {

class luxSlider : public QWidget {
    Q_OBJECT
public:
    // A new instance: the design thumb, Min 0, Max 10, Value 0, vertical.
    explicit luxSlider(QWidget* parent = nullptr);

    // Enabled is the control's own flag: a disabled slider still sees the mouse, since a
    // release over it raises Click. Hides QWidget::setEnabled on purpose.
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t color);

    // The three range setters refuse an invalid value (returning false) and change nothing.
    int32_t Max() const { return max_; }
    bool setMax(int32_t v);
    int32_t Min() const { return min_; }
    bool setMin(int32_t v);
    int32_t Value() const { return value_; }
    bool setValue(int32_t v);

    int32_t Orientation() const { return orientation_; }
    void setOrientation(int32_t v);
    int32_t RailStyle() const { return railStyle_; }
    void setRailStyle(int32_t v);
    // A null image means no picture.
    QImage SliderIcon() const { return thumb_; }
    void setSliderIcon(const QImage& picture);
    QImage RailPicture() const { return rail_; }
    void setRailPicture(const QImage& picture);
    bool ShowValueTip() const { return showValueTip_; }
    void setShowValueTip(bool on) { showValueTip_ = on; }

    // The stored design: read takes values as they were stored, without the setter checks.
    void readProperties(const PropertyStore& store);
    void writeProperties(PropertyStore& store) const;

    // The thumb's place in pixels of the control, and the rail rectangle of the edge styles.
    float thumbLeft() const { return thumbLeft_; }
    float thumbTop() const { return thumbTop_; }
    Rect railRect() const { return railRect_; }
    // The persistent drawing the control shows.
    const QImage& canvas() const { return canvas_; }

    // The design thumb: a small upward-pointing triangle on a 16 x 16 transparent picture.
    static QImage defaultThumb();

signals:
    void Click();
    void ArrivedFirst();
    void ArrivedLast();
    void ValueChanged();
    void MouseDown(short Shift);
    void MouseUp(short Shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutControl();
    void drawSlider();
    // The value the thumb's place stands for; nothing when the range or the track is empty.
    bool valueFromThumb(int32_t& v);
    void parkThumb();
    void popUpValueTip();
    void placeThumbAlong(); // the thumb at Value's place along the rail
    void press(int button, short shift, float x, float y);
    void dragMove(float x, float y);
    void release(int button, short shift, float x, float y);

    double track() const; // the length the thumb travels, in pixels
    double trackAcross() const;
    bool mappable() const { return valueRange_ > 0 && track() > 0; }
    bool pictureRail() const { return railStyle_ == 99 && !rail_.isNull(); }
    int thumbW() const { return thumb_.width(); }
    int thumbH() const { return thumb_.height(); }

    bool enabled_ = true;
    uint32_t backColor_ = 0x8000000Fu;
    int32_t max_ = 10, min_ = 0, value_ = 0;
    int32_t orientation_ = 1, railStyle_ = 0;
    bool showValueTip_ = true;
    QImage thumb_, rail_;

    bool dragging_ = false;
    float grabX_ = 0, grabY_ = 0;
    float thumbLeft_ = 8, thumbTop_ = 0;
    Rect railRect_;
    int64_t valueRange_ = 10; // 64-bit: Max - Min may pass 2^31
    int32_t prevValue_ = 0;
    QImage canvas_;
};

} // namespace tl
