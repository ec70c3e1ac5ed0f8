/*
 * Implements the slider as a value-to-pixel mapping: Value's offset from Min, scaled by the track
 * length over Max minus Min, gives the thumb's place, and a dragged place is mapped back and
 * snapped to a whole value. All drawing goes into canvas_, which paintEvent only copies.
 * layoutControl sizes the widget from the thumb and rail pictures, places the thumb and the rail
 * rectangle, then redraws. Mouse events become button and shift codes and flow through press,
 * dragMove and release. A drag changes Value through setValue, which raises the signals.
 */
#include "ui/lux_slider.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"
#include "platform/qt/edge.h"
#include "ui/value_tip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tl {

namespace {
// Default BackColor; readProperties and writeProperties use it as the default too, and drawing
// resolves it through translateColorOrBlack.
constexpr uint32_t kButtonFace = 0x8000000Fu;

// Left is 1, right 2, middle 4, others 0; press and release act only on code 1.
int buttonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Bit mask: Shift 1, Ctrl 2, Alt 4, so Shift+Alt gives 5; it goes out with MouseDown and MouseUp.
short shiftCode(Qt::KeyboardModifiers m) {
    return short((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                 (m & Qt::AltModifier ? 4 : 0));
}

// Pictures land on whole pixels.
int pixel(double x) {
    // A coordinate toInt32 cannot convert gives pixel 0 instead of failing.
    return toInt32(x).value_or(0);
}
} // namespace

QImage luxSlider::defaultThumb() {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb black = qRgb(0, 0, 0), light = qRgb(0xC0, 0xC0, 0xC0), grey = qRgb(0x80, 0x80, 0x80);
    // Rows 9 to 14, widening by a pixel on each side from the apex at column 8.
    for (int r = 0; r < 6; ++r) {
        const int y = 9 + r;
        for (int x = 8 - r; x <= 8 + r; ++x) {
            // Row 11 (r 2) traced: column 6 black, 7 light, 8 and 9 grey, 10 black; row 14 (r 5)
            // is black from column 3 to 13.
            const bool outline = x == 8 - r || x == 8 + r || r == 5;
            img.setPixel(x, y, outline ? black : x < 8 ? light : grey);
        }
    }
    return img;
}

// Sized to the thumb, so the track is 0 and the slider stays unmappable until it is made longer.
luxSlider::luxSlider(QWidget* parent) : QWidget(parent), thumb_(defaultThumb()) {
    backColor_ = kButtonFace;
    resize(thumb_.size());
    // New instance: the defaults are the member initialisers; the thumb starts at the Min end.
    parkThumb();
}

// For example, a 116-pixel-wide horizontal slider with a 16-pixel thumb has a 100-pixel track; any
// other orientation gives 0, so mappable() is false.
double luxSlider::track() const {
    if (orientation_ == 0) return double(width()) - thumbW();
    if (orientation_ == 1) return double(height()) - thumbH();
    return 0;
}

// The Min end is the left for horizontal and the bottom for vertical; other orientations keep the
// thumb where it is.
void luxSlider::parkThumb() {
    if (orientation_ == 0) {
        thumbLeft_ = 0;
        thumbTop_ = 0;
    } else if (orientation_ == 1) {
        thumbLeft_ = 0;
        thumbTop_ = toSingle(double(height()) - thumbH());
    }
}

void luxSlider::placeThumbAlong() {
    // An empty range or a track no longer than the thumb has no places: the thumb rests at the
    // Min end instead of dividing by zero.
    const double t = track();
    // Widened to 64 bits so Value minus Min cannot overflow, for example with Min negative and
    // Value near the int32 top.
    const double steps = double(int64_t(value_) - min_);
    // With track 100, Min 0, Max 10 and Value 3, thumbLeft is 30; vertically thumbTop is 100 - 30
    // = 70.
    if (orientation_ == 0)
        thumbLeft_ = mappable() ? toSingle(t * steps / double(valueRange_)) : 0.0f;
    else if (orientation_ == 1)
        thumbTop_ = mappable() ? toSingle(t - t * steps / double(valueRange_)) : toSingle(t);
}

// Out of range: false and nothing changes. A value equal to prevValue_ is stored but neither
// redraws nor signals. During a drag dragMove has already placed the thumb, so it is not moved
// again.
bool luxSlider::setValue(int32_t v) {
    if (v < min_ || v > max_) return false;
    value_ = v;
    if (v == prevValue_) return true;
    if (!dragging_) placeThumbAlong();
    drawSlider();
    prevValue_ = value_;
    emit ValueChanged();
    // Read again: the handlers may have changed them.
    if (value_ == max_) emit ArrivedLast();
    if (value_ == min_) emit ArrivedFirst();
    return true;
}

// Only the span changes; Value and the thumb stay until the next placement.
bool luxSlider::setMax(int32_t v) {
    if (v <= min_) return false;
    max_ = v;
    valueRange_ = int64_t(v) - min_;
    return true;
}

// Value is reset to the new Min through setValue, which emits ValueChanged and ArrivedFirst when
// it differs from the previous value.
bool luxSlider::setMin(int32_t v) {
    if (v >= max_) return false;
    min_ = v;
    setValue(v);
    valueRange_ = int64_t(max_) - min_;
    return true;
}

// Parking first gives the new axis a starting place; layoutControl then resizes and places the
// thumb at Value.
void luxSlider::setOrientation(int32_t v) {
    orientation_ = v;
    parkThumb();
    layoutControl();
}

void luxSlider::setRailStyle(int32_t v) {
    railStyle_ = v;
    layoutControl();
}

void luxSlider::setSliderIcon(const QImage& picture) {
    thumb_ = picture;
    layoutControl();
}

void luxSlider::setRailPicture(const QImage& picture) {
    rail_ = picture;
    layoutControl();
}

void luxSlider::setBackColor(uint32_t color) {
    backColor_ = color;
    drawSlider();
}

void luxSlider::layoutControl() {
    const int tw = thumbW(), th = thumbH(), rw = rail_.width(), rh = rail_.height();
    // Resizing here re-enters through resizeEvent; the inner run finds the size already right.
    if (pictureRail()) {
        if (orientation_ == 0)
            resize(rw + 4, std::max(th, rh));
        else if (orientation_ == 1)
            resize(std::max(tw, rw), rh + 4);
    } else if (orientation_ == 0) {
        resize(width() == 0 ? tw : width(), th);
    } else if (orientation_ == 1) {
        resize(tw, height() == 0 ? th : height());
    }

    if (orientation_ == 0) {
        // The thumb is centred across a wider picture rail, for example rail 20 high and thumb 16
        // gives thumbTop 2.
        thumbTop_ = pictureRail() && th < rh ? toSingle((rh - th) * 0.5) : 0.0f;
        placeThumbAlong();
    } else if (orientation_ == 1) {
        thumbLeft_ = pictureRail() && tw < rw ? toSingle((rw - tw) * 0.5) : 0.0f;
        placeThumbAlong();
    }

    const double sw = width(), sh = height();
    if (orientation_ == 0) {
        // A 4-pixel rail centred across the thumb, running from 2 pixels before the thumb's centre
        // at Min to 2 after it at Max: width 116 and a 16 x 16 thumb give top 6, bottom 10, left
        // 6, right 110.
        railRect_.top = pixel((th - 4) * 0.5);
        railRect_.bottom = railRect_.top + 4;
        railRect_.left = pixel(tw * 0.5 - 2);
        railRect_.right = pixel(railRect_.left + sw - tw + 4);
    } else if (orientation_ == 1) {
        railRect_.top = pixel(th * 0.5 - 2);
        railRect_.bottom = pixel(railRect_.top + sh - th + 4);
        railRect_.left = pixel((tw - 4) * 0.5);
        railRect_.right = railRect_.left + 4;
    }
    drawSlider();
}

void luxSlider::drawSlider() {
    const int sw = std::max(width(), 0), sh = std::max(height(), 0);
    // The canvas is rebuilt only when the size changes; a 0 size gives a null image and nothing is
    // drawn.
    if (canvas_.size() != QSize(sw, sh)) canvas_ = QImage(sw, sh, QImage::Format_RGB32);
    if (!canvas_.isNull()) {
        canvas_.fill(bgrToQRgb(translateColorOrBlack(backColor_)));
        QPainter p(&canvas_);
        // Style 99 draws the rail picture, 0 to 3 draw an edge around railRect_, 4 and any other
        // value draw no rail; the thumb is painted last, over the rail.
        if (railStyle_ == 99) {
            if (pictureRail()) {
                if (orientation_ == 0)
                    p.drawImage(2, pixel((sh - rail_.height()) * 0.5), rail_);
                else if (orientation_ == 1)
                    p.drawImage(pixel((sw - rail_.width()) * 0.5), 2, rail_);
            }
        } else {
            unsigned edge = 0;
            bool rail = true;
            switch (railStyle_) {
            case 0:
                edge = EDGE_SUNKEN;
                break;
            case 1:
                edge = EDGE_RAISED;
                break;
            case 2:
                edge = BDR_SUNKENOUTER;
                break;
            case 3:
                edge = BDR_RAISEDINNER;
                break;
            case 4:
                edge = 0;
                break;
            default:
                rail = false;
                break;
            }
            if (rail && edge != 0) {
                Rect rc = railRect_;
                DrawEdge(p, rc, edge, BF_RECT);
            }
        }
        if (!thumb_.isNull()) p.drawImage(pixel(thumbLeft_), pixel(thumbTop_), thumb_);
    }
    update();
    // Keeps the tip beside the thumb while it is dragged.
    if (showValueTip_ && dragging_) popUpValueTip();
}

// Maps the place back to a value, then snaps the thumb to that value's exact place: if track 100
// and range 10 turn thumbLeft 34 into 3, thumbLeft becomes 30. When the conversion fails the thumb
// stays where the drag left it.
bool luxSlider::valueFromThumb(int32_t& v) {
    if (!mappable()) return false;
    const double t = track(), range = double(valueRange_);
    if (orientation_ == 0) {
        const auto n = toInt32(double(thumbLeft_) / t * range + min_);
        if (!n) return false;
        v = *n;
        thumbLeft_ = toSingle(double(int64_t(v) - min_) * t / range);
    } else {
        const auto n = toInt32((t - thumbTop_) / t * range + min_);
        if (!n) return false;
        v = *n;
        thumbTop_ = toSingle(t - double(int64_t(v) - min_) * t / range);
    }
    return true;
}

void luxSlider::popUpValueTip() {
    const QPoint rc = mapToGlobal(QPoint(0, 0));
    // The label is sized to the text; the tip is 4 wider and 3 taller, leaving the 2-pixel left
    // and 1-pixel top margins.
    frmValueTip& tip = frmValueTip::open(this);
    QLabel& label = tip.lblTip();
    const QString text = QString::number(value_);
    const QFontMetrics fm(label.font());
    const int lblW = fm.horizontalAdvance(text), lblH = fm.height();
    label.setText(text);
    label.setGeometry(2, 1, lblW, lblH);
    label.update();

    std::optional<int32_t> x, y;
    const double tw = thumbW(), th = thumbH();
    // Horizontal: centred above the thumb with a 5-pixel gap; vertical: left of the thumb, centred
    // on it. If a coordinate fails to convert the tip keeps its previous geometry.
    if (orientation_ == 0) {
        x = toInt32(rc.x() + double(thumbLeft_) + (tw - lblW - 4) * 0.5);
        y = toInt32(rc.y() + double(thumbTop_) - lblH - 5);
    } else if (orientation_ == 1) {
        x = toInt32(rc.x() + double(thumbLeft_) - lblW - 6);
        y = toInt32(rc.y() + double(thumbTop_) + (th - lblH - 4) * 0.5);
    }
    if (x && y) tip.setGeometry(*x, *y, lblW + 4, lblH + 3);
    tip.show();
    tip.raise();
}

void luxSlider::press(int button, short shift, float x, float y) {
    // Only the left button on an enabled slider starts a drag.
    if (!enabled_ || button != 1) return;
    dragging_ = true;
    if (x >= thumbLeft_ && x < double(thumbLeft_) + thumbW() && y >= thumbTop_ &&
        y < double(thumbTop_) + thumbH()) {
        // Keeps the grip point under the pointer, so pressing on the thumb does not make it jump.
        grabX_ = x - thumbLeft_;
        grabY_ = y - thumbTop_;
    } else {
        // Off the thumb: its centre jumps to the pointer.
        grabX_ = thumbW() / 2.0f;
        grabY_ = thumbH() / 2.0f;
        dragMove(x, y);
    }
    // The jump's ValueChanged may have let a release that came with the press (a tap) through,
    // which ended the drag and closed the tip: it shows only while the drag lasts.
    if (showValueTip_ && dragging_) popUpValueTip();
    emit MouseDown(shift);
}

void luxSlider::dragMove(float x, float y) {
    if (!dragging_) return;
    // Without places to move to (or along no known axis) a drag leaves Value alone.
    if (!mappable() || (orientation_ != 0 && orientation_ != 1)) return;
    const double t = track();
    // The pointer less the grip offset, clamped to 0..track; pointer x 50 with an off-thumb grip
    // of 8 gives 42.
    const double p = orientation_ == 0 ? double(x) - grabX_ : double(y) - grabY_;
    const float placed = toSingle(p < 0 ? 0.0 : p > t ? t : p);
    if (orientation_ == 0)
        thumbLeft_ = placed;
    else
        thumbTop_ = placed;
    int32_t v = 0;
    if (valueFromThumb(v)) setValue(v); // a value outside a stored odd range is refused
}

void luxSlider::release(int button, short shift, float x, float y) {
    // Click needs only a left release inside the widget, enabled or not; MouseUp needs a drag;
    // each release closes the tip.
    if (button == 1 && x >= 0 && x < width() && y >= 0 && y < height()) emit Click();
    if (dragging_) emit MouseUp(shift);
    dragging_ = false;
    frmValueTip::unload();
}

void luxSlider::mousePressEvent(QMouseEvent* e) {
    press(buttonCode(e->button()), shiftCode(e->modifiers()), toSingle(e->position().x()),
          toSingle(e->position().y()));
}

void luxSlider::mouseMoveEvent(QMouseEvent* e) {
    dragMove(toSingle(e->position().x()), toSingle(e->position().y()));
}

void luxSlider::mouseReleaseEvent(QMouseEvent* e) {
    release(buttonCode(e->button()), shiftCode(e->modifiers()), toSingle(e->position().x()),
            toSingle(e->position().y()));
}

// All drawing is done in drawSlider; painting only copies the canvas.
void luxSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

void luxSlider::resizeEvent(QResizeEvent*) {
    // Layout re-runs on each size change, so the track and rail follow the new size.
    layoutControl();
}

void luxSlider::showEvent(QShowEvent*) {
    // Draws once shown, so the canvas matches the size at that time.
    drawSlider();
}

// Neither lays out nor redraws; the thumb's place uses the widget's current size.
void luxSlider::readProperties(const PropertyStore& store) {
    backColor_ = store.readColor(QStringLiteral("BackColor"), kButtonFace);
    enabled_ = store.readBool(QStringLiteral("Enabled"), true);
    orientation_ = store.readInt(QStringLiteral("Orientation"), 1);
    railStyle_ = store.readInt(QStringLiteral("RailStyle"), 0);
    showValueTip_ = store.readBool(QStringLiteral("ShowValueTip"), true);
    min_ = store.readInt(QStringLiteral("Min"), 0);
    max_ = store.readInt(QStringLiteral("Max"), 10);
    value_ = store.readInt(QStringLiteral("Value"), 0);
    thumb_ = store.readPicture(QStringLiteral("SliderIcon"));
    rail_ = store.readPicture(QStringLiteral("RailPicture"));
    valueRange_ = int64_t(max_) - min_;
    prevValue_ = value_;
    // Both coordinates, whatever the orientation; an empty range or track parks at Min.
    const double steps = double(int64_t(value_) - min_), range = double(valueRange_);
    const double tH = double(width()) - thumbW(), tV = double(height()) - thumbH();
    // Width 116 and a 16-pixel thumb give tH 100, so Value 3 of 0..10 puts thumbLeft at 30.
    thumbLeft_ = valueRange_ > 0 && tH > 0 ? toSingle(tH * steps / range) : 0.0f;
    thumbTop_ = valueRange_ > 0 && tV > 0 ? toSingle(tV - tV * steps / range) : toSingle(tV);
}

// Keys and defaults match those readProperties uses.
void luxSlider::writeProperties(PropertyStore& store) const {
    store.writeColor(QStringLiteral("BackColor"), backColor_, kButtonFace);
    store.writeBool(QStringLiteral("Enabled"), enabled_, true);
    store.writePicture(QStringLiteral("SliderIcon"), thumb_);
    store.writeInt(QStringLiteral("Orientation"), orientation_, 1);
    store.writePicture(QStringLiteral("RailPicture"), rail_);
    store.writeInt(QStringLiteral("RailStyle"), railStyle_, 0);
    store.writeBool(QStringLiteral("ShowValueTip"), showValueTip_, true);
    store.writeInt(QStringLiteral("Min"), min_, 0);
    store.writeInt(QStringLiteral("Max"), max_, 10);
    store.writeInt(QStringLiteral("Value"), value_, 0);
}

} // namespace tl
