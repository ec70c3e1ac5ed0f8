/*
 * Shows a picture box from two images. image_ is a persistent base: the background colour with the
 * picture copied over it. window_ is a transparent layer that Refresh, Cls and every resize
 * discard. paintEvent draws window_ over image_ unless autoRedraw_ is on. Mouse events are
 * re-emitted as MouseDown, MouseMove, MouseUp, Click and DblClick, each with button and modifier
 * bitmasks and float coordinates.
 */
#include "workbench/windows/picture_box.h"

#include "platform/qt/colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tl {

PictureBoxControl::PictureBoxControl(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the box with image_, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // moves are reported with no button held too
    // Both images start at the construction size; resizeEvent rebuilds them whenever the box
    // changes size.
    image_ = composeBase();
    clearWindowDrawing();
}

QImage PictureBoxControl::composeBase() const {
    // The max with 1 keeps a zero-sized box from making a null image. A 0×40 box, for example,
    // gets a 1×40 image.
    QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    img.fill(QColor::fromRgb(bgrToQRgb(translateColorOrBlack(backColor_))));
    if (picture_) {
        const QImage pic = toQImage(picture_->bitmap);
        // A plain copy of the pixels: no blending, no scaling, clipped at the box's edges.
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), pic);
    }
    return img;
}

void PictureBoxControl::clearWindowDrawing() {
    // window_ carries alpha, so the parts never drawn stay transparent over image_.
    window_ =
        QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    window_.fill(Qt::transparent);
}

void PictureBoxControl::setPicture(PicturePtr picture) {
    picture_ = std::move(picture);
    // With autoSize on, the box takes the picture's size; Cls then rebuilds both images from the
    // new picture.
    if (autoSize_ && picture_) resize(picture_->width, picture_->height);
    Cls();
}

void PictureBoxControl::setAutoSize(bool on) {
    autoSize_ = on;
    // Turning autoSize on sizes the box to a picture already set. Turning it off leaves the size
    // as it is.
    if (autoSize_ && picture_) resize(picture_->width, picture_->height);
}

void PictureBoxControl::setBackColor(uint32_t color) {
    backColor_ = color;
    Cls();
}

void PictureBoxControl::setAutoRedraw(bool on) {
    autoRedraw_ = on;
}

void PictureBoxControl::Cls() {
    // Cls discards anything drawn into image_ since its last rebuild; Refresh only clears window_.
    image_ = composeBase();
    clearWindowDrawing();
    update();
}

void PictureBoxControl::Refresh() {
    clearWindowDrawing();
    // repaint paints at once rather than at a later pass of the event loop.
    repaint();
}

void PictureBoxControl::setPictureFromImage() {
    // The picture is taken from image_, so whatever was drawn into it survives the next Cls.
    picture_ = makeBitmapPicture(bitmapFromQImage(image_));
}

void PictureBoxControl::resizeEvent(QResizeEvent*) {
    // The persistent image follows the box: what it held stays at the top-left corner, new
    // area shows the background and the picture.
    QImage grown = composeBase();
    {
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), image_);
    }
    image_ = std::move(grown);
    clearWindowDrawing();
}

void PictureBoxControl::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRegion(e->region());
    p.drawImage(QPoint(0, 0), image_);
    // With autoRedraw on, window_'s drawing is not shown.
    if (!autoRedraw_) p.drawImage(QPoint(0, 0), window_);
}

int PictureBoxControl::buttonMask(Qt::MouseButtons buttons) {
    // Left is 1, right 2, middle 4. For example, left and middle held together give 5.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int PictureBoxControl::shiftMask(Qt::KeyboardModifiers modifiers) {
    // Shift is 1, Control 2, Alt 4.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

void PictureBoxControl::mousePressEvent(QMouseEvent* e) {
    // A press or release reports only the button that changed (button()); a move reports every
    // button held (buttons()).
    emit MouseDown(buttonMask(e->button()), shiftMask(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void PictureBoxControl::mouseMoveEvent(QMouseEvent* e) {
    emit MouseMove(buttonMask(e->buttons()), shiftMask(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void PictureBoxControl::mouseReleaseEvent(QMouseEvent* e) {
    emit MouseUp(buttonMask(e->button()), shiftMask(e->modifiers()), float(e->position().x()),
                 float(e->position().y()));
    // Click is emitted only when the release lands inside the box.
    if (rect().contains(e->position().toPoint())) emit Click();
}

void PictureBoxControl::mouseDoubleClickEvent(QMouseEvent*) {
    emit DblClick();
}

} // namespace tl
